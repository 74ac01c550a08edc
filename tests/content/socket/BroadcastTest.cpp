// What the server sends, and what no client can do to it: broadcasts reach every open
// connection in the order they opened; a client that vanishes, stops reading or comes one too
// many is dropped while the others go on.
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/records/Events.h"
#include "game/websocket/CappedLog.h"
#include "tests/content/socket/ServerTestSupport.h"

using namespace game;
using namespace game::test;

namespace {

class Broadcasting : public ServerScene {
protected:
    void SetUp() override {
        ServerScene::SetUp();
        Begin("Server");
        port_ = Port();
    }
    uint16_t port_ = 0;
};

}  // namespace

TEST_F(Broadcasting, EveryOpenClientReceivesEveryBroadcastAsOneTextFrame) {
    std::vector<std::shared_ptr<SocketConnection>> opened;
    Server()->OnOpenEvent.Add(this, this, [&](const std::shared_ptr<SocketConnection>& c) { opened.push_back(c); });
    auto a = Connect(port_);
    auto b = Connect(port_);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(Server()->Connections, opened);

    LooseEvent loss;
    loss.Score = 120;
    loss.Highscore = 300;
    Server()->Broadcast("plain text");
    Server()->Broadcast(static_cast<const BaseEvent&>(loss));
    Server()->Broadcast(12);
    Server()->Broadcast(0.5f);
    Server()->Broadcast(true);
    const std::vector<std::string> expected = {"plain text", R"({"Score":120,"Highscore":300,"OpCode":5})", "12", "0.5",
                                               "True"};
    for (RawClient* client : {a.get(), b.get()}) {
        for (const std::string& text : expected) {
            auto [head, payload] = client->ReceiveFrame();
            ASSERT_EQ(head.size(), 2u);
            EXPECT_EQ(head[0], 0x81);         // final text frame
            EXPECT_EQ(head[1], text.size());  // unmasked
            EXPECT_EQ(payload, text);
        }
    }
}

TEST_F(Broadcasting, InstructionsFromEitherClientReachTheCallback) {
    struct Collector {
        std::vector<InstructionOpCode> got;
        void Take(Instruction i) { got.push_back(i.OpCode()); }
    } collector;
    Server()->On(&collector, &Collector::Take);
    auto a = Connect(port_);
    auto b = Connect(port_);
    a->Send(Text(R"({"OpCode":1,"Arguments":[2.3,1]})"));
    ASSERT_TRUE(StepUntil([&] { return collector.got.size() == 1; }));
    b->Send(Text(R"({"OpCode":2})"));
    ASSERT_TRUE(StepUntil([&] { return collector.got.size() == 2; }));
    EXPECT_EQ(collector.got, (std::vector<InstructionOpCode>{InstructionOpCode::Move, InstructionOpCode::Drop}));
}

TEST_F(Broadcasting, AClientThatVanishesWithoutACloseFrameIsClosedAndWritesToItRaiseNoSignal) {
    auto stays = Connect(port_);
    auto resets = Connect(port_);
    auto leaves = Connect(port_);
    resets->Reset();
    leaves.reset();  // an orderly end of the stream, no close frame
    // Broadcast before the server has heard of it: a write to a reset connection must neither
    // raise SIGPIPE (which would end this test program) nor disturb the others.
    for (int i = 0; i < 20; ++i) {
        Server()->Broadcast("tick " + std::to_string(i));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == 1; }));
    EXPECT_EQ(log_.Count("Client closed a connection"), 2u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(stays->ReceiveFrame().second, "tick " + std::to_string(i));
    Server()->Broadcast("after");
    EXPECT_EQ(stays->ReceiveFrame().second, "after");
}

