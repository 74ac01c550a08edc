// The profile controller on a real engine with a simulated clock: loading at creation, the
// coalesced saving routine on real time, and the file checked with the openssl tool.
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/settings/ProfileController.h"
#include "game/settings/SaveLedger.h"
#include "game/settings/Score.h"
#include "tests/game/settings/OpensslTool.h"

namespace {

using game::CharacterFlag;
using game::ProfileController;
using enum CharacterFlag;

// Exact in binary, so that sixteen frames are exactly one second.
constexpr double Frame = 1.0 / 16.0;

// Gives the exact plaintext of a saved profile, final line feed included. Each name stands on its
// own line, and an empty list closes as "[]" on the same line. Names are plain text rather than
// flags, so a test can also list a character the game does not know.
std::string ProfileText(int highscore, const std::vector<std::string>& characters) {
    std::string text = "{\n  \"Highscore\": " + std::to_string(highscore) + ",\n  \"Characters\": [";
    for (size_t i = 0; i < characters.size(); ++i) text += (i ? ",\n    \"" : "\n    \"") + characters[i] + "\"";
    return text + (characters.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Keeps the values in the order they arrive, so a test can check how often an event was raised as
// well as with what.
struct Counter {
    std::vector<int> seen;
    void OnChanged(int v) { seen.push_back(v); }
};

class ProfileControllerTest : public ::testing::Test {
protected:
    // The controller loads its file when it is created, so the path has to point into the
    // temporary folder before Start is called.
    ProfileControllerTest() { engine::Platform::SetPersistentDataPath(folder_.Path()); }
    ~ProfileControllerTest() override { engine::Platform::SetPersistentDataPath({}); }

    // Called by the tests themselves and not from a SetUp, because many of them first put a file
    // in place or change the key. The controller exists as soon as LoadScene returns, and no frame
    // has run by then.
    void Start() {
        engine_ = std::make_unique<engine::Engine>();
        engine_->scenes().Register(
            "Main", [](engine::Scene& s) { s.CreateObject("Profile")->AddComponent<ProfileController>(); });
        engine_->scenes().LoadScene("Main");
        profile_ = ProfileController::Instance();
        ASSERT_NE(profile_, nullptr);
    }
    std::filesystem::path Path() const { return folder_ / "profile.json"; }
    std::string File() const { return test::ReadBytes(Path()); }
    // The profile file's plain text as the openssl tool reads it.
    std::string Plain() { return test::OpensslDecrypt(folder_, File()).value_or("<openssl failed>"); }
    std::vector<CharacterFlag> Characters() const { return profile_->Characters().Entries(); }

    // Members are destroyed in reverse order, so the engine goes first, while the key, the folder
    // and the log are still there. A controller that goes away may still have a save to write.
    test::ScopedProfileKey key_;
    test::TempFolder folder_;
    engine::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    ProfileController* profile_ = nullptr;
};

TEST_F(ProfileControllerTest, WritesAreCoalescedToOneASecondOfRealTime) {
    Start();
    struct Write {
        int64_t frame;
        std::string plain;
    };
    std::vector<Write> writes;
    std::string last;
    // Called after each frame. It notes a write when the file's bytes differ from those seen last,
    // so writes holds the frame number and the plain text of each save.
    auto look = [&](int64_t frame) {
        if (!std::filesystem::exists(Path()) || File() == last) return;
        last = File();  // every write draws a new vector, so every write changes the bytes
        writes.push_back({frame, Plain()});
    };

    // Frame 0: the first unlock writes at once; an unlock of a character already held and
    // scores spread over the next second only schedule.
    profile_->Unlock(EvilZandri);
    look(0);
    profile_->Unlock(Zandri);
    profile_->Score.SetValue(10);
    EXPECT_TRUE(profile_->SaveInProgress());
    const std::vector<std::pair<int64_t, int>> scores = {{3, 20}, {8, 30}, {12, 40}, {15, 50}};
    // Three seconds of sixteen frames. The save of frame 0 starts a wait of one second, and the
    // scores 10 to 50 gather during it. At frame 16 they go out as one write holding 50, the value
    // set in frame 15. The routine waits another second, finds nothing new and ends at frame 32.
    for (int64_t frame = 1; frame <= 48; ++frame) {
        engine_->Step(Frame);
        for (auto& [at, score] : scores)
            if (at == frame) profile_->Score.SetValue(score);
        look(frame);
        if (frame == 31) {
            EXPECT_TRUE(profile_->SaveInProgress());
        }
        if (frame == 32) {
            EXPECT_FALSE(profile_->SaveInProgress()) << "the routine ends a second after its last write";
        }
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].frame, 0);
    // The best score is still 0 here, because the unlock was written before the score of 10 was
    // set.
    EXPECT_EQ(writes[0].plain, ProfileText(0, {"Zandri", "EvilZandri"}));
    EXPECT_EQ(writes[1].frame, 16);
    EXPECT_EQ(writes[1].plain, ProfileText(50, {"Zandri", "EvilZandri"}));
    EXPECT_FALSE(profile_->ScheduleSave());

    // Idle again: the next request writes at once.
    profile_->Score.SetValue(60);
    // No frame has been stepped since the score changed: with the routine idle, the write happens
    // inside the call to SetValue.
    look(49);
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_TRUE(log_.Contains("Unlocked EvilZandri"));
    EXPECT_EQ(log_.Count("Unlocked Zandri"), 0u);
}

TEST_F(ProfileControllerTest, TheWaitRunsOnRealTimeWhileGameTimeStands) {
    Start();
    engine::Time::SetTimeScale(0);
    // The first score is written at once, and the second has to wait. Sixteen frames are exactly
    // the second it waits for, although game time does not move.
    profile_->Score.SetValue(5);
    profile_->Score.SetValue(6);
    engine_->StepFrames(16, Frame);
    EXPECT_EQ(Plain(), ProfileText(6, {"Zandri"}));
    // The scale is set through a static call and not on this test's engine, so it is put back
    // here.
    engine::Time::SetTimeScale(1);
}

// A fast run's clock races ahead of the machine's: however many game seconds pass, the file is
// written again only once a second of the machine's clock has passed too.
TEST_F(ProfileControllerTest, AFastRunWritesNoMoreThanOnceASecondOfTheMachinesClock) {
    Start();
    double machine = 0;
    // From here on the machine's clock moves only when the test assigns a new value, while Step
    // keeps advancing the engine's own clock.
    engine_->SetMachineClock([&] { return machine; });
    int writes = 0;
    std::string last;
    auto look = [&] {
        if (std::filesystem::exists(Path()) && File() != last) ++writes, last = File();
    };
    profile_->Score.SetValue(5);
    look();
    ASSERT_EQ(writes, 1);
    // The score rises in each of the 160 frames, so a save is pending all the time and ten seconds
    // of engine time would allow further writes. What holds them back is the other clock.
    for (int frame = 0; frame < 16 * 10; ++frame) {  // ten seconds of the engine's clock
        profile_->Score.SetValue(10 + frame);
        engine_->Step(Frame);
        look();
    }
    EXPECT_EQ(writes, 1) << "the machine's clock stood still";
    // Just short of a full second since the write at 0, so the pending save must keep waiting. At
    // exactly 1.0 the next frame lets it go.
    machine = 0.999;
    engine_->Step(Frame);
    look();
    EXPECT_EQ(writes, 1);
    machine = 1.0;
    engine_->Step(Frame);
    look();
    EXPECT_EQ(writes, 2);
    // The last turn of the loop set 10 + 159 = 169, and this one write carries it.
    EXPECT_EQ(Plain(), ProfileText(10 + 16 * 10 - 1, {"Zandri"})) << "the newest best score, merged into one write";
}

TEST_F(ProfileControllerTest, OnlyScoresThatReachTheBestRequestASave) {
    Start();
    Counter best;
    profile_->Highscore.OnChanged.Add(&best, &Counter::OnChanged);
    struct Step {
        int score;
        bool requestsSave;
        int highscore;
    };
    // Each step runs after the routine has gone idle, so a request shows as a running routine.
    const std::vector<Step> steps = {
        {0, false, 0},  // no change of the score: no notification at all
        {100, true, 100}, {40, false, 100},
        {100, true, 100},  // equal to the best: saves without raising the best score's event
        {0, false, 100},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.score);
        profile_->Score.SetValue(s.score);
        EXPECT_EQ(profile_->SaveInProgress(), s.requestsSave);
        EXPECT_EQ(profile_->Highscore.Value(), s.highscore);
        // Forty frames are two and a half seconds, longer than the one-second wait after a write,
        // so the routine has ended before the next step looks at it.
        engine_->StepFrames(40, Frame);
        EXPECT_FALSE(profile_->SaveInProgress());
    }
    // The best score reached 100 once. The second 100 requested a save but left the value as it
    // was, so the event was not raised again.
    EXPECT_EQ(best.seen, std::vector<int>{100});
}

TEST_F(ProfileControllerTest, AScoreOfZeroOverABestOfZeroRequestsASave) {
    Start();
    profile_->Score.SetValue(3);
    // Lets the routine of the first save finish. Otherwise it would still be running below and
    // would look like a new request.
    engine_->StepFrames(40, Frame);
    // A new game: the play field resets the score; with a best of 3 that requests nothing.
    profile_->Score.SetValue(0);
    EXPECT_FALSE(profile_->SaveInProgress());
    EXPECT_EQ(Plain(), ProfileText(3, {"Zandri"}));
}

TEST_F(ProfileControllerTest, UnlockingAnUnlockedCharacterNeitherLogsNorSaves) {
    Start();
    profile_->Unlock(Zandri);
    // A new profile already holds Zandri, and starting without a file creates none, so nothing may
    // have been written at this point.
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_FALSE(profile_->SaveInProgress());
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ProfileControllerTest, LoadsTheProfileAtCreation) {
    const std::string iv = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf";
    struct Case {
        const char* name;
        std::optional<std::string> plaintext;  // none: no file
        int highscore;
        std::vector<CharacterFlag> characters;
        // The complete log of the start, line by line: the decrypted text as it was read, then the
        // list of characters. With no file the log stays empty.
        std::vector<std::string> log;
    };
    const std::string both = ProfileText(1234, {"Zandri", "EvilZandri"});
    const std::string evilOnly = "{\"Highscore\": 7, \"Characters\": [\"EvilZandri\"]}";
    const std::string noList = "{\"Highscore\": 9}";
    const std::string unknown = "{\"Highscore\": 500, \"Characters\": [\"EvilZandri\", \"Tovik\"]}";
    // Zandri belongs to each profile, so a file that lists just the second character, or has no
    // list at all, still yields him, and in first place. The file itself keeps its bytes, as the
    // comparison below shows.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, 0, {Zandri}, {}},
        {"both characters", both, 1234, {Zandri, EvilZandri}, {both, "Zandri, EvilZandri"}},
        {"only the second character", evilOnly, 7, {Zandri, EvilZandri}, {evilOnly, "Zandri, EvilZandri"}},
        {"no characters member", noList, 9, {Zandri}, {noList, "Zandri"}},
        {"a character this build does not know",
         unknown,
         500,
         {Zandri, EvilZandri},
         {unknown, "The profile lists characters this build does not know (Tovik); they stay in the file.",
          "Zandri, EvilZandri"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the case before, so that the case without a file really starts
        // without one.
        std::filesystem::remove(Path());
        if (c.plaintext) test::WriteBytes(Path(), test::OpensslFile(folder_, test::TestKeyHex, iv, *c.plaintext));
        std::string before = std::filesystem::exists(Path()) ? File() : "";
        log_.Clear();
        Start();
        EXPECT_EQ(profile_->Highscore.Value(), c.highscore);
        EXPECT_EQ(Characters(), c.characters);
        EXPECT_EQ(log_.Lines(), c.log);
        EXPECT_FALSE(profile_->SaveInProgress()) << "loading writes nothing";
        if (c.plaintext) {
            EXPECT_EQ(File(), before);
        }
        // Start builds the new engine before its assignment releases the old one. Without this
        // reset, the two would exist side by side at the next turn.
        engine_.reset();
    }
}

TEST_F(ProfileControllerTest, CharactersThisBuildDoesNotKnowAreSavedBack) {
    // The unknown name is listed twice and stands before a known one. The save writes the known
    // characters first, in their own order, and then the unknown name once.
    test::WriteBytes(Path(), test::OpensslFile(folder_, test::TestKeyHex, "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf",
                                               ProfileText(500, {"Tovik", "Zandri", "Tovik"})));
    Start();
    profile_->Unlock(EvilZandri);
    EXPECT_EQ(Plain(), ProfileText(500, {"Zandri", "EvilZandri", "Tovik"}));
}

// The file as it was, the one line that names where it went, and a fresh profile whose first
// save writes a new file beside it.
TEST_F(ProfileControllerTest, AProfileThatCannotBeReadIsKeptAsideAndNeverOverwritten) {
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> linesBefore;  // prefixes of the lines before the one naming the file
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"another key",
         [&] { test::WriteBytes(Path(), test::OpensslFile(folder_, test::OtherKeyHex, iv, ProfileText(900, {}))); },
         {"The decryption failed. "},
         "it does not decrypt"},
        {"damaged",
         [&] { test::WriteBytes(Path(), "not a profile at all, and not a multiple of 16"); },
         {"The decryption failed. "},
         "it does not decrypt"},
        {"empty", [&] { test::WriteBytes(Path(), ""); }, {"The decryption failed. "}, "it does not decrypt"},
        {"not JSON",
         [&] { test::WriteBytes(Path(), test::OpensslFile(folder_, test::TestKeyHex, iv, "Highscore: 5")); },
         {},
         "it is not a valid profile: "},
        {"a null list",
         [&] {
             test::WriteBytes(Path(), test::OpensslFile(folder_, test::TestKeyHex, iv,
                                                        "{\"Highscore\": 500, \"Characters\": null}"));
         },
         {},
         "it is not a valid profile: the characters are not a list"},
        {"a FIFO",
         [&] { ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0); },
         {"The decryption failed. "},
         "it does not decrypt"},
        {"a folder",
         [&] { std::filesystem::create_directory(Path()); },
         {"The decryption failed. "},
         "it does not decrypt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_.Path());
        std::filesystem::create_directory(folder_.Path());
        c.make();
        const auto type = std::filesystem::symlink_status(Path()).type();
        const std::string before = type == std::filesystem::file_type::regular ? File() : "";
        log_.Clear();
        Start();  // returns: a FIFO is never waited on
        EXPECT_EQ(profile_->Highscore.Value(), 0);
        EXPECT_EQ(Characters(), std::vector<CharacterFlag>{Zandri});

        auto entries = test::Entries(folder_.Path());
        std::erase_if(entries, [](const std::string& n) {
            return n.find(".in") != std::string::npos || n.find(".out") != std::string::npos;
        });
        ASSERT_EQ(entries.size(), 1u);
        const auto aside = folder_ / entries[0];
        EXPECT_EQ(entries[0].rfind("profile.json.unreadable-", 0), 0u) << entries[0];
        EXPECT_EQ(std::filesystem::symlink_status(aside).type(), type);
        if (type == std::filesystem::file_type::regular) {
            EXPECT_EQ(test::ReadBytes(aside), before);
        }

        auto lines = log_.Lines();
        ASSERT_EQ(lines.size(), c.linesBefore.size() + 1) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < c.linesBefore.size(); ++i)
            EXPECT_EQ(lines[i].rfind(c.linesBefore[i], 0), 0u) << lines[i];
        const std::string expected = "The profile " + Path().string() + " could not be read (" + c.reason;
        EXPECT_EQ(lines.back().rfind(expected, 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find("; it was kept as " + aside.string() + " and a fresh profile is used."),
                  std::string::npos)
            << lines.back();

        profile_->Score.SetValue(1);
        EXPECT_EQ(Plain(), ProfileText(1, {"Zandri"}));
        if (type == std::filesystem::file_type::regular) {
            EXPECT_EQ(test::ReadBytes(aside), before);
        }
        engine_.reset();
    }
}

