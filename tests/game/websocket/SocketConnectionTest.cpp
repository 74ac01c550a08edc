#include <atomic>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/SocketTestSupport.h"

namespace game::test {
namespace {

using Upgrade = SocketFixture;
using Frames = SocketFixture;
using Sending = SocketFixture;

TEST_F(Upgrade, AnUpgradedClientGetsTheExactReplyAndOneOpen) {
    RawClient client(Port());
    auto connection = Accept();
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);
    EXPECT_FALSE(Next(50ms).has_value());
    EXPECT_FALSE(connection->IsClosed());
}

TEST_F(Upgrade, RefusedClientsGetNothingAndLaterClientsAreServed) {
    struct Case {
        const char* name;
        std::string request;
        std::string log;
    };
    std::string ok = kRequest.substr(0, kRequest.size() - 2);  // without the blank line
    const Case cases[] = {
        {"a failed check", "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: upgrade\r\n\r\n",
         "Request does not have Connection: Upgrade."},
        {"a repeated header", ok + "Host: again\r\n\r\n", "Request repeats the header Host."},
        {"a foreign origin", ok + "Origin: http://example.com\r\n\r\n",
         "Request comes from an origin that is not on this device: http://example.com"},
        {"the null origin", ok + "Origin: null\r\n\r\n",
         "Request comes from an origin that is not on this device: null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        RawClient client(Port());
        Accept();
        client.Send(c.request);
        EXPECT_TRUE(client.WaitEnded());
        // A refusal is not even an HTTP error reply: the client sees the stream end without a
        // byte.
        EXPECT_TRUE(client.Receive(1, 10ms).empty());
        // The line is written by another thread and may come after the client has seen the end, so
        // it is waited for.
        EXPECT_TRUE(WaitForLine(log, c.log));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_FALSE(Next(20ms).has_value());
    }
    RawClient good(Port());
    auto connection = Accept();
    good.Send(ok + "Origin: http://localhost:8000\r\n\r\n");
    EXPECT_EQ(good.ReceiveText(kReply.size()), kReply);
    ExpectEvent(SocketEventType::Open, connection);
}

TEST_F(Upgrade, ARequestInSeveralPiecesIsReadToItsBlankLine) {
    RawClient client(Port());
    auto connection = Accept();
    // Each piece is on the server's side and read before the next one is sent.
    client.Send(kRequest.substr(0, 2));
    ASSERT_TRUE(WaitReadByServer(client, acceptedFd));
    client.Send(kRequest.substr(2, 40));
    ASSERT_TRUE(WaitReadByServer(client, acceptedFd));
    EXPECT_FALSE(Next(0ms).has_value()) << "no open before the blank line";
    client.Send(kRequest.substr(42));
    EXPECT_EQ(client.ReceiveText(kReply.size()), kReply);
    ExpectEvent(SocketEventType::Open, connection);
}

TEST_F(Upgrade, AFrameRightBehindTheRequestIsKept) {
    RawClient client(Port());
    auto connection = Accept();
    ByteArray frame = ClientFrame(1, R"({"OpCode":2})");
    // One send may put the request and the frame into the same read, so whatever lies behind the
    // blank line has to be kept for the frame reader.
    client.Send(kRequest + std::string(frame.begin(), frame.end()));
    EXPECT_EQ(client.ReceiveText(kReply.size()), kReply);
    ExpectEvent(SocketEventType::Open, connection);
    ExpectEvent(SocketEventType::Message, connection, R"({"OpCode":2})");
}

TEST_F(Upgrade, SilentAndSlowClientsAreDroppedWithoutHoldingUpOthers) {
    engine::LogCapture log;
    SocketLimits limits;
    limits.Handshake = 300ms;
    RawClient silent(Port());
    // Taken before Accept, so the measured time is never shorter than the time the connection
    // itself has been waiting.
    auto silentSince = std::chrono::steady_clock::now();
    auto waiting = Accept(limits);
    RawClient partial(Port());
    Accept(limits);
    partial.Send("GET / HTTP/1.1\r\nHost: x\r\n");
    RawClient good(Port());
    auto connection = Accept(limits);
    good.Handshake();
    ExpectEvent(SocketEventType::Open, connection);
    // The silent client is still waiting while the later one was served, if serving it took less
    // than the silent one's limit (on a slow machine the limit may rightly have run out first).
    if (std::chrono::steady_clock::now() - silentSince < limits.Handshake) {
        EXPECT_FALSE(waiting->IsClosed());
    }

    EXPECT_TRUE(silent.WaitEnded());
    EXPECT_TRUE(partial.WaitEnded());
    EXPECT_EQ(log.Count("Client did not complete its upgrade request within 300 ms."), 2u);
    EXPECT_FALSE(Next(20ms).has_value());
}

TEST_F(Upgrade, RequestSizeIsBounded) {
    engine::LogCapture log;
    std::string ok = kRequest.substr(0, kRequest.size() - 2);
    // Just inside the bound: upgraded.
    std::string padded = ok + "X-Pad: " + std::string(16 * 1024 - ok.size() - 11, 'a') + "\r\n\r\n";
    // The header name with its colon and space takes 7 bytes and the two line ends 4, which is the
    // 11 subtracted above. Exactly 16384 bytes are still accepted.
    ASSERT_EQ(padded.size(), 16u * 1024);
    RawClient inside(Port());
    auto connection = Accept();
    inside.Send(padded);
    EXPECT_EQ(inside.ReceiveText(kReply.size()), kReply);
    ExpectEvent(SocketEventType::Open, connection);

    RawClient endless(Port());
    Accept();
    endless.Send(ok + "X-Pad: " + std::string(20000, 'a'));
    EXPECT_TRUE(endless.WaitEnded());
    EXPECT_TRUE(WaitForLine(log, "Client sent an upgrade request longer than 16384 bytes."));
}

class OpenFixture : public SocketFixture {
protected:
    void SetUp() override {
        // The base has to be set up first, since Port() and Accept() depend on it. Taking the Open
        // event here means that a test's first ExpectEvent deals with its own event.
        SocketFixture::SetUp();
        client = std::make_unique<RawClient>(Port());
        connection = Accept(limits);
        client->Handshake();
        ExpectEvent(SocketEventType::Open, connection);
    }
    void TearDown() override {
        client.reset();
        connection.reset();
        SocketFixture::TearDown();
    }
    SocketLimits limits;
    std::unique_ptr<RawClient> client;
    std::shared_ptr<SocketConnection> connection;
};

using Reading = OpenFixture;

TEST_F(Reading, TextFramesBecomeMessages) {
    // The sizes pick the length form: 126 is the first that needs the 16-bit field, and 70000 no
    // longer fits it. The invalid byte 0xFF turns into U+FFFD, the bytes EF BF BD. 0x71 is code 1
    // with the three reserved bits set, which are ignored. The frames share one connection, so
    // reading one a byte too short or too long would spoil the next.
    const std::pair<ByteArray, std::string> cases[] = {
        {ClientFrame(1, R"({"OpCode":1,"Arguments":[2.3,1]})"), R"({"OpCode":1,"Arguments":[2.3,1]})"},
        {ClientFrame(1, ""), ""},
        {ByteArray{0x81, 0x03, 'a', 'b', 'c'}, ""},  // unmasked: empty text
        {ClientFrame(1, std::string(126, 'm')), std::string(126, 'm')},
        {ClientFrame(1, std::string(70000, 'l')), std::string(70000, 'l')},
        {ClientFrame(1, "\xE4\xB8\xAD\xFF"), "\xE4\xB8\xAD\xEF\xBF\xBD"},
        {ClientFrame(0x71, "rsv bits"), "rsv bits"},
    };
    for (const auto& [frame, text] : cases) {
        client->Send(frame);
        ExpectEvent(SocketEventType::Message, connection, text);
    }
}

TEST_F(Reading, PingsAreAnsweredWithTheirPayload) {
    client->Send(ClientFrame(9, std::string("\x01\x02\x03\x04", 4)));
    // 0x8A is the final-frame bit plus code 10, a pong. The server sets no mask bit, so the second
    // byte is the plain length.
    EXPECT_EQ(client->Receive(6), (ByteArray{0x8A, 0x04, 1, 2, 3, 4}));
    client->Send(ClientFrame(9, ""));
    EXPECT_EQ(client->Receive(2), (ByteArray{0x8A, 0x00}));
    EXPECT_FALSE(Next(20ms).has_value());  // pings are no events
}

TEST_F(Reading, UnhandledCodesAreLoggedByName) {
    struct Case {
        std::vector<ByteArray> frames;
        std::string log;
    };
    // Codes 3 and 15 have no name and are logged as numbers. The split text gives one line, for
    // its second frame.
    const Case cases[] = {
        {{ClientFrame(1, "Hel", false), ClientFrame(0, "lo")}, "Received unhandled Opcode: Continuation"},
        {{ClientFrame(2, "bin")}, "Received unhandled Opcode: Binary"},
        {{ClientFrame(10, "pong")}, "Received unhandled Opcode: Pong"},
        {{ClientFrame(3, "")}, "Received unhandled Opcode: 3"},
        {{ClientFrame(15, "x")}, "Received unhandled Opcode: 15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        engine::LogCapture log;
        for (const auto& f : c.frames) client->Send(f);
        // A text frame behind them shows they were read and passed over.
        client->Send(ClientFrame(1, "after"));
        ExpectEvent(SocketEventType::Message, connection, "after");
        // Frames are handled in order, so once the later text has arrived the log already holds
        // what came before it.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.log});
    }
}

// A client decides how many frames it sends, not how many lines the log gets: each cause has
// its lines of a second, and the rest are summed up, at the latest when the client goes.
TEST_F(Reading, UnhandledFramesBeyondTheLinesOfASecondAreSummedUp) {
    engine::LogCapture log;
    constexpr int kFrames = 100;
    for (int i = 0; i < kFrames; ++i) client->Send(ClientFrame(2, "bin"));
    client->Send(ClientFrame(8, ""));
    ExpectEvent(SocketEventType::Close, connection);
    const std::string line = "Received unhandled Opcode: Binary";
    const std::string summary =
        " more lines like \"Received unhandled Opcode: {0}\" within a second; they were not "
        "logged one by one.";
    size_t lines = 0, summed = 0;
    for (const auto& l : log.Lines()) {
        if (l == line) ++lines;
        if (auto at = l.find(summary); at != std::string::npos && at + summary.size() == l.size())
            summed += std::stoul(l.substr(0, at));
    }
    EXPECT_EQ(lines + summed, static_cast<size_t>(kFrames));
    EXPECT_GT(summed, 0u);
}

class ShortFrameTime : public OpenFixture {
protected:
    ShortFrameTime() { limits.Frame = 200ms; }
};

// Between frames a client may say nothing for as long as it likes; one that stops inside a
// frame is dropped once the frame's time is up.
TEST_F(ShortFrameTime, AClientThatStopsInsideAFrameIsDropped) {
    engine::LogCapture log;
    std::this_thread::sleep_for(400ms);
    client->Send(ClientFrame(1, "after a pause"));
    ExpectEvent(SocketEventType::Message, connection, "after a pause");
    for (size_t keep : {1, 2, 8}) {  // inside the header, after it, inside the payload
        SCOPED_TRACE(keep);
        if (keep > 1) {
            client = std::make_unique<RawClient>(Port());
            connection = Accept(limits);
            client->Handshake();
            ExpectEvent(SocketEventType::Open, connection);
        }
        ByteArray frame = ClientFrame(1, "never finished");
        frame.resize(keep);
        client->Send(frame);
        auto e = Next();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Type, SocketEventType::Close);
        EXPECT_TRUE(client->WaitEnded());
    }
    EXPECT_EQ(log.Count("Client did not complete a frame within 200 ms; closing the connection."), 3u);
}

// One client's texts are read no faster than the read rate once it has sent a whole largest
// frame at once; its reader waits meanwhile, and a close ends that wait.
class SlowReadRate : public OpenFixture {
protected:
    static constexpr size_t kText = 50 * 1024;
    SlowReadRate() {
        limits.MaxPayload = 2 * kText;
        limits.ReadRate = 2 * kText;  // a largest frame a second
    }
};

TEST_F(SlowReadRate, TextsBeyondALargestFrameWaitForTheRateInOrder) {
    const auto start = std::chrono::steady_clock::now();
    constexpr int kTexts = 6;  // two at once, then one every half second
    for (int i = 0; i < kTexts; ++i) client->Send(ClientFrame(1, std::to_string(i) + std::string(kText - 1, 'r')));
    for (int i = 0; i < kTexts; ++i) {
        auto e = Next();
        ASSERT_TRUE(e.has_value());
        ASSERT_EQ(e->Type, SocketEventType::Message);
        EXPECT_EQ(e->Data->front(), '0' + i);
    }
    // 300 KiB in, 100 KiB of them at once: the rest took at least a second and a half.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms);
    EXPECT_FALSE(connection->IsClosed());
}

class StalledReadRate : public SlowReadRate {
protected:
    StalledReadRate() { limits.ReadRate = 1; }
};

TEST_F(StalledReadRate, AReaderWaitingForTheRateEndsWhenTheConnectionCloses) {
    // Two largest frames: after the second the reader would wait for days.
    for (int i = 0; i < 2; ++i) client->Send(ClientFrame(1, std::string(2 * kText, 'w')));
    for (int i = 0; i < 2; ++i) ExpectEvent(SocketEventType::Message, connection, std::string(2 * kText, 'w'));
    connection->CloseConnection();
    ExpectEvent(SocketEventType::Close, connection);
    EXPECT_TRUE(client->WaitEnded());
}

using Slots = SocketFixture;

// With every slot taken, a newcomer takes the place of the connection that has gone longest
// without a frame, once that is longer than the idle limit; before that it is refused.
TEST_F(Slots, ANewcomerTakesThePlaceOfTheConnectionIdleLongest) {
    engine::LogCapture log;
    SocketLimits limits;
    limits.Idle = 300ms;
    auto slots = std::make_shared<ConnectionSlots>(2);
    auto open = [&](bool upgraded) {
        auto client = std::make_unique<RawClient>(Port());
        EXPECT_TRUE(listener.WaitForClient(kPatience));
        auto c = std::make_shared<SocketConnection>(listener.AcceptClient(), queue, limits, slots);
        c->Start();
        connections.push_back(c);
        client->Send(kRequest);
        if (upgraded) {
            EXPECT_EQ(client->ReceiveText(kReply.size()), kReply);
        } else {
            EXPECT_TRUE(client->WaitEnded());
        }
        return std::make_pair(std::move(client), c);
    };
    auto [a, ca] = open(true);
    auto [b, cb] = open(true);
    auto [refused, cr] = open(false);  // nobody has been idle long enough
    EXPECT_TRUE(log.Contains("Too many connections (2); a new client was refused."));
    std::this_thread::sleep_for(400ms);
    b->Send(ClientFrame(9, ""));  // a ping: b is not idle
    EXPECT_EQ(b->Receive(2), (ByteArray{0x8A, 0x00}));
    auto [c, cc] = open(true);
    EXPECT_TRUE(a->WaitEnded());
    EXPECT_TRUE(ca->IsClosed());
    EXPECT_FALSE(cb->IsClosed());
    EXPECT_FALSE(cc->IsClosed());
    EXPECT_TRUE(log.Contains("Every connection is taken; the one idle longest (0 s without a frame) was closed."));
    EXPECT_EQ(slots->Taken(), 2u);
    // (The closed one's reader and the newcomer's thread report in either order.)
    std::set<std::pair<SocketEventType, SocketConnection*>> events;
    for (size_t i = 0; i < 4; ++i)
        if (auto e = Next()) events.emplace(e->Type, e->Connection.get());
    using T = SocketEventType;
    EXPECT_EQ(events, (std::set<std::pair<T, SocketConnection*>>{
                          {T::Open, ca.get()}, {T::Open, cb.get()}, {T::Close, ca.get()}, {T::Open, cc.get()}}));
}

TEST_F(Reading, ACloseFrameClosesAtOnceWithoutAReply) {
    // The two bytes are status 1000, a normal close. No close frame answers it, so the client only
    // sees the stream end.
    client->Send(ClientFrame(8, "\x03\xE8"));
    EXPECT_TRUE(client->WaitEnded());
    EXPECT_TRUE(client->Receive(1, 10ms).empty());
    ExpectEvent(SocketEventType::Close, connection);
    EXPECT_TRUE(connection->IsClosed());
}

TEST_F(Reading, EndOfStreamCountsAsAClose) {
    client->Send(ClientFrame(1, "last words"));
    // Only the client's sending side ends, so the text already sent must still be delivered before
    // the Close.
    client->ShutdownWrite();
    ExpectEvent(SocketEventType::Message, connection, "last words");
    ExpectEvent(SocketEventType::Close, connection);
}

TEST_F(Reading, AResetCountsAsAClose) {
    client->Reset();
    ExpectEvent(SocketEventType::Close, connection);
}

TEST_F(Reading, AStreamEndingInsideAFrameCountsAsAClose) {
    ByteArray frame = ClientFrame(1, "cut short");
    // The header still announces 9 bytes but only 6 follow. The incomplete text must not come out
    // as a message.
    frame.resize(frame.size() - 3);
    client->Send(frame);
    client->ShutdownWrite();
    ExpectEvent(SocketEventType::Close, connection);
}

TEST_F(Reading, TheLargestPayloadIsAccepted) {
    std::string text(MaxFramePayload, 'p');
    client->Send(ClientFrame(1, text));
    ExpectEvent(SocketEventType::Message, connection, text);
}

TEST_F(Reading, AFrameAnnouncedAboveTheLimitClosesTheConnection) {
    // In the frame below, 0xFF is the mask bit with length 127, which means that eight length
    // bytes follow; the last four bytes are the mask.
    engine::LogCapture log;
    // Announces 2^62 bytes and sends none of them: nothing may be allocated or awaited.
    client->Send(ByteArray{0x81, 0xFF, 0x40, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
    ExpectEvent(SocketEventType::Close, connection);
    EXPECT_TRUE(client->WaitEnded());
    EXPECT_TRUE(log.Contains(
        "Client announced a frame of 4611686018427387904 bytes, more than 1048576; closing the connection."));
}

TEST_F(Reading, OneByteAboveTheLimitIsTooMuch) {
    engine::LogCapture log;
    ByteArray head = ClientFrame(1, std::string(MaxFramePayload + 1, 'q'));
    client->Send(head);
    ExpectEvent(SocketEventType::Close, connection);
    EXPECT_TRUE(log.Contains("Client announced a frame of 1048577 bytes, more than 1048576; closing the connection."));
}

TEST_F(Sending, MessagesAreOneAsciiTextFrame) {
    RawClient client(Port());
    auto connection = Accept();
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);

    connection->SendMessage(R"({"Score":120,"Highscore":300,"OpCode":5})");
    auto [head, text] = client.ReceiveFrame();
    // 40 is the length of the text, small enough for the second byte itself, and without a mask
    // bit.
    EXPECT_EQ(head, (ByteArray{0x81, 40}));
    EXPECT_EQ(text, R"({"Score":120,"Highscore":300,"OpCode":5})");

    connection->SendMessage("h\xC3\xA9llo \xF0\x9F\x98\x80");
    // One question mark per character, not per byte: the two bytes of the accented letter and the
    // four of the emoji each give one.
    EXPECT_EQ(client.ReceiveFrame().second, "h?llo ?");

    std::string big(70000, 'b');
    connection->SendMessage(big);
    auto [bigHead, bigText] = client.ReceiveFrame();
    EXPECT_EQ(bigHead, (ByteArray{0x81, 0x7F, 0, 0, 0, 0, 0, 1, 0x11, 0x70}));
    EXPECT_EQ(bigText, big);
}

TEST_F(Sending, AClosedConnectionSendsNothingAndLogsNothing) {
    RawClient client(Port());
    auto connection = Accept();
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);
    client.Send(ClientFrame(8, ""));
    ExpectEvent(SocketEventType::Close, connection);

    engine::LogCapture log;
    connection->SendMessage("anyone?");
    connection->CloseConnection();  // again: nothing happens
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Sending, AVanishedClientNeverRaisesSigpipe) {
    RawClient client(Port());
    auto connection = Accept();
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);
    client.Reset();
    // Whether the reader has noticed yet or not, the writes must neither kill the process nor
    // block; a failure is at most a log line.
    engine::LogCapture log;
    // 50 times 10000 bytes stay far below the bound of 4194304 on unread data, so that bound
    // cannot add a line of its own.
    for (int i = 0; i < 50; ++i) connection->SendMessage(std::string(10000, 'z'));
    ExpectEvent(SocketEventType::Close, connection);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.rfind("Socket exception: ", 0), 0u) << line;
}

