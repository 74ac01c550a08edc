// The recording file: what a run writes reads back the same, a file that is not a complete
// recording is refused with its reason, and the clock readings replay to the last bit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/socket/Recording.h"

using namespace game;

namespace {

// A small recording whose values are awkward to store. Entries and frames are filled in
// separately: Entries is assigned directly, while the clock is built through AddFrame.
Recording Sample() {
    Recording r;
    r.Program = "orbmerge 1.0";
    r.Scene = "Main";
    // This is 2^64 - 1, which a double would round up to 2^64, so the seed has to be stored as an
    // integer.
    r.Seed = 18446744073709551615ull;
    r.Lockstep = true;
    r.Config = "{\"SocketEnabled\": false}\n";
    r.HostPlatform = "OPPO";
    r.HostEnableAd = true;
    r.HostAdSeconds = 0.5f;
    // The last text holds a line break and a two-byte character. The file is read line by line, so
    // the break must be escaped for the entry to stay on one line.
    r.Entries = {{2, 0, true, ""}, {46, 42, false, "{\"OpCode\":2}"}, {46, 42, false, "line\nbreak \xC3\xA9"}};
    double previous = 0;
    // The first reading equals the starting clock and 0.04 comes twice, giving frames in which no
    // time passes. 1.0 / 3.0 has no short decimal form and tests the digits written.
    for (double now : {0.0, 0.02, 0.04, 0.04, 1.0 / 3.0}) {
        r.AddFrame(previous, now);
        previous = now;
    }
    r.Steps = 42;
    r.Hash = "abc";
    return r;
}

}  // namespace