TEST_F(ProfileControllerTest, AMalformedKeyLeavesTheProfileFileAlone) {
    const std::string file = test::OpensslFile(folder_, test::TestKeyHex, "000102030405060708090a0b0c0d0e0f",
                                               ProfileText(900, {"Zandri", "EvilZandri"}));
    const std::string line =
        "ORBMERGE_PROFILE_KEY is set but is not 32 hexadecimal digits; profile.json is neither read nor written in "
        "this run.";
    for (const char* bad : {"f51aeba9cba053ece46a7dda194787c", "", "my secret key"}) {
        for (bool exists : {true, false}) {
            SCOPED_TRACE(std::string(bad) + (exists ? ", with a file" : ", without a file"));
            std::filesystem::remove(Path());
            if (exists) test::WriteBytes(Path(), file);
            test::ScopedProfileKey key(bad);
            log_.Clear();
            Start();
            EXPECT_EQ(log_.Lines(), std::vector<std::string>{line});
            EXPECT_FALSE(profile_->SavesEnabled());
            EXPECT_EQ(profile_->Highscore.Value(), 0);
            profile_->Unlock(EvilZandri);
            profile_->Score.SetValue(1000);
            engine_->StepFrames(40, Frame);
            engine_.reset();  // the end of the run writes nothing either
            EXPECT_EQ(std::filesystem::exists(Path()), exists);
            if (exists) {
                EXPECT_EQ(File(), file);
            }
        }
    }
}

