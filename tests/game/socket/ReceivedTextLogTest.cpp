// What the log says about received texts: short lines whatever a client sends, and a bounded
// number of them per client and second.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/socket/ReceivedTextLog.h"

using game::ReceivedTextLog;

namespace {

const std::string Sent = "Client sent a message: ";
const std::string Summary = " more messages within a second; they were not logged one by one.";

TEST(ReceivedTextLog, ALineShowsTheFirstTwoHundredCharactersAndTheLength) {
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    const std::string euro = "\xE2\x82\xAC";  // three bytes, one character
    std::string euros;
    for (int i = 0; i < 201; ++i) euros += euro;
    std::string twoHundredEuros = euros.substr(0, 600);
    const std::vector<Case> cases = {
        {"short", R"({"OpCode":2})", R"({"OpCode":2})"},
        {"empty", "", ""},
        {"exactly two hundred", std::string(200, 'a'), std::string(200, 'a')},
        {"one more", std::string(201, 'a'), std::string(200, 'a') + "... (201 characters)"},
        {"a mebibyte", std::string(1 << 20, 'm'), std::string(200, 'm') + "... (1048576 characters)"},
        {"never inside a character", euros, twoHundredEuros + "... (201 characters)"},
        {"control characters escaped", "{\n\t\"OpCode\":\x1B[2J 2}", "{\\n\\t\"OpCode\":\\x1B[2J 2}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReceivedTextLog::Excerpt(c.text), c.line);
    }
}

TEST(ReceivedTextLog, EachClientGetsItsLinesASecondAndTheRestIsCounted) {
    engine::LogCapture log;
    ReceivedTextLog texts;
    const auto start = ReceivedTextLog::Clock::now();
    int a = 0, b = 0;  // two clients
    for (int i = 0; i < 25; ++i) texts.Received(&a, "a" + std::to_string(i), start);
    texts.Received(&b, "b", start + std::chrono::milliseconds(500));
    texts.Flush(start + std::chrono::milliseconds(999));  // nobody's second is over
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], Sent + "a0");
    EXPECT_EQ(lines[19], Sent + "a19");
    EXPECT_EQ(lines[20], Sent + "b");

    // a's second is over: its summary; b's is not.
    texts.Flush(start + std::chrono::seconds(1));
    EXPECT_EQ(log.Lines().back(), "Client sent 5" + Summary);
    EXPECT_EQ(log.Lines().size(), 22u);

    // A new second logs again; a client that goes away gets its summary at once.
    for (int i = 0; i < 22; ++i) texts.Received(&a, "again", start + std::chrono::seconds(2));
    texts.Forget(&a);
    EXPECT_EQ(log.Count(Sent + "again"), 20u);
    EXPECT_EQ(log.Lines().back(), "Client sent 2" + Summary);
    texts.Forget(&b);  // nothing was held back: no summary
    EXPECT_EQ(log.Lines().back(), "Client sent 2" + Summary);
}

}  // namespace