// Sending only queues: a client that stops reading is dropped once too much waits for it, or
// once it has not taken a frame within the write limit, and the sender never waits for it.
TEST_F(Sending, AClientThatStopsReadingIsDroppedAndOthersGoOn) {
    struct Case {
        const char* name;
        SocketLimits limits;
        std::string message;
        bool once;  // sent once, else until the connection closes
        std::string line;
    };
    SocketLimits quick;
    quick.Write = std::chrono::milliseconds(200);
    // Only the bound on what piles up, however slowly this machine sends.
    SocketLimits patient;
    patient.Write = kPatience;
    // The first case needs more than 64 messages of 65536 bytes, as 64 of them make exactly
    // 4194304. The second sends 16777216 bytes at once, above that bound, yet must end by the
    // write limit: a frame alone in the queue is not dropped for its size.
    const std::vector<Case> cases = {
        {"too much piles up", patient, std::string(64 * 1024, 's'), false,
         "Client let more than 4194304 bytes pile up unread; closing the connection."},
        // One frame far larger than the socket's buffers, alone in the queue.
        {"a frame is not taken in time", quick, std::string(16u << 20, 't'), true,
         "Client did not take a frame within 200 ms; closing the connection."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        auto stalled = std::make_unique<RawClient>(Port(), 4096);
        auto stuck = Accept(c.limits);
        stalled->Handshake();
        ExpectEvent(SocketEventType::Open, stuck);
        auto reader = std::make_unique<RawClient>(Port());
        auto healthy = Accept();
        reader->Handshake();
        ExpectEvent(SocketEventType::Open, healthy);

        auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Sends until the connection closes, or just once and then only waits. The deadline ends
        // the loop if it never closes, and the check below then fails.
        for (bool first = true; !stuck->IsClosed() && std::chrono::steady_clock::now() < deadline; first = false) {
            if (first || !c.once) stuck->SendMessage(c.message);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(stuck->IsClosed());
        EXPECT_TRUE(WaitForLine(log, c.line)) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(stuck->QueuedBytes(), 0u) << "what waited is let go";
        ExpectEvent(SocketEventType::Close, stuck);

        healthy->SendMessage("still here");
        EXPECT_EQ(reader->ReceiveFrame().second, "still here");
        reader.reset();
        ExpectEvent(SocketEventType::Close, healthy);  // so that the next case starts afresh
    }
}

// A frame encoded once for many connections goes out on each in the order queued, with the
// texts sent after it behind it.
TEST_F(Sending, SharedFramesGoOutInOrderAndBeforeALaterMessage) {
    RawClient client(Port());
    auto connection = Accept();
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);

    auto frame = [](const std::string& text) {
        return std::make_shared<const ByteArray>(
            SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Text, ByteArray(text.begin(), text.end()))));
    };
    constexpr int kQueued = 300;
    for (int i = 0; i < kQueued; ++i) connection->SendFrameBytes(frame("queued " + std::to_string(i)));
    connection->SendMessage("direct");
    // Each text carries its number, so a lost, doubled or swapped frame stops the test at the
    // first mismatch.
    for (int i = 0; i < kQueued; ++i) ASSERT_EQ(client.ReceiveFrame().second, "queued " + std::to_string(i));
    EXPECT_EQ(client.ReceiveFrame().second, "direct");

    // Once closed, nothing more is queued or written, and nothing is logged.
    engine::LogCapture log;
    connection->CloseConnection();
    connection->SendFrameBytes(frame("too late"));
    EXPECT_TRUE(client.WaitEnded());
    EXPECT_TRUE(log.Lines().empty());
}