// A best score that cannot be written is said on standard error (the log may be off), and the
// run counts it as lost until a later save of the profile succeeds.
TEST_F(ProfileControllerTest, AFailedSaveIsReportedAndCountsAsLostUntilALaterOneSucceeds) {
    std::vector<std::string> lines;
    game::SaveLedger::Reset();
    game::SaveLedger::SetReporter([&](std::string_view line) { lines.emplace_back(line); });
    // A data folder that cannot be made, because a regular file stands in its way.
    test::WriteBytes(folder_ / "data", "not a folder");
    engine::Platform::SetPersistentDataPath(folder_ / "data" / "orbmerge");
    Start();
    profile_->Score.SetValue(500);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].rfind("orbmerge: cannot save profile.json in " + (folder_ / "data" / "orbmerge").string() + ": ", 0),
        0u)
        << lines[0];
    EXPECT_EQ(game::SaveLedger::Lost(), std::vector<std::filesystem::path>{profile_->ProfilePath});

    std::filesystem::remove(folder_ / "data");  // the player makes room
    profile_->Score.SetValue(600);
    engine_.reset();  // the pending save, written at the end of the run
    EXPECT_TRUE(game::SaveLedger::Lost().empty());
    EXPECT_EQ(lines.size(), 1u);
    game::SaveLedger::SetReporter(nullptr);
}

