// The bot environment on the live play scene: a lock-step game stands still until a client
// comes, runs each received text as one batch to the next decision point (or the loss, or the
// step limit) and closes every batch with its only update; a run that asked for the server on
// its command line sends a client the current state when it connects.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/RunOptions.h"
#include "game/instructions/InputController.h"
#include "game/playfield/FruitCollision.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/socket/LockstepController.h"
#include "tests/content/socket/ServerTestSupport.h"

using namespace game;
using namespace game::test;
using Json = nlohmann::json;

namespace {

class BotEnvironment : public ServerScene {
protected:
    void Start(content::RunOptions options) {
        options.Port = 0;
        content::RegisterScenes(engine_.scenes(), options);
        Begin("Main");
        port_ = Port();
    }
    int64_t Steps() const { return engine_.fixedStepCount(); }
    LockstepController* Lockstep() { return engine_.scenes().FindObjectOfType<LockstepController>(); }
    template <class T>
    T* Find() {
        return engine_.scenes().FindObjectOfType<T>();
    }

    // Sends texts and waits until the server has them.
    void Send(RawClient& client, const std::vector<std::string>& texts) {
        for (const std::string& text : texts) client.Send(Text(text));
        EXPECT_TRUE(WaitQueued(texts.size())) << "the server never received them";
    }
    // Steps until the batch of the next text (or of the arrival) has ended and its events have
    // gone out; then the client's events up to and including the update that closes it.
    std::vector<Json> Batch(RawClient& client) {
        Frame();  // the server takes the text (a batch that is at its end already ends here)
        // Nothing to wait for from outside: a batch takes at most its step limit of frames.
        for (int i = 0; i < 4 * LockstepController::MaxBatchSteps && Lockstep()->running(); ++i) Frame();
        EXPECT_FALSE(Lockstep()->running()) << "the batch never ended";
        Frames(2);  // the frame after the batch sends its last events
        std::vector<Json> events;
        for (;;) {
            auto [head, text] = client.ReceiveFrame();
            if (head.size() < 2) {
                ADD_FAILURE() << "the batch's update never came";
                return events;
            }
            events.push_back(Json::parse(text));
            if (events.back()["OpCode"] == 4) return events;
        }
    }
    static std::vector<int> Codes(const std::vector<Json>& events) {
        std::vector<int> codes;
        for (const Json& e : events) codes.push_back(e["OpCode"].get<int>());
        return codes;
    }
    static size_t Count(const std::vector<Json>& events, int code) {
        size_t n = 0;
        for (const Json& e : events) n += e["OpCode"] == code;
        return n;
    }
    // The first client, with the game run to its first decision point.
    std::unique_ptr<RawClient> Join() {
        auto client = Connect(port_);
        auto first = Batch(*client);
        EXPECT_EQ(Count(first, 4), 1u);
        return client;
    }

    uint16_t port_ = 0;
};

content::RunOptions LockstepRun() {
    content::RunOptions options;
    options.Lockstep = true;
    return options;
}

}  // namespace

TEST_F(BotEnvironment, GameTimeStandsUntilTheFirstClientWhoGetsTheGameRunToItsFirstDecision) {
    Start(LockstepRun());
    Frames(60);
    EXPECT_EQ(Steps(), 0) << "no client, no game time";

    auto client = Connect(port_);
    auto events = Batch(*client);
    EXPECT_EQ(Codes(events), (std::vector<int>{2, 3, 4})) << "a preview, the orb in the hand, the state";
    const Json& state = events.back();
    ASSERT_FALSE(state["Player"]["Orb"].is_null());
    EXPECT_EQ(state["Player"]["Orb"]["State"], 2) << "the batch ends with an orb in the hand";
    EXPECT_TRUE(Find<InputController>()->AtDecisionPoint());

    const int64_t waiting = Steps();
    EXPECT_GT(waiting, 0);
    Frames(120);
    EXPECT_EQ(Steps(), waiting) << "the game waits for the client's message";
}