// After a write the writer lingers before it sleeps: what is queued meanwhile waits for its next
// look (nobody wakes it) unless a flush or a close calls it; what finds it asleep goes at once.
TEST_F(Sending, AFrameQueuedWhileTheWriterLingersWaitsForItsLookOrAFlush) {
    SocketLimits limits;
    limits.Linger = 3s;
    RawClient client(Port());
    auto connection = Accept(limits);
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);

    connection->SendMessage("first");  // the writer sleeps: woken at once
    EXPECT_EQ(client.ReceiveFrame(2s).second, "first");
    // The client can hold the frame before the writer is back from writing it; what is queued
    // by then goes out at once. Once the write is over the writer lingers, but the moment
    // between the two cannot be seen from here: a frame queued in it still goes out at once,
    // and such an attempt is made again after the writer's look. A writer that never lingers
    // sends every attempt's frame at once.
    bool waited = false;
    for (int attempt = 0; attempt < 5 && !waited; ++attempt) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!connection->Drained() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(connection->Drained());
        connection->SendMessage("second");
        auto early = client.ReceiveFrame(300ms);
        waited = early.first.size() < 2;
        if (waited) break;
        ASSERT_EQ(early.second, "second");
        // The writer lingers after this one: what comes next waits for its look.
        connection->SendMessage("first");
        ASSERT_EQ(client.ReceiveFrame().second, "first");
    }
    EXPECT_TRUE(waited) << "sent before the writer looked again";
    connection->Flush();
    EXPECT_EQ(client.ReceiveFrame(2s).second, "second");
    connection->Flush();  // nothing waits: nothing happens

    // A close ends a linger too: the writer is gone long before its look was due.
    connection->SendMessage("third");
    client.ReceiveFrame(300ms);
    const auto closing = std::chrono::steady_clock::now();
    connection->CloseConnection();
    EXPECT_TRUE(client.WaitEnded());
    connection.reset();  // joins the writer
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 2s);
}

