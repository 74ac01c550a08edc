// The running server on real loopback sockets: what one broadcast of an update event costs the
// main thread with 1, 10 and 50 clients connected (each draining on its own thread), and how
// long a client's text frame takes to reach its callback on the main thread.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "game/settings/SettingsController.h"
#include "game/socket/EventJson.h"
#include "game/socket/SocketController.h"
#include "game/websocket/SocketProtocol.h"

namespace {

using namespace std::chrono_literals;

const std::string kRequest =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A play field in full swing: 60 orbs in play, one in the preview and one in the hand.
game::UpdateEvent FullField() {
    auto orb = [](int i, game::OrbState state) {
        auto o = std::make_shared<game::Orb>();
        o->Id.bytes[15] = static_cast<uint8_t>(i);
        o->Index = static_cast<uint8_t>(i % 11);
        o->State = state;
        o->Location = {-3.0f + 0.1f * static_cast<float>(i), 4.0f - 0.13f * static_cast<float>(i)};
        o->Velocity = {0.01f * static_cast<float>(i % 7), -0.37f};
        o->Radius = 0.25f + 0.1f * static_cast<float>(o->Index);
        return o;
    };
    game::UpdateEvent e;
    e.Preview = orb(100, game::OrbState::Preview);
    e.Player = game::Dropper{1.2345f, orb(101, game::OrbState::Inactive)};
    for (int i = 0; i < 60; ++i) e.Orbs.push_back(orb(i, game::OrbState::Active));
    e.Score = 12345;
    e.Charge = 0.37f;
    return e;
}

// A WebSocket client on a raw socket: upgraded at construction.
class Client {
public:
    explicit Client(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // As bots' WebSocket libraries do: each frame goes out at once.
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
        Send(kRequest.data(), kRequest.size());
        std::string reply;
        char c;
        while (!reply.ends_with("\r\n\r\n") && ::recv(fd_, &c, 1, 0) == 1) reply.push_back(c);
        if (!reply.starts_with("HTTP/1.1 101")) throw std::runtime_error("not upgraded");
    }
    ~Client() {
        if (drainer_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);
            drainer_.join();
        }
        ::close(fd_);
    }
    void Send(const void* data, size_t size) const {
        auto* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
            if (n <= 0) return;
            p += n, size -= static_cast<size_t>(n);
        }
    }
    // Reads and throws away everything the server sends, on a thread of its own.
    void Drain() {
        drainer_ = std::thread([this] {
            char buffer[1 << 16];
            ssize_t n;
            while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) received += static_cast<size_t>(n);
        });
    }
    std::atomic<size_t> received{0};

private:
    int fd_;
    std::thread drainer_;
};

// The server in a small scene of its own, with the settings it needs, listening on a free port.
class Server {
public:
    Server() {
        folder_ = std::filesystem::temp_directory_path() / ("orbmerge-bench-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "config.json") << R"({"SocketEnabled": true})";
        engine::Platform::SetPersistentDataPath(folder_);
        engine_.scenes().Register("Bench", [](engine::Scene& s) {
            s.CreateObject("SettingsController")->AddComponent<game::SettingsController>();
            s.CreateObject("SocketController")->AddComponent<game::SocketController>();
        });
        engine_.scenes().LoadScene("Bench");
        controller_ = game::SocketController::Instance();
        if (!controller_) throw std::runtime_error("no server");
        controller_->ListenPort = 0;
        engine_.Step();
        while (!controller_->IsListening()) std::this_thread::sleep_for(1ms);
    }
    ~Server() {
        clients_.clear();
        std::filesystem::remove_all(folder_);
    }
    game::SocketController& operator*() const { return *controller_; }
    game::SocketController* operator->() const { return controller_; }

    // Connects `count` clients and waits until the server lists them all.
    std::vector<std::unique_ptr<Client>>& Connect(size_t count) {
        for (size_t i = 0; i < count; ++i) clients_.push_back(std::make_unique<Client>(controller_->BoundPort()));
        while (controller_->Connections.size() < clients_.size()) {
            controller_->Update();
            std::this_thread::sleep_for(100us);
        }
        return clients_;
    }

private:
    std::filesystem::path folder_;
    engine::Engine engine_;
    game::SocketController* controller_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;
};

void BM_BroadcastUpdateEvent(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    Server server;
    // Broadcasts back to back outrun the readers on a small machine, as only a fast game's do;
    // such a game waits, in its frame's server step, for a client that falls behind instead of
    // dropping it. So each broadcast here comes with a frame's server step, as in the game.
    server->WaitsForClients = true;
    auto& clients = server.Connect(count);
    for (auto& c : clients) c->Drain();
    const game::UpdateEvent event = FullField();
    const std::string text = game::SerializeEvent(event);
    const size_t frameBytes =
        game::SocketProtocol::AsByteArray(
            game::SocketDataFrame(game::SocketOpCode::Text, game::ByteArray(text.begin(), text.end())))
            .size();
    for (auto _ : state) {
        server->Broadcast(event);
        server->Update();
    }
    if (server->Connections.size() != count || server->QueuedEvents() != 0)
        state.SkipWithError("a client was dropped during the run");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * frameBytes));
    state.counters["clients"] = static_cast<double>(count);
    state.counters["frame_bytes"] = static_cast<double>(frameBytes);
}
BENCHMARK(BM_BroadcastUpdateEvent)->Arg(1)->Arg(10)->Arg(50)->UseRealTime();

