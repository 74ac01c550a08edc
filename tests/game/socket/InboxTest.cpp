// The queue between the connections' threads and the main thread on its own: what a text
// costs, how full one connection may make it, and the frame's turns shared among connections.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/socket/SocketController.h"
#include "tests/support/SocketTestSupport.h"

using namespace game;
using namespace game::test;

namespace {

struct Clients {
    std::shared_ptr<SocketEventQueue> nowhere = std::make_shared<SocketEventQueue>();
    std::vector<std::shared_ptr<SocketConnection>> all;
    std::shared_ptr<SocketConnection> Make() {
        all.push_back(std::make_shared<SocketConnection>(-1, nowhere));
        return all.back();
    }
};

SocketEvent Message(const std::shared_ptr<SocketConnection>& from, std::string text) {
    return SocketEvent(from, SocketEventType::Message, std::move(text));
}

}  // namespace

TEST(Inbox, EveryTextCostsAtLeastTheMinimumAndOpenAndCloseCostNothing) {
    Clients clients;
    auto c = clients.Make();
    struct Case {
        SocketEvent event;
        size_t cost;
    };
    const std::vector<Case> cases = {
        {Message(c, ""), SocketEventInbox::MinimumMessageCost},
        {Message(c, "{\"OpCode\":2}"), SocketEventInbox::MinimumMessageCost},
        {Message(c, std::string(5000, 'x')), 5000},
        {SocketEvent(c, SocketEventType::Open, std::nullopt), 0},
        {SocketEvent(c, SocketEventType::Close, std::nullopt), 0},
    };
    for (const auto& k : cases) EXPECT_EQ(SocketEventInbox::Cost(k.event), k.cost);
}

// Empty texts from one client fill its own lane after a bounded number, and that client alone
// waits: another is let in at once.
TEST(Inbox, AFloodOfEmptyTextsWaitsInItsOwnLane) {
    Clients clients;
    auto flooder = clients.Make(), other = clients.Make();
    constexpr size_t kLane = 64 * SocketEventInbox::MinimumMessageCost;
    SocketEventInbox inbox(8 * kLane, kLane);
    std::atomic<size_t> sent{0};
    std::thread flood([&] {
        for (int i = 0; i < 200; ++i) {
            inbox.Enqueue(Message(flooder, ""));
            ++sent;
        }
    });
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (inbox.Count() < 64 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(inbox.Count(), 64u);
    EXPECT_EQ(inbox.Bytes(), kLane);

    inbox.Enqueue(Message(other, "served"));  // returns: its own lane is empty
    EXPECT_EQ(inbox.Count(), 65u);
    EXPECT_LE(sent.load(), 64u);

    // Taking texts out makes room for the flooder again, and everything arrives in order.
    size_t fromFlooder = 0;
    bool otherSeen = false;
    while (fromFlooder < 200) {
        auto event = inbox.TryDequeue();
        if (!event) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (event->Connection == other)
            otherSeen = true;
        else
            ++fromFlooder;
    }
    flood.join();
    EXPECT_TRUE(otherSeen);
}

// Connections take turns, in the order their oldest events arrived; one that sends after a
// flood began is served next, not behind it; and a frame's turns are shared among them.
TEST(Inbox, AFramesTurnsAreSharedAmongTheConnectionsThatWait) {
    Clients clients;
    auto a = clients.Make(), b = clients.Make(), c = clients.Make();
    SocketEventInbox inbox(SocketController::MaxQueuedBytes, SocketController::MaxQueuedBytes);
    for (auto [from, text] : std::vector<std::pair<std::shared_ptr<SocketConnection>, std::string>>{
             {a, "a1"}, {b, "b1"}, {a, "a2"}, {c, "c1"}, {b, "b2"}})
        inbox.Enqueue(Message(from, text));
    inbox.BeginFrame(SocketController::MaxDispatchMessagesPerFrame);
    std::vector<std::string> order;
    while (auto event = inbox.TryDequeue()) order.push_back(*event->Data);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2"}));

    for (int i = 0; i < 1000; ++i) inbox.Enqueue(Message(a, "flood"));
    inbox.Enqueue(Message(b, "late but served"));
    inbox.BeginFrame(8);  // two connections wait: four turns each
    order.clear();
    while (auto event = inbox.TryDequeue()) order.push_back(*event->Data);
    EXPECT_EQ(order, (std::vector<std::string>{"flood", "late but served", "flood", "flood", "flood"}));
    inbox.BeginFrame(8);  // only the flooder waits now: all the turns are its own
    size_t next = 0;
    while (inbox.TryDequeue()) ++next;
    EXPECT_EQ(next, 8u);
}

// A lock-step run takes one message a frame. The turns go on from frame to frame, so a client
// that waits for its answer is served within a frame or two however many flood beside it.
TEST(Inbox, TurnsGoOnFromFrameToFrame) {
    Clients clients;
    SocketEventInbox inbox(SocketController::MaxQueuedBytes, SocketController::MaxQueuedBytes);
    std::vector<std::shared_ptr<SocketConnection>> flooders;
    for (int i = 0; i < 8; ++i) flooders.push_back(clients.Make());
    auto good = clients.Make();
    for (int round = 0; round < 100; ++round)
        for (auto& f : flooders) inbox.Enqueue(Message(f, "flood"));
    auto take = [&] {
        inbox.BeginFrame(SocketController::MaxDispatchMessagesPerFrame);
        return inbox.TryDequeue();
    };
    // Round robin among the flooders, one a frame.
    std::vector<const SocketConnection*> firstRound;
    for (size_t i = 0; i < flooders.size(); ++i) firstRound.push_back(take()->Connection.get());
    for (size_t i = 0; i < flooders.size(); ++i) EXPECT_EQ(firstRound[i], flooders[i].get());
    for (int request = 0; request < 20; ++request) {
        for (int i = 0; i < request % 5; ++i) take();
        inbox.Enqueue(Message(good, "tree"));
        EXPECT_EQ(take()->Connection, good) << request;
    }
}