// Saves turned off by a malformed key still count: the run did not keep its best score.
TEST_F(ProfileControllerTest, ASaveWhileSavesAreOffCountsAsLost) {
    game::SaveLedger::Reset();
    game::SaveLedger::SetReporter([](std::string_view) {});
    test::ScopedProfileKey key("my secret key");
    Start();
    profile_->Score.SetValue(10);
    EXPECT_EQ(game::SaveLedger::Lost(), std::vector<std::filesystem::path>{Path()});
    game::SaveLedger::SetReporter(nullptr);
    game::SaveLedger::Reset();
}

TEST_F(ProfileControllerTest, TheTemporaryFilesOfAnInterruptedSaveAreRemovedAtStart) {
    // The six characters behind the name mark a temporary file of profile.json. The controller
    // removes it while it starts, before any frame is stepped.
    test::WriteBytes(folder_ / ".profile.json.Ab12Cd", "half a profile");
    Start();
    EXPECT_FALSE(std::filesystem::exists(folder_ / ".profile.json.Ab12Cd"));
    EXPECT_TRUE(log_.Contains("Removed " + (folder_ / ".profile.json.Ab12Cd").string() +
                              ", left over from an interrupted save."));
}

TEST_F(ProfileControllerTest, AProfileListingOnlyTheSecondCharacterIsSavedBackWithBothInOrder) {
    // A known vector, so that the save below can be shown not to reuse it. The members stand in
    // the opposite order and without line breaks, and the save brings them into the usual form.
    test::WriteBytes(Path(), test::OpensslFile(folder_, test::TestKeyHex, "0f0e0d0c0b0a09080706050403020100",
                                               "{\"Characters\": [\"EvilZandri\"], \"Highscore\": 42}"));
    Start();
    profile_->Score.SetValue(42);  // equal to the best: a save
    std::string file = File();
    EXPECT_EQ(Plain(), ProfileText(42, {"Zandri", "EvilZandri"}));
    EXPECT_EQ(file.size() % 16, 0u);
    EXPECT_NE(test::Hex(file.substr(0, 16)), "0f0e0d0c0b0a09080706050403020100");

    // Every save draws a new vector and the length stays 16 plus whole blocks.
    std::vector<std::string> vectors{file.substr(0, 16)};
    // Gives the best scores 1042, 2042, 3042 and 4042. Each beats the one before and so requests a
    // save, and the forty frames in front of it make sure that the routine is idle and the write
    // happens at once.
    for (int i = 1; i <= 4; ++i) {
        engine_->StepFrames(40, Frame);
        profile_->Score.SetValue(42 + i * 1000);
        file = File();
        // The smallest file is the 16-byte vector and one block, as padding leaves even the
        // shortest text with a block of its own.
        EXPECT_GE(file.size(), 32u);
        EXPECT_EQ((file.size() - 16) % 16, 0u);
        vectors.push_back(file.substr(0, 16));
    }
    std::sort(vectors.begin(), vectors.end());
    EXPECT_EQ(std::adjacent_find(vectors.begin(), vectors.end()), vectors.end());
    EXPECT_EQ(Plain(), ProfileText(4042, {"Zandri", "EvilZandri"}));
}

