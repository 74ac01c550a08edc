// The executor between the play field and the server's clients: a real loopback client receives
// one update snapshot in 30 and every other event in the order raised, sends trees that drive
// the dropper, and stays connected through a restart, after which the new scene's controller
// counts afresh.
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/content/instructions/ExecutorFixture.h"
#include "tests/support/SocketTestSupport.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using game::test::ClientFrame;
using game::test::RawClient;

class Forwarding : public ExecutorTest {
protected:
    void SetUp() override {
        EnableSockets();
        LoadReady();
        // The listener binds on its own thread: wait in real time, not in simulated frames.
        ASSERT_TRUE(StepUntilReal([] { return game::SocketController::Instance()->IsListening(); }));
        client_ = std::make_unique<RawClient>(game::SocketController::Instance()->BoundPort());
        ASSERT_TRUE(client_->Connected());
        client_->Handshake();
        ASSERT_TRUE(StepUntilReal([] { return game::SocketController::Instance()->Connections.size() == 1; }));
    }

    // Steps frames, pausing between them so that the connection's thread gets its turn.
    template <class P>
    bool StepUntilReal(P done, std::chrono::milliseconds timeout = game::test::kPatience) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The op codes of every event frame the game sent so far. A marker text sent behind them
    // shows where they end, since a connection keeps the order of what it is sent.
    std::vector<int> Received() {
        const std::string marker = "end of batch " + std::to_string(++batches_);
        game::SocketController::Instance()->Broadcast(marker);
        std::vector<int> codes;
        for (;;) {
            auto [head, text] = client_->ReceiveFrame();
            if (head.size() < 2) {
                ADD_FAILURE() << "the stream ended before " << marker;
                return codes;
            }
            EXPECT_EQ(head[0], 0x81) << "a text frame";
            if (text == marker) return codes;
            auto json = nlohmann::ordered_json::parse(text);
            texts_.push_back(text);
            codes.push_back(json.back().get<int>());  // "OpCode" is the last member
        }
    }
    static int Updates(const std::vector<int>& codes) {
        return static_cast<int>(std::count(codes.begin(), codes.end(), 4));
    }

    std::unique_ptr<RawClient> client_;
    std::vector<std::string> texts_;
    int batches_ = 0;
};

TEST_F(Forwarding, OneUpdateInThirtyReachesTheClient) {
    Step(29 - updates_ % 30);
    ASSERT_EQ(updates_ % 30, 29);
    EXPECT_EQ(input_->UpdateCount, 29);
    Received();  // whatever came before
    texts_.clear();

    Step();  // the 30th, 60th ... update of the controller's life
    EXPECT_EQ(input_->UpdateCount, 0);
    EXPECT_EQ(Updates(Received()), 1);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].rfind(R"({"Preview":{"Id":")", 0), 0u) << texts_[0];
    EXPECT_NE(texts_[0].find(R"("Player":{"Location":0.0,"Orb":{)"), std::string::npos) << texts_[0];

    Step(29);
    EXPECT_EQ(input_->UpdateCount, 29);
    EXPECT_EQ(Updates(Received()), 0);
    Step();
    EXPECT_EQ(Updates(Received()), 1);
}

TEST_F(Forwarding, EventsReachTheClientInTheOrderRaised) {
    Received();
    // A merge, a new preview orb and an orb in the hand, raised in one frame.
    game::CombinationEvent merge;
    merge.Score = 3;
    game::PreviewEvent preview;
    game::AvailableEvent available;
    game::LooseEvent loss;
    loss.Score = 120;
    loss.Highscore = 300;
    input_->OnCombinationEvent(merge);
    input_->OnPreviewEvent(preview);
    input_->OnOrbEvent(available);
    input_->OnLooseEvent(loss);
    EXPECT_EQ(input_->Broadcasts.Count(), 4u);
    Step();
    EXPECT_EQ(input_->Broadcasts.Count(), 0u);
    std::vector<int> codes = Received();
    std::erase(codes, 4);
    EXPECT_EQ(codes, (std::vector{1, 2, 3, 5}));
    EXPECT_NE(std::find(texts_.begin(), texts_.end(), R"({"Score":120,"Highscore":300,"OpCode":5})"), texts_.end());
}

TEST_F(Forwarding, ClientTreesDriveTheDropperAndDropsReportTheNextOrb) {
    Received();
    client_->Send(ClientFrame(0x1, R"({"OpCode":1,"Arguments":[-1,1],"Children":[{"OpCode":2}]})"));
    ASSERT_TRUE(StepUntilReal([&] { return out_.dropSounds == 1; }));
    EXPECT_LE(player_->Position(), -1.0f);
    // The next orb arrives in the hand (3) after a new preview orb (2) was shown.
    ASSERT_TRUE(StepUntilReal([&] { return player_->FruitState == game::FruitState::Available; }));
    Step();
    std::vector<int> codes = Received();
    std::erase(codes, 4);
    EXPECT_EQ(codes, (std::vector{2, 3}));
}

TEST_F(Forwarding, RestartKeepsTheClientAndTheNewControllerCountsFromZero) {
    Step(10);
    game::InputController* before = input_;
    ASSERT_NE(input_->UpdateCount, 0);
    client_->Send(ClientFrame(0x1, R"({"OpCode":4})"));
    ASSERT_TRUE(StepUntilReal([&] {
        auto* scenes = game::SceneController::Instance();
        return input_ != before && !scenes->IsTransition();
    })) << "the scene was not reloaded";
    auto* server = game::SocketController::Instance();
    EXPECT_EQ(server->Connections.size(), 1u);
    EXPECT_EQ(server->CallbackCount(), 1u);  // the old controller's registration went with it
    EXPECT_TRUE(input_->ActiveInstructions.empty());
    EXPECT_LT(updates_, 30);
    EXPECT_EQ(input_->UpdateCount, updates_);

    // The same connection drives the new scene's dropper.
    ASSERT_TRUE(StepUntilReal([&] { return player_->FruitState == game::FruitState::Available; }));
    Received();
    client_->Send(ClientFrame(0x1, R"({"OpCode":1,"Arguments":[2,1]})"));
    ASSERT_TRUE(StepUntilReal([&] { return RunningMove() != nullptr; }));
    ASSERT_TRUE(StepUntilReal([&] { return RunningMove() == nullptr; }));
    EXPECT_GE(player_->Position(), 2.0f);
    Step(30);
    EXPECT_GE(Updates(Received()), 1);
    EXPECT_FALSE(client_->Ended());
}

}  // namespace
}  // namespace test