// The same broadcast with the text already made: the writes alone.
void BM_BroadcastText(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    Server server;
    server->WaitsForClients = true;
    auto& clients = server.Connect(count);
    for (auto& c : clients) c->Drain();
    const std::string text = game::SerializeEvent(FullField());
    for (auto _ : state) {
        server->Broadcast(text);
        server->Update();
    }
    if (server->Connections.size() != count) state.SkipWithError("a client was dropped during the run");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_BroadcastText)->Arg(1)->Arg(10)->Arg(50)->UseRealTime();

// From the start of a frame's broadcasts (an update event, then a preview event right behind
// it, as when a merge and a snapshot fall in one frame) to the client holding both.
void BM_BroadcastToArrival(benchmark::State& state) {
    Server server;
    auto& clients = server.Connect(1);
    clients.front()->Drain();
    const std::string update = game::SerializeEvent(FullField());
    game::PreviewEvent preview;
    preview.Orb = FullField().Preview;
    const std::string small = game::SerializeEvent(preview);
    const size_t both = update.size() + 4 + small.size() + 2;
    for (auto _ : state) {
        std::this_thread::sleep_for(2ms);
        const size_t before = clients.front()->received.load();
        const auto start = std::chrono::steady_clock::now();
        server->Broadcast(update);
        server->Broadcast(small);
        while (clients.front()->received.load() < before + both) std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_BroadcastToArrival)->UseManualTime();

struct Receiver {
    std::atomic<int64_t> calls{0};
    void Take(game::Instruction) { ++calls; }
};

// From the client's send to the callback's return on the main thread, which polls the server's
// per-frame step as fast as it can. `spaced` leaves the reader its 1 ms pause between messages,
// as a bot that sends one instruction at a time does; back to back, each message also waits for
// the pause after the one before.
void MessageToCallback(benchmark::State& state, bool spaced) {
    Server server;
    Client& client = *server.Connect(1).front();
    Receiver receiver;
    server->On(&receiver, &Receiver::Take);
    const std::string text =
        R"({"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":3,"Delay":0.8},{"OpCode":2,"Delay":0.8}]})";
    std::vector<uint8_t> frame;
    frame.push_back(0x81);
    frame.push_back(static_cast<uint8_t>(0x80 | text.size()));
    const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    frame.insert(frame.end(), key, key + 4);
    for (size_t i = 0; i < text.size(); ++i) frame.push_back(static_cast<uint8_t>(text[i]) ^ key[i % 4]);

    for (auto _ : state) {
        if (spaced) std::this_thread::sleep_for(2ms);
        const auto start = std::chrono::steady_clock::now();
        const int64_t before = receiver.calls.load();
        client.Send(frame.data(), frame.size());
        // Yielding between polls: a main thread that takes the queue's lock without pause would
        // starve the reader thread that wants to put the message in (the game polls once a frame).
        while (receiver.calls.load() == before) {
            server->Update();
            std::this_thread::yield();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (receiver.calls.load() != static_cast<int64_t>(state.iterations())) state.SkipWithError("a message was lost");
}
void BM_MessageToCallback(benchmark::State& state) { MessageToCallback(state, true); }
void BM_MessageToCallbackBackToBack(benchmark::State& state) { MessageToCallback(state, false); }
BENCHMARK(BM_MessageToCallback)->UseManualTime();
BENCHMARK(BM_MessageToCallbackBackToBack)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
