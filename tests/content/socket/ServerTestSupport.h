#pragma once
// The server in its real place: the game's registered scenes with the persistent controllers and
// the physics world the program runs, the settings read from a config.json in a temporary data
// folder, and the engine stepped frame by frame on its simulated clock while real loopback
// clients talk to it. Besides "Menu" and "Main" there is "Server": the persistent controllers
// and the server alone, for what the server does on its own, without the play field sending
// events and the input controller taking instructions.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Platform.h"
#include "game/scenes/SceneController.h"
#include "game/socket/SocketController.h"
#include "tests/support/Guards.h"
#include "tests/support/SocketTestSupport.h"
#include "tests/support/TempFolder.h"

namespace game::test {

class ServerScene : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSocketSetting(true);
        engine::Platform::SetPersistentDataPath(dir_.Path());
        engine_.AddSystem(&physics_);
        content::RegisterScenes(engine_.scenes());
        engine_.scenes().Register("Server", [](engine::Scene& scene) {
            content::AddPersistentControllers(scene);
            scene.CreateObject("SocketController")->AddComponent<game::SocketController>();
        });
    }
    void WriteSocketSetting(bool enabled) {
        std::ofstream(dir_ / "config.json") << (enabled ? R"({"SocketEnabled": true})" : R"({"SocketEnabled": false})");
    }

    // The first scene of the run, as the program starts it.
    void Begin(const std::string& scene) {
        engine_.scenes().LoadScene(scene);
        FreePortForNewServer();
        Frame();
    }

    // One frame. A server that appeared in it binds any free port instead of the game's: it
    // starts (and binds) in the next frame.
    void Frame() {
        engine_.Step();
        FreePortForNewServer();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Steps frames until `done` holds, pausing a little between frames so that client threads
    // get their turn. False when it never held.
    template <class P>
    bool StepUntil(P done, std::chrono::milliseconds timeout = kPatience) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Waits, without stepping, until the listener or readers have queued `count` events.
    bool WaitQueued(size_t count, std::chrono::milliseconds timeout = kPatience) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Server()->QueuedEvents() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // A scene change through the scene controller, behind the overlay, until it has finished.
    // A request made while the overlay still fades is dropped, so the fade ends first; the
    // change is over once the new scene has arrived and the overlay has faded out again.
    void Go(const std::string& scene) {
        auto* sc = SceneController::Instance();
        ASSERT_TRUE(StepUntil([&] { return !sc->IsTransition(); })) << "the overlay never settled";
        int arrived = 0;
        sc->OnSceneChanged.Add(this, &arrived, [&](const std::string& name) { arrived += name == scene; });
        sc->LoadScene(scene);
        EXPECT_TRUE(sc->IsTransition()) << "the change to " << scene << " was dropped";
        bool done = StepUntil([&] { return arrived == 1 && !sc->IsTransition(); });
        sc->OnSceneChanged.Remove(this, &arrived);
        ASSERT_TRUE(done) << "the change to " << scene << " did not finish";
        ASSERT_EQ(sc->CurrentScene(), scene);
    }

    SocketController* Server() const { return SocketController::Instance(); }

    // The listening server's port, once it is bound.
    uint16_t Port() {
        EXPECT_TRUE(StepUntil([&] { return Server() && Server()->IsListening(); })) << "the server never listened";
        return Server() ? Server()->BoundPort() : 0;
    }

    // A client that completed its handshake and whose Open the server has processed.
    std::unique_ptr<RawClient> Connect(uint16_t port) {
        auto client = std::make_unique<RawClient>(port);
        EXPECT_TRUE(client->Connected());
        client->Handshake();
        size_t before = Server()->Connections.size();
        EXPECT_TRUE(StepUntil([&] { return Server()->Connections.size() > before; })) << "no Open processed";
        return client;
    }

    size_t ServerObjects() { return engine_.scenes().FindObjectsOfType<SocketController>(true).size(); }

    // The data folder, put back after the engine below has gone.
    ::test::Restore<std::filesystem::path> dataFolder_ = ::test::KeepDataFolder();
    ::test::TempFolder dir_;
    engine::LogCapture log_;
    engine::PhysicsWorld physics_;  // outlives the scenes' bodies
    engine::Engine engine_;

private:
    void FreePortForNewServer() {
        if (SocketController* s = Server(); s && s != seen_.Get()) {
            s->ListenPort = 0;
            seen_ = s;
        }
    }
    engine::Ref<SocketController> seen_;
};

// A text frame as a client sends it.
inline ByteArray Text(const std::string& text) { return ClientFrame(0x1, text); }

// The frames a client has received, read without blocking so that the test can go on stepping
// the game that sends them.
class Heard {
public:
    struct Frame {
        uint8_t head = 0;
        std::string payload;
    };
    explicit Heard(RawClient& client) : client_(client) {}

    // Reads what has arrived; true while the connection is open.
    bool Pump() {
        // Waits at most a millisecond when nothing has come (a shorter limit would not wait at
        // all, and not read either).
        ByteArray more = client_.Receive(1 << 20, 2ms);
        buffer_.insert(buffer_.end(), more.begin(), more.end());
        while (auto f = Take()) frames_.push_back(std::move(*f));
        return !client_.Ended();
    }
    std::vector<Frame>& All() { return frames_; }
    // The text frames whose payload contains `part`.
    size_t Count(const std::string& part) const {
        size_t n = 0;
        for (auto& f : frames_) n += f.head == 0x81 && f.payload.find(part) != std::string::npos;
        return n;
    }

private:
    std::optional<Frame> Take() {
        if (buffer_.size() < 2) return std::nullopt;
        size_t n = buffer_[1] & 0x7F, at = 2;
        if (n == 126 || n == 127) {
            size_t extra = n == 126 ? 2 : 8;
            if (buffer_.size() < 2 + extra) return std::nullopt;
            n = 0;
            for (size_t i = 0; i < extra; ++i) n = n << 8 | buffer_[2 + i];
            at += extra;
        }
        if (buffer_.size() < at + n) return std::nullopt;
        Frame f{buffer_[0],
                std::string(buffer_.begin() + static_cast<long>(at), buffer_.begin() + static_cast<long>(at + n))};
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(at + n));
        return f;
    }
    RawClient& client_;
    ByteArray buffer_;
    std::vector<Frame> frames_;
};

}  // namespace game::test