TEST_F(ProfileControllerTest, APendingSaveIsWrittenWhenTheControllerGoesAway) {
    Start();
    profile_->Score.SetValue(10);  // written at once
    // A quarter of a second, well inside the wait, so the next two changes are held back. The file
    // still shows the score of 10 until the engine goes away, and then both changes arrive in one
    // write.
    engine_->StepFrames(4, Frame);
    profile_->Unlock(EvilZandri);  // waits for the second to end
    profile_->Score.SetValue(20);
    EXPECT_EQ(Plain(), ProfileText(10, {"Zandri"}));
    engine_.reset();  // the end of the run
    EXPECT_EQ(Plain(), ProfileText(20, {"Zandri", "EvilZandri"}));
}

TEST_F(ProfileControllerTest, ADeactivatedControllerWritesItsPendingSaveAndSavesAgainLater) {
    Start();
    profile_->Score.SetValue(10);
    profile_->Score.SetValue(11);             // pending
    profile_->gameObject().SetActive(false);  // stops its routines
    // No frame has run since the object was switched off, so the pending save was written by the
    // deactivation itself.
    EXPECT_EQ(Plain(), ProfileText(11, {"Zandri"}));
    profile_->gameObject().SetActive(true);
    engine_->Step(Frame);
    profile_->Score.SetValue(12);  // the old routine is gone: this one writes at once
    EXPECT_EQ(Plain(), ProfileText(12, {"Zandri"}));
    EXPECT_TRUE(profile_->SaveInProgress());
}