TEST(RecordingFile, WhatIsWrittenReadsBackTheSame) {
    const Recording r = Sample();
    std::string error;
    auto back = Recording::FromText(r.ToText(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->ToText(), r.ToText());
    EXPECT_EQ(back->Seed, r.Seed);
    EXPECT_EQ(back->Config, r.Config);
    EXPECT_EQ(back->HostPlatform, "OPPO");
    EXPECT_TRUE(back->HostEnableAd);
    EXPECT_EQ(back->HostAdSeconds, 0.5f);
    ASSERT_EQ(back->Entries.size(), 3u);
    EXPECT_TRUE(back->Entries[0].Open);
    EXPECT_EQ(back->Entries[2].Text, "line\nbreak \xC3\xA9");
    EXPECT_EQ(back->Frames, 5);
    // Both hashes are read back from the file and must match those computed from the original
    // recording.
    EXPECT_EQ(back->HeaderHash, r.HashOfHeader());
    EXPECT_EQ(back->MessagesHash, Recording::HashOfMessages(r.Entries));
}

TEST(RecordingFile, TheMessagesHashSeesEveryTextAndStepButNoFrame) {
    const Recording r = Sample();
    const std::string hash = Recording::HashOfMessages(r.Entries);
    // Applies one change to a copy of the entries and hashes the copy, so the cases do not affect
    // each other.
    auto changed = [&](auto change) {
        std::vector<Recording::Entry> entries = r.Entries;
        change(entries);
        return Recording::HashOfMessages(entries);
    };
    EXPECT_NE(changed([](auto& e) { e[1].Text += " "; }), hash);
    EXPECT_NE(changed([](auto& e) { ++e[1].Step; }), hash);
    EXPECT_NE(changed([](auto& e) { e[0].Open = false; }), hash);
    EXPECT_NE(changed([](auto& e) { e.pop_back(); }), hash);
    // Two texts must not read as one with the break between them moved.
    EXPECT_NE(changed([](auto& e) { e[1].Text += e[2].Text.substr(0, 1), e[2].Text.erase(0, 1); }), hash);
    EXPECT_EQ(changed([](auto& e) { e[1].Frame += 7, e[2].Frame += 7; }), hash) << "frames are not hashed";
}

TEST(RecordingFile, ClockReadingsReplayExactly) {
    // Readings as a wall clock gives them: no two steps alike, some that adding cannot reach.
    std::vector<double> readings;
    double t = 1e-7;
    // The growing 1e-13 term keeps the steps from repeating, so these readings cannot be covered
    // by a few long runs.
    for (int i = 0; i < 200; ++i) readings.push_back(t += 0.0166 + (i % 7) * 1e-5 + 1e-13 * i);
    // And a simulated clock: the same step added each frame, a held stretch, the step again.
    std::vector<double> fast;
    double s = 0;
    // From frame 40 to 49 the clock stands still, which must replay as frames that advance by
    // zero.
    for (int i = 0; i < 100; ++i) fast.push_back(s += i >= 40 && i < 50 ? 0 : 0.02);
    for (const auto& [start, list] : {std::pair{1e-7, readings}, std::pair{0.0, fast}}) {
        Recording r;
        double previous = start;
        for (double now : list) r.AddFrame(previous, now), previous = now;
        std::string error;
        auto back = Recording::FromText(r.ToText(), error);
        ASSERT_TRUE(back) << error;
        // Replay has to start from the same value that AddFrame was first given as previous,
        // because advances are added to it.
        double clock = start;
        size_t i = 0;
        for (const auto& run : back->Clock)
            for (int64_t k = 0; k < run.Count; ++k, ++i) {
                // A run either adds the same step Count times or sets the clock to a stored
                // reading. Additions round, so the comparison is exact on purpose: one wrong bit
                // would carry on into later frames.
                clock = run.Advance ? clock + *run.Advance : run.At;
                ASSERT_EQ(clock, list[i]) << "frame " << i;
            }
        // Catches a clock that ends early, which the comparisons inside the loop cannot notice.
        EXPECT_EQ(i, list.size());
    }
    Recording steady;
    double previous = 0, now = 0;
    for (int i = 0; i < 1000; ++i) steady.AddFrame(previous, now += 0.02), previous = now;
    EXPECT_LT(steady.Clock.size(), 50u) << "a fast run's clock is a few runs, not a reading per frame";
}

TEST(RecordingFile, AnIncompleteOrDamagedFileIsRefusedWithItsReason) {
    const std::string whole = Sample().ToText();
    std::vector<std::string> lines;
    // Splits the text at its line breaks. The loop relies on a break at the very end: without one,
    // next would be npos and next + 1 would wrap to 0, starting over.
    for (size_t at = 0, next; at < whole.size(); at = next + 1)
        lines.push_back(whole.substr(at, (next = whole.find('\n', at)) - at));
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        // If the searched piece is no longer in the text, find returns npos and replace throws
        // std::out_of_range, so a changed format cannot leave a case testing the undamaged file.
        return text.replace(text.find(from), from.size(), to);
    };
    // Keeps the lines before index from and drops the rest: without(1) leaves the header,
    // without(lines.size() - 1) removes just the end line.
    auto without = [&](size_t from) {
        std::string text;
        for (size_t i = 0; i < from; ++i) text += lines[i] + "\n";
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // 1073741825 is one frame above the limit. In the wrap-around case the counts add up to 2 *
    // (2^63 - 1) + 3 = 2^64 + 1, which is 1 in 64 bits and would match the end line's Frames, so
    // the limit has to be applied before the sum can overflow.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"the header alone: the run never ended", without(1), "no end"},
        {"no end line", without(lines.size() - 1), "no end"},
        {"not a recording", "{\"Something\":1}\n", "not a recording"},
        {"not JSON", "garbage\n", "line 1"},
        {"a clock that misses a frame", replace("\"Frames\":5", "\"Frames\":6"), "covers 5 frames"},
        {"a clock of more frames than a replay runs",
         lines[0] +
             "\n{\"Clock\":[[0.02,1073741825]]}\n{\"Frames\":1073741825,\"Steps\":0,\"Hash\":\"\",\"Header\":\"\","
             "\"Messages\":\"\"}\n",
         "more than 1073741824 frames"},
        {"a clock whose frame count wraps around to the end line's",
         lines[0] + "\n{\"Clock\":[[0.02,9223372036854775807],[0.02,9223372036854775807],[0.02,3]]}\n"
                    "{\"Frames\":1,\"Steps\":0,\"Hash\":\"\",\"Header\":\"\",\"Messages\":\"\"}\n",
         "more than"},
        {"format 1, by an older program", replace("{\"Recording\":2", "{\"Recording\":1"), "format 1, by an older"},
        {"an end line without the messages' hash", replace(",\"Messages\":", ",\"Other\":"), "Messages"},
        {"text after the end", whole + "{\"Frame\":1,\"Step\":0,\"Open\":true}\n", "after the end"},
        {"events out of order", lines[0] + "\n" + lines[2] + "\n" + lines[1] + "\n" + lines[4] + "\n" + lines[5] + "\n",
         "out of frame order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Recording::FromText(c.text, error));
        // Looks for a fragment of the message, so the rest of the wording may change while the
        // reason must still be named.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
