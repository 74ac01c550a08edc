#pragma once
// The server in its real place: the game's registered scenes with the persistent controllers,
// the settings read from a config.json in a temporary data folder, and the engine stepped frame
// by frame on its simulated clock while real loopback clients talk to it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/scenes/SceneController.h"
#include "game/socket/SocketController.h"
#include "tests/game/socket/SocketTestSupport.h"

namespace game::test {

class ServerScene : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("orb-socketserver-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        WriteSocketSetting(true);
        engine::Platform::SetPersistentDataPath(dir_);
        content::RegisterScenes(engine_.scenes());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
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
    bool StepUntil(P done, std::chrono::milliseconds timeout = 5s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Waits, without stepping, until the listener or readers have queued `count` events.
    bool WaitQueued(size_t count, std::chrono::milliseconds timeout = 5s) {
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

    engine::LogCapture log_;
    engine::Engine engine_;

private:
    void FreePortForNewServer() {
        if (SocketController* s = Server(); s && s != seen_.Get()) {
            s->ListenPort = 0;
            seen_ = s;
        }
    }
    std::filesystem::path dir_;
    engine::Ref<SocketController> seen_;
};

// A text frame as a client sends it.
inline ByteArray Text(const std::string& text) { return ClientFrame(0x1, text); }

}  // namespace game::test
