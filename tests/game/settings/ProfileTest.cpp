/*
 * Checks the text form of a profile and the small value types around it, without an engine, a file
 * or encryption. One group of tests fixes the exact text SerializeProfile writes and what
 * DeserializeProfile accepts, preserves or rejects with ProfileFormatError. The rest cover when an
 * observable notifies, the list of achievement names, and the check that stops a character flag
 * without a name. The tests share no state, so they can run in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "game/settings/Achievements.h"
#include "game/settings/Observable.h"
#include "game/settings/Profile.h"

namespace {

using game::CharacterFlag;
using game::Profile;

TEST(ProfileText, IsIndentedWithOneCharacterALine) {
    Profile profile{1234, {CharacterFlag::Zandri, CharacterFlag::EvilZandri}};
    // The expected text has no newline after the last brace, while the controller's tests expect
    // one in the decrypted file, so that newline is added outside SerializeProfile.
    EXPECT_EQ(game::SerializeProfile(profile),
              "{\n"
              "  \"Highscore\": 1234,\n"
              "  \"Characters\": [\n"
              "    \"Zandri\",\n"
              "    \"EvilZandri\"\n"
              "  ]\n"
              "}");
    EXPECT_EQ(game::SerializeProfile(Profile{}), "{\n  \"Highscore\": 0,\n  \"Characters\": []\n}");
}

TEST(ProfileText, ReadsWhatItWritesAndToleratesOtherForms) {
    struct Case {
        const char* name;
        const char* text;
        int32_t highscore;
        std::vector<CharacterFlag> characters;
    };
    using enum CharacterFlag;
    // The expected characters are exactly those listed in the text: a lone EvilZandri stays alone
    // and duplicates survive, since adding Zandri and merging happen later, when the controller
    // loads the profile. The lowest score is spelled -2147483647 - 1 because 2147483648 does not
    // fit a 32-bit int before the minus applies.
    const std::vector<Case> cases = {
        {"written form",
         "{\n  \"Highscore\": 1234,\n  \"Characters\": [\n    \"Zandri\",\n    \"EvilZandri\"\n  ]\n}\n",
         1234,
         {Zandri, EvilZandri}},
        {"only the second character", R"({"Highscore": 5, "Characters": ["EvilZandri"]})", 5, {EvilZandri}},
        {"no characters member", R"({"Highscore": 77})", 77, {}},
        {"no best score", R"({"Characters": ["Zandri"]})", 0, {Zandri}},
        {"empty object", "{}", 0, {}},
        {"other members ignored", R"({"Coins": 3, "Highscore": 1, "Extra": {"a": null}})", 1, {}},
        {"member names in another case", R"({"highscore": 9, "CHARACTERS": ["evilzandri"]})", 9, {EvilZandri}},
        {"an exact name wins over another case", R"({"highscore": 1, "Highscore": 2})", 2, {}},
        {"duplicates kept for the set to merge",
         R"({"Characters": ["EvilZandri", "EvilZandri"]})",
         0,
         {EvilZandri, EvilZandri}},
        {"largest and smallest scores", R"({"Highscore": 2147483647})", 2147483647, {}},
        {"negative score", R"({"Highscore": -2147483648})", -2147483647 - 1, {}},
        {"byte-order mark", "\xEF\xBB\xBF{\"Highscore\": 3}", 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile p = game::DeserializeProfile(c.text);
        EXPECT_EQ(p.Highscore, c.highscore);
        EXPECT_EQ(p.Characters, c.characters);
        // Also shows that "evilzandri" was matched to its flag and not set aside as an unknown
        // name.
        EXPECT_TRUE(p.UnknownCharacters.empty());
    }
}

TEST(ProfileText, KeepsCharactersThisBuildDoesNotKnowAndWritesThemBack) {
    Profile p = game::DeserializeProfile(R"({"Highscore": 500, "Characters": ["Tovik", "EvilZandri", "Mira"]})");
    EXPECT_EQ(p.Highscore, 500);
    EXPECT_EQ(p.Characters, std::vector<CharacterFlag>{CharacterFlag::EvilZandri});
    EXPECT_EQ(p.UnknownCharacters, (std::vector<std::string>{"Tovik", "Mira"}));
    // Known characters come first and unknown ones follow in the order they were read, so Tovik
    // moves from first place to second.
    EXPECT_EQ(
        game::SerializeProfile(p),
        "{\n  \"Highscore\": 500,\n  \"Characters\": [\n    \"EvilZandri\",\n    \"Tovik\",\n    \"Mira\"\n  ]\n}");
}

TEST(ProfileText, RejectsTextsThatAreNoProfile) {
    // A member may be missing, but one that is present must have the right type. The scores
    // 2147483648 and -2147483649 lie one past each end of the 32-bit range, and
    // 18446744073709551615 would turn into -1 if it were merely cut down to 32 bits.
    const std::vector<const char*> cases = {
        "",
        "not json",
        "null",
        "[]",
        "42",
        R"({"Highscore": 1,})",
        R"({"Characters": null})",
        R"({"Characters": "Zandri"})",
        R"({"Characters": [0]})",
        R"({"Characters": [null]})",
        R"({"Highscore": null})",
        R"({"Highscore": "12"})",
        R"({"Highscore": 1.5})",
        R"({"Highscore": 2147483648})",
        R"({"Highscore": -2147483649})",
        R"({"Highscore": 18446744073709551615})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(game::DeserializeProfile(text), game::ProfileFormatError);
    }
}

// Keeps the values in order of arrival, so a test can check both how often and with what it was
// notified.
struct Counter {
    std::vector<int> seen;
    void OnChanged(int v) { seen.push_back(v); }
};

TEST(Observable, NotifiesOnlyWhenAWriteChangesTheValue) {
    game::Observable<int> score;
    Counter c;
    score.OnChanged.Add(&c, &Counter::OnChanged);
    // The value starts at 0, so the first 0 changes nothing; the second 5 and the last 0 repeat
    // the current value. Six writes give three notifications.
    for (int v : {0, 5, 5, 7, 0, 0}) score.SetValue(v);
    EXPECT_EQ(c.seen, (std::vector<int>{5, 7, 0}));
    EXPECT_EQ(score.Value(), 0);
    score.OnChanged.Remove(&c, &Counter::OnChanged);
    score.SetValue(1);
    // The write of 1 did change the value, so a count still at 3 proves the handler was removed.
    EXPECT_EQ(c.seen.size(), 3u);
}

TEST(Achievements, EveryNameIsListedOnceAndEachStartsLocked) {
    // The game platform keys achievements by these names: a name listed twice or missing from
    // the list would be reported twice or never.
    const std::vector<std::string_view> named = {"Ability_used", "Tovik_reached", "Zandri_reached", "Combine_Zandri",
                                                 "???_reached"};
    EXPECT_EQ((std::vector<std::string_view>{game::Achievements::AbilityUsed, game::Achievements::TovikReached,
                                             game::Achievements::ZandriReached, game::Achievements::CombineZandri,
                                             game::Achievements::EvilZandriReached}),
              named);
    constexpr auto listed = game::Achievements::Properties();
    // Comparing whole sequences catches a missing, repeated or reordered name alike.
    EXPECT_EQ(std::vector<std::string_view>(listed.begin(), listed.end()), named) << "in declaration order, once each";
    for (std::string_view name : listed) {
        game::AchievementState state{std::string(name)};
        EXPECT_EQ(state.Name, name);
        EXPECT_FALSE(state.IsUnlocked) << name;
    }
}

TEST(CharacterNames, AFlagWithoutANameStopsACheckedBuild) {
    // Without the check the call would not end the process, and EXPECT_DEATH would fail.
    if (!ORB_CHECKED) GTEST_SKIP() << "checks are compiled out of this build";
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of carrying on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A flag is only ever made from its stored name; a number cast to one would be written back
    // to the profile as an empty name.
    EXPECT_DEATH((void)game::CharacterFlagName(static_cast<CharacterFlag>(2)),
                 "CharacterFlag.h:[0-9]+: check failed: false: a character flag with no name");
}

}  // namespace
