// The server's life with the game scene: present only with sockets enabled, kept with its
// clients through a restart of "Main", shut down with every connection when another scene is
// loaded, and a game that goes on when the port is taken.
#include <string>

#include "game/settings/SettingsController.h"
#include "tests/game/socketserver/ServerTestSupport.h"

using namespace game;
using namespace game::test;

namespace {

const std::string kListening = "WebSocket server is listening for incoming connections.";

bool CanConnect(uint16_t port) {
    RawClient probe(port);
    return probe.Connected();
}

using Lifecycle = ServerScene;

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

TEST_F(Lifecycle, ARestartKeepsTheServerAndItsClientsAndTheReloadedCopyDestroysItself) {
    Begin("Main");
    uint16_t port = Port();
    SocketController* server = Server();
    auto a = Connect(port);
    auto b = Connect(port);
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

    // Both clients are still heard and still hear, and newcomers are still served.
    Server()->Broadcast("after the restart");
    EXPECT_EQ(a->ReceiveFrame().second, "after the restart");
    EXPECT_EQ(b->ReceiveFrame().second, "after the restart");
    a->Send(Text("from a"));
    ASSERT_TRUE(StepUntil([&] { return log_.Contains("Client sent a message: from a"); }));
    auto c = Connect(port);
    EXPECT_EQ(Server()->Connections.size(), 3u);

    // A second restart is no different.
    Go("Main");
    EXPECT_EQ(Server(), server);
    EXPECT_EQ(Server()->Connections.size(), 3u);
    EXPECT_FALSE(a->Ended());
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
    // Every client sees its TCP connection end, without a close frame.
    for (RawClient* client : {open1.get(), open2.get(), &silent, &halfway}) {
        EXPECT_TRUE(client->Receive(1, 2s).empty());
        EXPECT_TRUE(client->Ended());
    }
    // The tear-down ended the handshakes, not their time limit.
    EXPECT_EQ(log_.Count("Client did not complete its upgrade request within 5000 ms."), 0u);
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
    EXPECT_TRUE(client->WaitEnded(2s));
    Go("Main");
    EXPECT_EQ(Server(), nullptr);
    EXPECT_EQ(log_.Count(kListening), 1u);
}