TEST_F(Broadcasting, ClientsThatStopReadingAreDroppedAndTheOthersGetEverything) {
    // Small receive buffers fill after a few frames; these clients never read.
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.push_back(std::make_unique<RawClient>(port_, 4096));
        stalled.back()->Handshake();
    }
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == stalled.size(); }));
    const auto stuck = Server()->Connections;
    auto reader = Connect(port_);

    constexpr int kFrames = 200;
    const std::string big(64 * 1024, 'x');
    std::atomic<int> received{0};
    std::atomic<bool> failed{false};
    std::set<const SocketConnection*> leftWaiting;
    std::thread drain([&] {
        for (int i = 0; i < kFrames; ++i) {
            auto [head, payload] = reader->ReceiveFrame();
            if (payload.size() != big.size() + 8 || payload.compare(0, 8, fmt::format("{:08}", i)) != 0) break;
            ++received;
        }
        failed = received < kFrames;
    });
    // Each broadcast only queues: the stalled ones pile up until they are dropped, and the
    // reading one gets every frame in order. The game sends no faster than the reading client
    // takes (a few frames ahead at most, far below what may pile up), however slowly this
    // machine runs the reader's thread.
    for (int i = 0; i < kFrames && !failed; ++i) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (received < i - 8 && !failed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        Server()->Broadcast(fmt::format("{:08}", i) + big);
        // Back from the broadcast while frames still wait for a client that is not dropped yet:
        // the main thread did not wait for it.
        for (auto& c : stuck)
            if (!c->IsClosed() && c->QueuedBytes() > 0) leftWaiting.insert(c.get());
        Frame();
    }
    drain.join();
    EXPECT_EQ(leftWaiting.size(), stuck.size());
    EXPECT_EQ(received.load(), kFrames);
    // Dropped for whichever bound it crossed first: what piled up, or a frame not taken in time
    // (a slow machine may take longer to queue the frames than the write limit).
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == 1; }));
    EXPECT_EQ(log_.Count("Client let more than 4194304 bytes pile up unread; closing the connection.") +
                  log_.Count("Client did not take a frame within 1000 ms; closing the connection."),
              stalled.size());
    for (auto& s : stalled) EXPECT_TRUE(s->WaitEnded());
}

// A fast run waits for a client that falls behind instead of dropping it once its queue
// overflows: the game sends far more than the queue and the sockets hold, far faster than this
// client reads, and the client still gets every frame.
TEST_F(Broadcasting, AFastRunWaitsForAClientThatFallsBehind) {
    Server()->WaitsForClients = true;
    RawClient slow(port_, 4096);
    slow.Handshake();
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == 1; }));

    constexpr int kFrames = 40;
    const std::string big(300 * 1024, 'y');
    std::atomic<int> received{0};
    std::thread reading([&] {
        for (int i = 0; i < kFrames; ++i) {
            auto [head, payload] = slow.ReceiveFrame();
            if (payload.size() != big.size() + 8 || payload.compare(0, 8, fmt::format("{:08}", i)) != 0) break;
            ++received;
            std::this_thread::sleep_for(2ms);
        }
    });
    for (int i = 0; i < kFrames; ++i) {
        Server()->Broadcast(fmt::format("{:08}", i) + big);
        Frame();
    }
    reading.join();
    EXPECT_EQ(received.load(), kFrames);
    EXPECT_EQ(Server()->Connections.size(), 1u);
    EXPECT_EQ(log_.Count("Client let more than 4194304 bytes pile up unread; closing the connection."), 0u);
}

TEST_F(Broadcasting, AtMostSixtyFourClientsAreOpenAndTheNextIsClosedAtOnce) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (size_t i = 0; i < SocketController::MaxConnections; ++i) {
        clients.push_back(std::make_unique<RawClient>(port_));
        clients.back()->Handshake();
    }
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == SocketController::MaxConnections; }));

    RawClient extra(port_);
    ASSERT_TRUE(extra.Connected());
    extra.Send(kRequest);
    EXPECT_TRUE(extra.Receive(1).empty());
    EXPECT_TRUE(extra.Ended());
    EXPECT_TRUE(WaitForLine(log_, "Too many connections (64); a new client was refused."));

    // The others are untouched.
    Server()->Broadcast("all of you");
    for (auto& c : clients) EXPECT_EQ(c->ReceiveFrame().second, "all of you");

    // Once one leaves, there is room again.
    clients.front().reset();
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == SocketController::MaxConnections - 1; }));
    auto newcomer = std::make_unique<RawClient>(port_);
    newcomer->Handshake();
    ASSERT_TRUE(StepUntil([&] { return Server()->Connections.size() == SocketController::MaxConnections; }));
}

// Sockets that connect and never say a word take no open connection's place: beyond the limit
// of pending handshakes each newcomer drops the one that has waited longest, and a client that
// does speak is upgraded at once.
TEST_F(Broadcasting, SilentSocketsCannotLockAClientOut) {
    std::vector<std::unique_ptr<RawClient>> silent;
    for (size_t i = 0; i < SocketController::MaxConnections; ++i) {
        silent.push_back(std::make_unique<RawClient>(port_));
        ASSERT_TRUE(silent.back()->Connected());
    }
    const auto lastConnected = std::chrono::steady_clock::now();
    const size_t dropped = SocketController::MaxConnections - SocketController::MaxPendingHandshakes + 1;
    const std::string line = "Too many clients in their handshake (16); the one waiting longest was dropped.";
    for (size_t i = 0; i + 1 < dropped; ++i) ASSERT_TRUE(silent[i]->WaitEnded()) << i;

    auto bot = Connect(port_);  // upgraded, and opened in the server's list
    EXPECT_EQ(Server()->Connections.size(), 1u);
    // The oldest were dropped; the newest still wait for their five seconds.
    for (size_t i = 0; i < dropped; ++i) EXPECT_TRUE(silent[i]->WaitEnded()) << i;
    // Each drop has its line, up to the log's share of a second.
    EXPECT_GE(log_.Count(line), std::min<size_t>(dropped, CappedLog::LinesPerSecond));
    EXPECT_LE(log_.Count(line), dropped);
    // (That can be seen only while they are within it: a loaded machine may take that long to
    // get here.)
    if (std::chrono::steady_clock::now() - lastConnected < Server()->ConnectionLimits.Handshake - 1s) {
        EXPECT_FALSE(silent.back()->Ended());
    }
    Server()->Broadcast("you got in");
    EXPECT_EQ(bot->ReceiveFrame().second, "you got in");
}

