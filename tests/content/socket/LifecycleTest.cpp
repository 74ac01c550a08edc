// The server's life with the game scene: present only with sockets enabled, kept with its
// clients through a restart of "Main", shut down with every connection when another scene is
// loaded, and a game that goes on when the port is taken.
#include <algorithm>
#include <string>
#include <utility>

#include "game/settings/SettingsController.h"
#include "tests/content/socket/ServerTestSupport.h"

using namespace game;
using namespace game::test;

namespace {

const std::string kListening = "WebSocket server is listening for incoming connections.";

bool CanConnect(uint16_t port) {
    RawClient probe(port);
    return probe.Connected();
}

using Lifecycle = ServerScene;

// How many of the events a client heard have this op code.
size_t Op(const Heard& frames, int opcode) { return frames.Count("\"OpCode\":" + std::to_string(opcode) + "}"); }

}  // namespace

TEST_F(Lifecycle, WithSocketsOffTheSceneHasNoServer) {
    WriteSocketSetting(false);
    Begin("Main");
    Frames(5);
    EXPECT_EQ(Server(), nullptr);
    EXPECT_EQ(ServerObjects(), 0u);
    EXPECT_FALSE(log_.Contains(kListening));
}

TEST_F(Lifecycle, WithSocketsOnOneServerListensOnTheLoopbackInterface) {
    Begin("Main");
    uint16_t port = Port();
    ASSERT_NE(port, 0u);
    EXPECT_EQ(log_.Count(kListening), 1u);
    EXPECT_EQ(ServerObjects(), 1u);
    EXPECT_STREQ(SocketController::Address, "127.0.0.1");
    EXPECT_EQ(SocketController::Port, 3141);
    EXPECT_TRUE(CanConnect(port));
}

TEST_F(Lifecycle, ABusyPortIsLoggedAndTheGameGoesOnWithoutListening) {
    TcpListener squatter("127.0.0.1", 0);
    squatter.Start();
    engine_.scenes().LoadScene("Main");
    ASSERT_NE(Server(), nullptr);
    Server()->ListenPort = squatter.Port();
    ASSERT_TRUE(StepUntil([&] { return log_.Contains("SocketException Address already in use"); }));
    Frames(10);
    ASSERT_NE(Server(), nullptr);
    EXPECT_FALSE(Server()->IsListening());
    EXPECT_FALSE(log_.Contains(kListening));
    Server()->Broadcast("to nobody");
    EXPECT_TRUE(Server()->Connections.empty());
    EXPECT_EQ(log_.Count("SocketException Address already in use"), 1u);
}

TEST_F(Lifecycle, ThePlayFieldsEventsReachEveryClientAndTheirInstructionsAreExecuted) {
    Begin("Main");
    uint16_t port = Port();
    auto a = Connect(port);
    auto b = Connect(port);
    Heard fa(*a), fb(*b);
    // The input controller is the one registered callback and the one broadcaster.
    EXPECT_EQ(Server()->CallbackCount(), 1u);
    ASSERT_TRUE(StepUntil([&] { return fa.Pump() && fb.Pump() && Op(fa, 4) >= 2 && Op(fb, 4) >= 2; }));
    // Both hear the same events in the same order.
    size_t n = std::min(fa.All().size(), fb.All().size());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(fa.All()[i].payload, fb.All()[i].payload) << i;

    // A drop from either client empties the hand, and the next orb to arrive there is
    // announced to both.
    for (RawClient* client : {a.get(), b.get()}) {
        size_t before = Op(fa, 3);
        client->Send(Text(R"({"OpCode":2})"));
        ASSERT_TRUE(StepUntil([&] { return fa.Pump() && fb.Pump() && Op(fa, 3) > before && Op(fb, 3) > before; }));
    }
}

TEST_F(Lifecycle, ARestartKeepsTheServerAndItsClientsAndTheReloadedCopyDestroysItself) {
    Begin("Main");
    uint16_t port = Port();
    SocketController* server = Server();
    auto a = Connect(port);
    auto b = Connect(port);
    Heard fa(*a), fb(*b);
    // The setting is read only when a server is created: switching it off keeps this one.
    SettingsController::Instance()->Settings().SocketEnabled().SetValue(false);

    Go("Main");
    EXPECT_FALSE(SceneController::Instance()->IsDifferentScene);
    EXPECT_EQ(Server(), server);
    EXPECT_EQ(ServerObjects(), 1u);
    EXPECT_EQ(SceneController::Instance()->SceneSingletons.size(), 1u);
    EXPECT_EQ(log_.Count(kListening), 1u);
    EXPECT_EQ(log_.Count("Client closed a connection"), 0u);
    EXPECT_TRUE(Server()->IsListening());
    ASSERT_EQ(Server()->Connections.size(), 2u);
    // The reloaded input controller registered in place of the one that went with the old scene.
    EXPECT_EQ(Server()->CallbackCount(), 1u);

    // Both clients still hear the new game and are still heard by it, and newcomers are served.
    size_t updates = Op(fb, 4);
    ASSERT_TRUE(StepUntil([&] { return fa.Pump() && fb.Pump() && Op(fb, 4) > updates; }));
    size_t arrivals = Op(fb, 3);
    a->Send(Text(R"({"OpCode":2})"));
    ASSERT_TRUE(StepUntil([&] { return fa.Pump() && fb.Pump() && Op(fb, 3) > arrivals; }));
    auto c = Connect(port);
    EXPECT_EQ(Server()->Connections.size(), 3u);

    // A second restart is no different.
    Go("Main");
    EXPECT_EQ(Server(), server);
    EXPECT_EQ(Server()->Connections.size(), 3u);
    EXPECT_TRUE(fa.Pump());
}