TEST_F(ProfileControllerTest, TheScoreTextsReadTheirValueAndFollowEveryChange) {
    // Reads zero while there is no profile, and must not settle on that: after Start the same
    // object finds the profile on its next read.
    game::Score early;  // created before the profile exists
    EXPECT_EQ(early.GetSourceValue(), 0);
    Start();
    profile_->Score.SetValue(5);
    game::Score score;
    game::Highscore best;
    int scoreFormats = 0, bestFormats = 0;
    struct Formats {
        int* count;
        void OnValueChanged(game::Observer<int>&) { ++*count; }
    } s{&scoreFormats}, b{&bestFormats};
    score.ValueChanged.Add(&s, &Formats::OnValueChanged);
    best.ValueChanged.Add(&b, &Formats::OnValueChanged);

    // Reading raises no event. The handlers are already attached, and the counts below account for
    // nothing but the score changes that follow.
    EXPECT_EQ(score.GetSourceValue(), 5);
    EXPECT_EQ(best.GetSourceValue(), 5);
    EXPECT_EQ(early.GetSourceValue(), 5);  // bound on this read
    // Starting from 5, the score changes at 7, 3 and 8, while the best follows at 7 and 8 and
    // ignores the 3.
    for (int v : {7, 7, 3, 3, 8}) profile_->Score.SetValue(v);
    EXPECT_EQ(scoreFormats, 3);  // 7, 3, 8: writes of the same value format nothing
    EXPECT_EQ(bestFormats, 2);   // 7, 8
    EXPECT_EQ(score.GetSourceValue(), 8);
    EXPECT_EQ(best.GetSourceValue(), 8);

    {
        game::Score gone;
        // This read ties the observer to the profile's score. A handler left behind after the
        // block would be called on a destroyed object by the next change.
        gone.GetSourceValue();
    }  // its tear-down removes its handler
    profile_->Score.SetValue(9);
    EXPECT_EQ(scoreFormats, 4);
    engine_.reset();  // an observer outliving the profile reads zero and is safe to destroy
    EXPECT_EQ(score.GetSourceValue(), 0);
}

}  // namespace