TEST_F(Broadcasting, PingsAreAnsweredByTheReaderWhileTheMainThreadStandsStill) {
    auto client = Connect(port_);
    // No frame runs from here on: the pong comes from the connection's own thread.
    client->Send(ClientFrame(0x9, std::string("\x01\x02\x03\x04", 4)));
    auto [head, payload] = client->ReceiveFrame();
    ASSERT_EQ(head.size(), 2u);
    EXPECT_EQ(head[0], 0x8A);
    EXPECT_EQ(head[1], 4);
    EXPECT_EQ(payload, std::string("\x01\x02\x03\x04", 4));
}

// Clients that send more than the game reads: the queue between their threads and the main
// thread stays bounded, the texts wait in order, and the game reads a bounded amount a frame.
class Flooding : public Broadcasting {
protected:
    static constexpr int kMessages = 40;
    static constexpr size_t kSize = 512 * 1024;
    static std::string Message(int i) { return fmt::format("{:04}", i) + std::string(kSize - 4, 'f'); }

    // The client sends kMessages texts from a thread of its own, as fast as it is let. Here the
    // queue is what holds it back, not its reader's read rate.
    void Flood() {
        Server()->ConnectionLimits.ReadRate = 0;
        client_ = Connect(port_);
        sender_ = std::thread([this] {
            for (int i = 0; i < kMessages; ++i) client_->Send(Text(Message(i)));
        });
    }
    // Waits, without stepping, until the queue is as full as the bound lets it be: the next
    // message would cross it, so the reader waits for room.
    bool WaitUntilFull() {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (Server()->QueuedBytes() <= SocketController::MaxQueuedBytesPerConnection - kSize) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void TearDown() override {
        // A failed check may leave the sender blocked in send, waiting for room that only the
        // stepping would make: end its connection first, then wait for it.
        if (client_) client_->Shutdown();
        if (sender_.joinable()) sender_.join();
        client_.reset();
        Broadcasting::TearDown();
    }
    std::unique_ptr<RawClient> client_;
    std::thread sender_;
};

TEST_F(Flooding, AClientAheadOfTheGameWaitsAndItsTextsArriveInOrderABoundedAmountAFrame) {
    std::vector<std::string> heads;
    std::vector<int> perFrame;
    Server()->OnMessageEvent.Add(this, this, [&](const SocketMessage& m) {
        heads.push_back(m.Data.substr(0, 4));
        ++perFrame.back();
    });
    Flood();
    ASSERT_TRUE(WaitUntilFull()) << "the queue never filled: " << Server()->QueuedBytes() << " bytes";
    EXPECT_LE(Server()->QueuedBytes(), SocketController::MaxQueuedBytesPerConnection);
    EXPECT_LT(Server()->QueuedEvents(), static_cast<size_t>(kMessages));

    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (heads.size() < static_cast<size_t>(kMessages)) {
        perFrame.push_back(0);
        Frame();
        EXPECT_LE(Server()->QueuedBytes(), SocketController::MaxQueuedBytesPerConnection);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the texts stopped coming after " << heads.size();
        std::this_thread::sleep_for(1ms);
    }
    for (int i = 0; i < kMessages; ++i) EXPECT_EQ(heads[static_cast<size_t>(i)], fmt::format("{:04}", i));
    // One frame reads up to a mebibyte of text, the message that crosses it included.
    for (int n : perFrame) EXPECT_LE(static_cast<size_t>(n), SocketController::MaxDispatchBytesPerFrame / kSize + 1);
}

TEST_F(Flooding, TheTearDownReleasesAReaderWaitingForRoom) {
    Flood();
    std::weak_ptr<SocketConnection> connection = Server()->Connections.at(0);
    ASSERT_TRUE(WaitUntilFull()) << "the queue never filled: " << Server()->QueuedBytes() << " bytes";

    engine::Destroy(&Server()->gameObject());
    Frame();
    ASSERT_EQ(Server(), nullptr);
    // The reader went on, found its stream closed and ended, and with it the connection.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!connection.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(connection.expired());
}
