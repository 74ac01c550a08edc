// A real WebSocket client, Debian's python3-websockets, against a SocketConnection.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "tests/support/SocketTestSupport.h"

namespace game::test {
namespace {

// Runs a stock WebSocket client as a separate Python process and checks both ends of one
// conversation. RunClient writes the script to a temporary file and starts it on another thread,
// while Converse plays the server on the test's thread. The two meet only over the socket and, at
// the end, through the future that carries the script's output. A test therefore starts the client
// first, then accepts it, and compares the printed lines last.
const char* kScript = R"PY(
import asyncio, sys, websockets

async def main(port, origin):
    extra = {"origin": origin} if origin != "-" else {}
    try:
        ws = await websockets.connect(f"ws://127.0.0.1:{port}/any/path", open_timeout=60, close_timeout=60, **extra)
    except Exception as e:
        print("refused", flush=True)
        return
    print("open", ws.response_headers.get("Sec-WebSocket-Extensions"), flush=True)
    await ws.send('{"OpCode":2}')
    pong = await ws.ping(b"\x01\x02\x03\x04")
    await asyncio.wait_for(pong, 60)
    print("pong", flush=True)
    print("recv", await asyncio.wait_for(ws.recv(), 60), flush=True)
    big = await asyncio.wait_for(ws.recv(), 60)
    print("big", len(big), big == "y" * 100000, flush=True)
    await ws.send("x" * 70000)
    await ws.close()
    print("closed", ws.close_code, flush=True)

asyncio.run(main(int(sys.argv[1]), sys.argv[2]))
)PY";

// Runs the client script in the background; the future holds everything it printed.
std::future<std::string> RunClient(uint16_t port, const std::string& origin) {
    // The name is the same for every call in this process, so one run must have finished, and
    // removed its file, before the next begins.
    auto script = std::filesystem::temp_directory_path() / ("orbmerge-ws-client-" + std::to_string(::getpid()) + ".py");
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before Python opens it.
    std::ofstream(script) << kScript;
    std::string command = "/usr/bin/python3 " + script.string() + " " + std::to_string(port) + " '" + origin + "' 2>&1";
    // With the default policy the call might be deferred until get(), and the test would wait for
    // a client that was never started.
    return std::async(std::launch::async, [command, script] {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
            pclose(pipe);
        }
        std::filesystem::remove(script);
        return out;
    });
}

class PythonClient : public SocketFixture {
protected:
    // The game's side of the script's conversation; returns what the script printed.
    std::string Converse(std::future<std::string>& output, const std::string& greeting) {
        auto connection = Accept();
        ExpectEvent(SocketEventType::Open, connection);
        ExpectEvent(SocketEventType::Message, connection, R"({"OpCode":2})");
        connection->SendMessage(greeting);
        // Like the 70000 bytes coming back, this is above 65535, so the frame needs the 64-bit
        // length field.
        connection->SendMessage(std::string(100000, 'y'));
        ExpectEvent(SocketEventType::Message, connection, std::string(70000, 'x'));
        ExpectEvent(SocketEventType::Close, connection);
        return output.get();
    }
};

TEST_F(PythonClient, TalksToTheGame) {
    auto output = RunClient(Port(), "-");
    // No extension is agreed, and the server closes without a close frame (code 1006).
    EXPECT_EQ(Converse(output, "hello from the game"),
              "open None\npong\nrecv hello from the game\nbig 100000 True\nclosed 1006\n");
}

TEST_F(PythonClient, AnOriginOnThisDeviceIsUpgradedAnyOtherIsNot) {
    {
        engine::LogCapture log;
        auto output = RunClient(Port(), "http://evil.example");
        Accept();
        // Waiting for the output also waits for the script file's removal, so the second client
        // below can write the same path.
        EXPECT_EQ(output.get(), "refused\n");
        EXPECT_TRUE(log.Contains("Request comes from an origin that is not on this device: http://evil.example"));
    }
    auto output = RunClient(Port(), "http://localhost:5173");
    EXPECT_EQ(Converse(output, "a"), "open None\npong\nrecv a\nbig 100000 True\nclosed 1006\n");
}

}  // namespace
}  // namespace game::test