TEST_F(Lifecycle, AnotherSceneShutsTheServerDownAndClosesEveryConnection) {
    Begin("Main");
    uint16_t port = Port();
    auto open1 = Connect(port);
    auto open2 = Connect(port);
    // One client has connected and said nothing yet: it is still in its handshake.
    RawClient silent(port);
    ASSERT_TRUE(silent.Connected());
    // Another has sent half a request.
    RawClient halfway(port);
    halfway.Send(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));

    Go("Menu");
    EXPECT_EQ(Server(), nullptr);
    EXPECT_EQ(ServerObjects(), 0u);
    EXPECT_TRUE(SceneController::Instance()->SceneSingletons.empty());
    EXPECT_TRUE(log_.Contains("SocketException The listener was stopped"));
    EXPECT_FALSE(CanConnect(port));
    // Every client sees its TCP connection end, without a close frame; the open ones may have
    // heard some events before.
    for (RawClient* client : {open1.get(), open2.get()}) {
        Heard frames(*client);
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (frames.Pump() && std::chrono::steady_clock::now() < deadline) {
        }
        EXPECT_TRUE(client->Ended());
        for (auto& f : frames.All()) EXPECT_EQ(f.head, 0x81);
    }
    for (RawClient* client : {&silent, &halfway}) {
        EXPECT_TRUE(client->Receive(1).empty());
        EXPECT_TRUE(client->Ended());
    }
    // The tear-down ended the handshakes, not their time limit.
    EXPECT_EQ(log_.Count("Client did not complete its upgrade request within 5000 ms."), 0u);
}

// The frames sent last go out before the connections close: here the writer lingers after the
// first frame far longer than the shutdown takes, so only the shutdown's wait sends the rest.
TEST_F(Lifecycle, WhatWasSentLastReachesTheClientsBeforeTheServerShutsDown) {
    engine_.scenes().LoadScene("Main");
    Server()->ListenPort = 0;
    Server()->ConnectionLimits.Linger = 30s;
    Frame();
    auto client = Connect(Port());
    Server()->Broadcast(std::string("first words"));
    Heard frames(*client);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (frames.Count("first words") == 0 && frames.Pump() && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_EQ(frames.Count("first words"), 1u);
    Server()->Broadcast(std::string("last words"));
    Go("Menu");
    deadline = std::chrono::steady_clock::now() + kPatience;
    while (frames.Pump() && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_TRUE(client->Ended());
    // Behind it, the play field's own events of the frames before the change.
    EXPECT_EQ(frames.Count("last words"), 1u);
}

TEST_F(Lifecycle, EnteringMainAgainStartsAFreshServerWhenSocketsAreOn) {
    Begin("Main");
    Port();
    Go("Menu");
    ASSERT_EQ(Server(), nullptr);
    Go("Main");
    uint16_t second = Port();
    ASSERT_NE(second, 0u);
    EXPECT_EQ(log_.Count(kListening), 2u);
    auto client = Connect(second);
    EXPECT_EQ(Server()->Connections.size(), 1u);
}

TEST_F(Lifecycle, TheSettingDecidesWhenTheSceneIsCreated) {
    // Sockets off at the start: no server, not even after a restart while still off.
    WriteSocketSetting(false);
    Begin("Main");
    Go("Main");
    EXPECT_EQ(Server(), nullptr);
    // Switched on (unsaved, as the settings window does before it applies): the next restart
    // brings a server, and leaving for the title with it switched off again ends that one.
    SettingsController::Instance()->Settings().SocketEnabled().SetValue(true);
    Go("Main");
    ASSERT_NE(Server(), nullptr);
    uint16_t port = Port();
    auto client = Connect(port);
    SettingsController::Instance()->Settings().SocketEnabled().SetValue(false);
    Go("Menu");
    EXPECT_EQ(Server(), nullptr);
    EXPECT_TRUE(client->WaitEnded());
    Go("Main");
    EXPECT_EQ(Server(), nullptr);
    EXPECT_EQ(log_.Count(kListening), 1u);
}