TEST_F(BotEnvironment, EachTextIsOneBatchThatEndsWithItsOnlyUpdate) {
    Start(LockstepRun());
    auto client = Join();

    struct Case {
        const char* what;
        std::string text;
        bool advances;
    };
    const Case cases[] = {
        {"a drop waits for the next orb in the hand", R"({"OpCode":2})", true},
        {"a move and a drop", R"({"OpCode":1,"Arguments":[-2,1],"Children":[{"OpCode":2}]})", true},
        {"a text the game cannot read ends at once", "not an instruction", false},
        {"a drop with nothing in the hand yet is at the decision point already", R"({"OpCode":3})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = Steps();
        Send(*client, {c.text});
        Frame();
        if (!c.advances) {
            // Begun and ended in the frame that took the text: its update has yet to go out, so
            // the game may not sleep until the client speaks again (the client waits for it).
            EXPECT_FALSE(Lockstep()->running());
            EXPECT_FALSE(Lockstep()->Idle());
        }
        auto events = Batch(*client);
        EXPECT_TRUE(Lockstep()->Idle());
        EXPECT_EQ(Count(events, 4), 1u) << "one update, the batch's last event";
        EXPECT_EQ(events.back()["Player"]["Orb"]["State"], 2);
        EXPECT_EQ(Steps() > before, c.advances) << before << " -> " << Steps();
        // Between batches, nothing moves.
        const int64_t after = Steps();
        Frames(30);
        EXPECT_EQ(Steps(), after);
    }
}

TEST_F(BotEnvironment, TextsSentTogetherAreTakenOneBatchAtATime) {
    Start(LockstepRun());
    auto client = Join();
    Send(*client, {R"({"OpCode":2})", R"({"OpCode":2})"});
    auto first = Batch(*client);
    EXPECT_EQ(Codes(first).back(), 4);
    EXPECT_EQ(Count(first, 3), 1u) << "the second drop waits for the first batch's end";
    auto second = Batch(*client);
    EXPECT_EQ(Count(second, 3), 1u);
    EXPECT_NE(first.back()["Player"]["Orb"]["Id"], second.back()["Player"]["Orb"]["Id"])
        << "each drop released an orb of its own";
}

TEST_F(BotEnvironment, AMoveThatNeverArrivesEndsTheBatchAtTheStepLimit) {
    Start(LockstepRun());
    auto client = Join();
    const int64_t before = Steps();
    Send(*client, {R"({"OpCode":1,"Arguments":[5,1]})"});
    auto events = Batch(*client);
    EXPECT_EQ(Steps() - before, LockstepController::MaxBatchSteps);
    EXPECT_EQ(Codes(events).back(), 4);
    EXPECT_GT(events.back()["Player"]["Location"].get<double>(), 2.9) << "the dropper stands at the edge";
}

TEST_F(BotEnvironment, ALossEndsTheBatchWithTheUpdateAfterTheLossEvent) {
    Start(LockstepRun());
    auto client = Join();
    Send(*client, {R"({"OpCode":1,"Arguments":[5,0.1]})"});  // a long batch
    Frames(5);
    ASSERT_TRUE(Lockstep()->running());
    Find<PlayArea>()->Loose();
    auto events = Batch(*client);
    auto codes = Codes(events);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ((std::vector<int>(codes.end() - 2, codes.end())), (std::vector<int>{5, 4}));
    EXPECT_LT(Steps(), 3000 + 200) << "the loss, not the step limit, ended it";

    // After the loss, a text ends at once; a restart runs to the new game's first decision.
    Send(*client, {R"({"OpCode":2})"});
    EXPECT_EQ(Codes(Batch(*client)), (std::vector<int>{4}));
    Send(*client, {R"({"OpCode":4})"});
    auto restarted = Batch(*client);
    EXPECT_EQ(restarted.back()["Score"], 0);
    EXPECT_EQ(restarted.back()["Player"]["Orb"]["State"], 2);
    EXPECT_FALSE(Find<InputController>()->IsLost()) << "the new game's controller";
}

TEST_F(BotEnvironment, AClientThatComesLateGetsTheCurrentStateAtOnce) {
    Start({});  // --port alone: the game runs in real time
    auto* player = Find<PlayerController>();
    ASSERT_TRUE(StepUntil([&] { return player->FruitState == FruitState::Available; }));
    auto client = Connect(port_);
    auto [head, text] = client->ReceiveFrame();
    ASSERT_GE(head.size(), 2u);
    Json state = Json::parse(text);
    EXPECT_EQ(state["OpCode"], 4);
    ASSERT_FALSE(state["Player"]["Orb"].is_null());
    EXPECT_EQ(state["Player"]["Orb"]["Id"], player->Fruit->Details->Id.ToString()) << "the orb in the hand";
}

// A flooder's texts wait while a batch runs, and stay in the queue: a client that waited for its
// answer and sends meanwhile is served next, as its turn says, not after the text held back.
TEST_F(BotEnvironment, AClientThatWaitedForItsAnswerGoesBeforeTheTextsAFloodHasQueued) {
    Start(LockstepRun());
    auto good = Join();
    auto flooder = Connect(port_);
    std::vector<std::string> taken;
    Server()->OnMessageEvent.Add(this, this, [&](const SocketMessage& m) { taken.push_back(m.Data); });
    // Texts the game cannot read: each is a batch that ends in the frame that takes it.
    Send(*flooder, {"flood 1", "flood 2", "flood 3"});
    Frame();
    ASSERT_EQ(taken, std::vector<std::string>{"flood 1"});
    good->Send(Text("good"));
    ASSERT_TRUE(WaitQueued(3)) << "the flood's two and the good one are not all waiting in the queue";
    Frames(6);
    EXPECT_EQ(taken, (std::vector<std::string>{"flood 1", "good", "flood 2", "flood 3"}));
}