TEST_F(Sending, PongsAndMessagesFromTwoThreadsNeverInterleave) {
    RawClient client(Port());
    auto connection = Accept();
    client.Handshake();
    ExpectEvent(SocketEventType::Open, connection);

    constexpr int kPings = 200, kMessages = 200;
    std::string message(3000, 'M');
    // The client reads all along, as a live client does, so that no write waits for room.
    int pongs = 0, texts = 0;
    // This thread alone changes the two counters, and the test reads them only after join, so they
    // need no lock. A failed ASSERT leaves just the lambda; the count checks at the end then fail
    // as well.
    std::thread reading([&] {
        while (pongs < kPings || texts < kMessages) {
            auto [head, payload] = client.ReceiveFrame();
            ASSERT_EQ(head.size() >= 2, true) << "stream ended after " << pongs << " pongs and " << texts << " texts";
            if (head[0] == 0x8A) {
                // Letters run from a to z and start again, so ping 26 carries an a once more, and
                // the pongs must come in the order of the pings.
                ASSERT_EQ(payload, std::string(100, static_cast<char>('a' + pongs % 26)));
                ++pongs;
            } else {
                ASSERT_EQ(head[0], 0x81);
                ASSERT_EQ(payload, message);
                ++texts;
            }
        }
    });
    std::thread pinger([&] {
        for (int i = 0; i < kPings; ++i) client.Send(ClientFrame(9, std::string(100, static_cast<char>('a' + i % 26))));
    });
    // Messages leave from this thread while the connection answers pings on another; a frame cut
    // into by the other kind would show a wrong first byte or payload.
    for (int i = 0; i < kMessages; ++i) connection->SendMessage(message);
    pinger.join();
    reading.join();
    EXPECT_EQ(pongs, kPings);
    EXPECT_EQ(texts, kMessages);
}

