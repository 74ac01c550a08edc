// Events removed by owner and method; the log's formatting, sinks and switch.
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/support/Guards.h"

using namespace engine;

namespace {
struct Listener {
    int a = 0, b = 0;
    void OnA(int v) { a += v; }
    void OnB(int v) { b += v; }
};
}  // namespace

TEST(EventTest, RemoveTakesOnlyTheMatchingOwnerAndMethod) {
    Event<int> ev;
    Listener x, y;
    ev.Add(&x, &Listener::OnA);
    ev.Add(&x, &Listener::OnB);
    ev.Add(&y, &Listener::OnA);
    ev.Remove(&x, &Listener::OnA);
    ev.Invoke(2);
    EXPECT_EQ(x.a, 0);
    EXPECT_EQ(x.b, 2);
    EXPECT_EQ(y.a, 2);
    ev.Remove(&y, &Listener::OnB);  // not added: nothing happens
    EXPECT_EQ(ev.Count(), 2u);
}

TEST(EventTest, HandlerRemovingItselfDuringInvokeIsSafe) {
    Event<> ev;
    int calls = 0;
    int tag;
    ev.Add(&calls, &tag, [&] {
        ++calls;
        ev.Remove(&calls, &tag);
    });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(calls, 1);
}

// A raise calls the handlers there were as it began; what they add or remove counts from the
// next raise, also for a raise inside a raise, and a copy of an event keeps its own handlers.
TEST(EventTest, ChangesDuringARaiseCountFromTheNextOne) {
    Event<> ev;
    std::vector<std::string> calls;
    int first, second, added, inner;
    bool nested = false;
    ev.Add(&calls, &first, [&] {
        calls.push_back("first");
        ev.Remove(&calls, &second);  // still called in this raise
        ev.Add(&calls, &added, [&] { calls.push_back("added"); });
    });
    ev.Add(&calls, &second, [&] { calls.push_back("second"); });
    ev.Add(&calls, &inner, [&] {
        calls.push_back("inner");
        if (nested) return;
        nested = true;
        ev.Invoke();  // sees the first handler's changes, and makes its own
    });
    ev.Invoke();
    // The inner raise calls what the first handler left: itself again, the added one, not the
    // removed one; what it adds itself is not called by either raise.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "inner", "first", "inner", "added"}));
    EXPECT_EQ(ev.Count(), 4u);  // first, inner and the two added ones

    Event<> copy = ev;
    copy.RemoveAll(&calls);
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(ev.Count(), 4u);
    calls.clear();
    nested = true;
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "inner", "added", "added"}));
}

TEST(LogTest, PositionalFormattingAndTheOffSwitch) {
    LogCapture forced;
    LogCapture plain(false);
    Log::Info("Active Popups: {0}", 2);
    Log::Info("{1} before {0}", "b", "a");
    {
        auto logSwitch = test::KeepLogSwitch();
        Log::SetEnabled(false);
        Log::Info("silent");
    }
    EXPECT_EQ(plain.Lines(), (std::vector<std::string>{"Active Popups: 2", "a before b"}));
    EXPECT_TRUE(forced.Contains("silent"));
}

TEST(RandomTest, SeedMakesDrawsRepeatableAndRangesHold) {
    Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 4));
    Random::InitState(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 4), first[static_cast<size_t>(i)]);
    for (int v : first) EXPECT_TRUE(v >= 0 && v < 4);
    EXPECT_EQ(Random::Range(3, 3), 3);
}

TEST(GuidTest, VersionFourLowerCaseGroups) {
    Guid g = Guid::NewGuid();
    std::string s = g.ToString();
    ASSERT_EQ(s.size(), 36u);
    EXPECT_EQ(s[8], '-');
    EXPECT_EQ(s[14], '4');
    EXPECT_NE(Guid::NewGuid(), g);
    for (char ch : s) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || ch == '-');
}
