// A connection's threads end on their own unless its owner waits for them (the server's tear-down
// does; a connection made without a server is waited for by nobody): a reader that sees its
// stream end forgets its client in the shared capped log and posts its Close, while the program
// may already be exiting, after main, its statics being destroyed. The log must still be there.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/Immortal.h"
#include "game/websocket/CappedLog.h"
#include "tests/support/SocketTestSupport.h"

namespace game::test {
namespace {

// What the exit handler needs; never destroyed, since the statics made after the handler was
// registered are gone by the time it runs.
struct Served {
    TcpListener listener{"127.0.0.1", 0};
    std::shared_ptr<SocketEventQueue> queue = std::make_shared<SocketEventQueue>();
    std::unique_ptr<RawClient> client;
    std::shared_ptr<SocketConnection> connection;
};

Served& TheServed() {
    static engine::Immortal<Served> served;
    return served.get();
}

// Serves one client that sends more unhandled frames than the log takes in a second, then ends
// the process the ordinary way; its client goes only once the statics are being destroyed, and
// the handler waits for the reader to have forgotten it (its Close comes after). Never returns.
[[noreturn]] void ExitWhileAReaderEnds() {
    // Registered before anything uses the capped log, so it runs after the log's static
    // destructor, had it one.
    std::atexit([] {
        Served& s = TheServed();
        s.client->Shutdown();
        for (bool closed = false; !closed;) {
            auto e = s.queue->WaitDequeue(kPatience);
            if (!e) {
                std::fputs("the reader did not end\n", stderr);
                std::_Exit(1);
            }
            closed = e->Type == SocketEventType::Close;
        }
        // With the events gone, the last reference but its threads': whoever drops the last
        // joins them.
        s.connection.reset();
    });
    engine::Log::UseStandardError(true);
    Served& s = TheServed();
    s.listener.Start();
    s.client = std::make_unique<RawClient>(s.listener.Port());
    if (!s.listener.WaitForClient(kPatience)) std::_Exit(2);
    s.connection = std::make_shared<SocketConnection>(s.listener.AcceptClient(), s.queue);
    s.connection->Start();
    s.client->Send(kRequest);
    if (s.client->ReceiveText(kReply.size()) != kReply) std::_Exit(3);
    // One line beyond a second's, counted against this client until it is forgotten.
    for (int i = 0; i <= CappedLog::LinesPerSecond; ++i) s.client->Send(ClientFrame(2, "bin"));
    // A text behind them shows they were all read.
    s.client->Send(ClientFrame(1, "after"));
    for (bool read = false; !read;) {
        auto e = s.queue->WaitDequeue(kPatience);
        if (!e) std::_Exit(4);
        read = e->Type == SocketEventType::Message;
    }
    // No event left on this stack, since exit does not unwind it.
    std::exit(0);
}

TEST(ConnectionAtExitDeathTest, AReaderThatEndsWhileTheProgramExitsForgetsItsClient) {
    // A fresh process runs the case, so that the log is first used there, after the handler.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileAReaderEnds(), ::testing::ExitedWithCode(0),
                "1 more lines like \"Received unhandled Opcode: \\{0\\}\" within a second");
}

}  // namespace
}  // namespace game::test