TEST(SocketEvents, EveryEventAndConnectionHasItsOwnId) {
    std::set<std::string> ids;
    auto queue = std::make_shared<SocketEventQueue>();
    auto connection = std::make_shared<SocketConnection>(-1, queue);
    ids.insert(connection->Id.ToString());
    std::vector<std::thread> threads;
    std::mutex m;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                SocketEvent e(connection, SocketEventType::Message, "x");
                SocketMessage msg(connection, "x");
                // The lock covers the set only. The ids are made before it is taken, so the four
                // threads can make them at the same time.
                std::lock_guard lock(m);
                ids.insert(e.Id.ToString());
                ids.insert(msg.Id.ToString());
            }
        });
    for (auto& t : threads) t.join();
    // One connection plus an event and a message for each of 2000 rounds makes 4001; a repeated id
    // would leave the set smaller.
    EXPECT_EQ(ids.size(), 1u + 4 * 500 * 2);
    // A connection without a client sends nothing and does not fail.
    connection->SendMessage("nobody");
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

TEST(Listener, ABusyPortFailsWithTheSystemsDescription) {
    // Port 0 lets the system choose a free port, which is known only after Start; the second
    // listener then asks for the same one.
    TcpListener first("127.0.0.1", 0);
    first.Start();
    TcpListener second("127.0.0.1", first.Port());
    try {
        second.Start();
        ADD_FAILURE() << "bound a port in use";
    } catch (const SocketError& e) {
        EXPECT_STREQ(e.what(), "Address already in use");
    }
}

TEST(Listener, StopEndsAPendingAccept) {
    TcpListener listener("127.0.0.1", 0);
    listener.Start();
    std::atomic<bool> failed{false};
    std::atomic<pid_t> tid{0};
    std::thread accepting([&] {
        tid = ::gettid();
        try {
            listener.AcceptClient();
        } catch (const SocketError&) {
            failed = true;
        }
    });
    // Stopped while the thread waits in accept, not before it gets there.
    while (tid == 0) std::this_thread::yield();
    EXPECT_TRUE(WaitBlockedIn(tid, SYS_accept4));
    listener.Stop();
    accepting.join();
    EXPECT_TRUE(failed);
    EXPECT_THROW(listener.AcceptClient(), SocketError);
}

}  // namespace
}  // namespace game::test
