// Instruction trees, read from a client's JSON, executed on the real dropper in a live scene:
// replacing, progress from every physics step, children by delay and at completion, moves that
// never arrive, and the unchecked values a client may send.
#include <cmath>

#include "game/playfield/FruitCollision.h"
#include "tests/content/instructions/ExecutorFixture.h"

namespace test {
namespace {

using game::FruitState;
using game::InstructionState;

// The index of the first record that satisfies `p`, or -1.
template <class P>
int FirstRecord(const std::vector<StepRecord>& records, P p) {
    for (size_t i = 0; i < records.size(); ++i)
        if (p(records[i])) return static_cast<int>(i);
    return -1;
}

class Executor : public ExecutorTest {};

TEST_F(Executor, NewTreeCancelsTheRunningMoveBeforeItsRootStarts) {
    LoadReady();
    Send(R"({"OpCode":1,"Arguments":[2,0.5]})");
    Step(5);
    auto move = RunningMove();
    ASSERT_TRUE(move);
    EXPECT_FLOAT_EQ(player_->VelocityFactor, 0.5f);

    // The new root is a move the other way: the old one stops the dropper, the new one drives it.
    Send(R"({"OpCode":1,"Arguments":[-2,1]})");
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    EXPECT_FLOAT_EQ(player_->VelocityFactor, -1.0f);
    EXPECT_EQ(States(), (std::vector{InstructionState::Cancelled, InstructionState::Active}));
    Step();
    EXPECT_EQ(States(), (std::vector{InstructionState::Active}));

    // A drop as the next tree: the move is cancelled, the dropper stands, the orb falls.
    Send(R"({"OpCode":2})");
    EXPECT_FLOAT_EQ(player_->VelocityFactor, 0.0f);
    EXPECT_EQ(player_->FruitState, FruitState::None);
    float stood = player_->Position();
    Step(10);
    EXPECT_TRUE(input_->ActiveInstructions.empty());
    EXPECT_FLOAT_EQ(player_->Position(), stood);
}

TEST_F(Executor, DropChildStartsHalfWayAndTheMoveStopsAtItsTarget) {
    LoadReady();
    ASSERT_FLOAT_EQ(player_->Position(), 0);
    Record();
    Send(R"({"OpCode":1,"Arguments":[2,0.5],"Children":[{"OpCode":2,"Delay":0.5}]})");
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 200));

    int drop = FirstRecord(records_, [](const StepRecord& r) { return r.hand != FruitState::Available; });
    ASSERT_GT(drop, 0);
    EXPECT_GE(records_[drop].x, 1.0f);
    EXPECT_LT(records_[drop - 1].x, 1.0f);

    int arrived = FirstRecord(records_, [](const StepRecord& r) { return r.x >= 2.0f; });
    ASSERT_GT(arrived, drop);
    EXPECT_FLOAT_EQ(records_[arrived - 1].velocity, 0.5f);
    EXPECT_FLOAT_EQ(records_[arrived].velocity, 0.0f);
    EXPECT_TRUE(input_->ActiveInstructions.empty());
    Step(10);
    EXPECT_FLOAT_EQ(player_->Position(), records_[arrived].x);
    EXPECT_EQ(out_.dropSounds, 1);
}

// The update sent in a step is the field as that step found it: when the move arrives in that
// very step and its child drops the orb, the update still shows the orb in the hand and not yet
// in play.
TEST_F(Executor, TheUpdateOfAStepShowsTheFieldAsTheStepFoundIt) {
    LoadReady();
    std::vector<game::UpdateEvent> sent;
    int tag = 0;
    input_->OnForward.Add(this, &tag, [&](const game::BaseEvent& e) {
        if (auto* u = dynamic_cast<const game::UpdateEvent*>(&e)) sent.push_back(*u);
    });
    game::OrbRef held = player_->Fruit->Details;
    // 0.14 a step: the first world step carries the dropper past 0.1.
    Send(R"({"OpCode":1,"Arguments":[0.1,1],"Children":[{"OpCode":2}]})");
    input_->UpdateCount = 28;  // the 30th update is broadcast
    Step();
    ASSERT_TRUE(sent.empty());
    ASSERT_EQ(player_->FruitState, FruitState::Available);
    Step();  // the update's step: measured past the target, the move completes and drops
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(player_->FruitState, FruitState::Available) << "the drop came in this step";
    const game::UpdateEvent& u = sent[0];
    EXPECT_GT(u.Player.Location, 0.1f);
    EXPECT_EQ(u.Player.Orb, held);
    EXPECT_EQ(std::count(u.Orbs.begin(), u.Orbs.end(), held), 0) << "not in play when the step began";
    const game::UpdateEvent now = player_->GetUpdateState();
    EXPECT_EQ(std::count(now.Orbs.begin(), now.Orbs.end(), held), 1) << "in play after it";
    input_->OnForward.Remove(this, &tag);
}

TEST_F(Executor, MoveAtItsTargetStartsEveryChildInOneCallShortDelaysFirst) {
    LoadReady();
    log_.Clear();
    Send(R"({"OpCode":1,"Arguments":[0,1],"Children":[
              {"OpCode":1,"Arguments":[1.5,1]},
              {"OpCode":1,"Delay":0.5,"Arguments":[-1.5,1]},
              {"OpCode":2,"Delay":0.9}]})");
    std::vector<std::string> moves;
    for (const auto& line : log_.Lines())
        if (line.rfind("Moving to", 0) == 0) moves.push_back(line);
    EXPECT_EQ(moves, (std::vector<std::string>{"Moving to 0 with speed 1", "Moving to -1.5 with speed 1",
                                               "Moving to 1.5 with speed 1"}));
    EXPECT_EQ(player_->FruitState, FruitState::None);  // the drop ran within the same call
    // The child that started last replaced the other move and drives the dropper.
    EXPECT_EQ(States(), (std::vector{InstructionState::Cancelled, InstructionState::Active}));
    EXPECT_FLOAT_EQ(player_->VelocityFactor, 1.0f);
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 100));
    EXPECT_GE(player_->Position(), 1.5f);
}

TEST_F(Executor, ChildMoveStartedByItsParentsLastUpdateKeepsTheDropperMoving) {
    // The parent is at its target when it starts; its child move cancels it and then the
    // parent completes. The completion must leave the child's drive alone.
    LoadReady();
    Send(R"({"OpCode":1,"Arguments":[0,1],"Children":[{"OpCode":1,"Delay":0.5,"Arguments":[1,1]}]})");
    EXPECT_FLOAT_EQ(player_->VelocityFactor, 1.0f);
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 100)) << "the child move never arrived";
    EXPECT_GE(player_->Position(), 1.0f);
    EXPECT_FLOAT_EQ(player_->VelocityFactor, 0.0f);
}

TEST_F(Executor, DropAfterDropFindsTheHandEmptyYetCompletesAndStartsItsChildren) {
    LoadReady();
    Send(R"({"OpCode":2,"Children":[{"OpCode":2,"Delay":0.5,"Children":[{"OpCode":1,"Arguments":[-1,1]}]}]})");
    EXPECT_EQ(out_.dropSounds, 1);
    EXPECT_EQ(player_->FruitState, FruitState::None);
    EXPECT_TRUE(RunningMove());
    EXPECT_FLOAT_EQ(player_->VelocityFactor, -1.0f);
}

struct NeverArrives {
    const char* name;
    const char* tree;
    float standsAtLeast, standsAtMost;
};

class MoveThatNeverArrives : public ExecutorTest, public ::testing::WithParamInterface<NeverArrives> {};

TEST_P(MoveThatNeverArrives, StaysActiveAndItsChildNeverStarts) {
    LoadReady();
    Send(GetParam().tree);
    auto move = RunningMove();
    ASSERT_TRUE(move);
    Step(300);
    EXPECT_EQ(RunningMove(), move);
    EXPECT_EQ(move->Children.at(0)->State, InstructionState::Pending);
    EXPECT_EQ(player_->FruitState, FruitState::Available);
    EXPECT_GE(player_->Position(), GetParam().standsAtLeast);
    EXPECT_LE(player_->Position(), GetParam().standsAtMost);

    // Until the next tree replaces it.
    Send(R"({"OpCode":3})");
    EXPECT_EQ(move->State, InstructionState::Cancelled);
    EXPECT_EQ(move->Children.at(0)->State, InstructionState::Pending);
}

INSTANTIATE_TEST_SUITE_P(
    Executor, MoveThatNeverArrives,
    ::testing::Values(
        NeverArrives{"BeyondTheRight", R"({"OpCode":1,"Arguments":[5,1],"Children":[{"OpCode":2}]})", 3.0f, 3.2f},
        NeverArrives{"BeyondTheLeft", R"({"OpCode":1,"Arguments":[-9,1],"Children":[{"OpCode":2}]})", -3.2f, -3.0f},
        NeverArrives{"AtSpeedZero", R"({"OpCode":1,"Arguments":[2,0],"Children":[{"OpCode":2}]})", 0.0f, 0.0f},
        // Refused by the dropper: the drive keeps its previous value, which the
        // replaced tree's cancellation set to 0.
        NeverArrives{"AtSpeedTwo", R"({"OpCode":1,"Arguments":[2,2],"Children":[{"OpCode":2}]})", 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Executor, DropperOnTheFarSideOfTheStartCountsAsArrived) {
    // A negative speed drives away from the target; once the dropper is as far from the start
    // as the target is, the move has done its distance.
    LoadReady();
    Record();
    Send(R"({"OpCode":1,"Arguments":[1,-1],"Children":[{"OpCode":2}]})");
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 100));
    int arrived = FirstRecord(records_, [](const StepRecord& r) { return r.velocity == 0; });
    ASSERT_GT(arrived, 0);
    EXPECT_LE(records_[arrived].x, -1.0f);
    EXPECT_GT(records_[arrived - 1].x, -1.0f);
    EXPECT_EQ(records_[arrived].hand, FruitState::None);  // the child started at completion
}

TEST_F(Executor, ChildMoveCancelsItsParentSoTheParentsLaterChildNeverStarts) {
    LoadReady();
    Send(R"({"OpCode":1,"Arguments":[2,0.5],"Children":[
              {"OpCode":1,"Delay":0.3,"Arguments":[-1,0.5]},
              {"OpCode":2,"Delay":0.6}]})");
    auto parent = RunningMove();
    ASSERT_TRUE(StepUntil([&] { return RunningMove() != parent; }, 100));
    EXPECT_EQ(parent->State, InstructionState::Cancelled);
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 200));
    EXPECT_LE(player_->Position(), -1.0f);
    EXPECT_EQ(parent->Children[1]->State, InstructionState::Pending);
    EXPECT_EQ(player_->FruitState, FruitState::Available);
    Step();
    EXPECT_TRUE(input_->ActiveInstructions.empty());
}

TEST_F(Executor, UncheckedValuesFromAClient) {
    LoadReady();
    // An op code no kind has does nothing and completes at once, starting its children.
    Send(R"({"OpCode":9,"Children":[{"OpCode":2}]})");
    EXPECT_EQ(player_->FruitState, FruitState::None);
    EXPECT_TRUE(input_->ActiveInstructions.empty());
    // Text arguments are read as numbers; arguments of a drop are ignored.
    Send(R"({"OpCode":1,"Arguments":["-2.5","0.5"]})");
    EXPECT_EQ(input_->movementEnd, -2.5f);
    EXPECT_FLOAT_EQ(player_->VelocityFactor, -0.5f);
    // A child delay above 1 acts as 1: the child starts when its parent completes.
    Step(50);
    Send(R"({"OpCode":1,"Arguments":[0,1],"Children":[{"OpCode":2,"Delay":7,"Arguments":[true]}]})");
    ASSERT_EQ(player_->FruitState, FruitState::Available);
    ASSERT_TRUE(StepUntil([&] { return !RunningMove(); }, 100));
    EXPECT_EQ(out_.dropSounds, 2);
}

TEST_F(Executor, MoveWithUnreadableArgumentsIsLoggedAndLeftCancelled) {
    struct Case {
        const char* arguments;
    };
    const Case cases[] = {{R"([])"},          {R"([1])"},     {R"([null,1])"},   {R"([1,true])"},
                          {R"([{"x":1},1])"}, {R"([[1],1])"}, {R"(["left",1])"}, {R"(["",1])"}};
    LoadReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Send(R"({"OpCode":1,"Arguments":[1,1]})");
        log_.Clear();
        // The failing move sits between a drop that runs before it and one that never starts.
        Send(std::string(R"({"OpCode":3,"Children":[{"OpCode":1,"Arguments":)") + c.arguments +
             R"(,"Children":[{"OpCode":2}]}]})");
        EXPECT_FLOAT_EQ(player_->VelocityFactor, 0.0f);  // the earlier move is stopped all the same
        EXPECT_FALSE(RunningMove());
        ASSERT_EQ(States(), (std::vector{InstructionState::Cancelled, InstructionState::Cancelled}));
        EXPECT_EQ(input_->ActiveInstructions[1]->Children[0]->State, InstructionState::Pending);
        EXPECT_EQ(player_->FruitState, FruitState::Available);
        EXPECT_EQ(log_.Count("Move instruction ignored: its arguments " + std::string(c.arguments) +
                             " are not a target and a speed"),
                  1u);
        Step();
        EXPECT_TRUE(input_->ActiveInstructions.empty());
    }
    // The game goes on: the next tree runs as usual.
    Send(R"({"OpCode":2})");
    EXPECT_EQ(player_->FruitState, FruitState::None);
}

// --- settle ---

game::InputController::ActiveRef RunningSettle(const game::InputController& input) {
    game::InputController::ActiveRef settle;
    input.TryGetInstruction(game::InstructionOpCode::Settle, settle);
    return settle;
}

TEST_F(Executor, SettleAfterADropWaitsForTheOrbToLandAndTheBoardToRest) {
    LoadReady();
    game::FruitCollision* dropped = player_->Fruit.Get();
    ASSERT_TRUE(dropped);
    Record();
    Send(
        R"({"OpCode":2,"Children":[{"OpCode":"Settle","Arguments":[0.05,1000],"Children":[{"OpCode":1,"Arguments":[-1,1]}]}]})");
    ASSERT_TRUE(RunningSettle(*input_));
    // Released at rest, the orb is slow at once; it must have landed first.
    Step(3);
    EXPECT_TRUE(RunningSettle(*input_));
    EXPECT_FALSE(dropped->Touched);
    ASSERT_TRUE(StepUntil([&] { return !RunningSettle(*input_); }, 1000));
    EXPECT_TRUE(dropped->Touched);
    engine::Vec2 v = dropped->Rigidbody()->velocity();
    EXPECT_LT(std::hypot(v.x, v.y), 0.05f);
    EXPECT_LT(records_.size(), 1000u) << "the board came to rest before the step limit";
    // Its child starts when it completes.
    EXPECT_TRUE(RunningMove());
}

TEST_F(Executor, SettleThatNeverSeesRestEndsAtItsStepLimit) {
    LoadReady();
    Record();
    // Speed 0: nothing is ever slower than that.
    Send(R"({"OpCode":2,"Children":[{"OpCode":5,"Arguments":[0,"30"]}]})");
    ASSERT_TRUE(StepUntil([&] { return !RunningSettle(*input_); }, 100));
    EXPECT_EQ(records_.size(), 30u);
}

TEST_F(Executor, SettleWithUnreadableArgumentsCompletesAtOnceAndStartsItsChildren) {
    const char* cases[] = {R"([])",        R"([0.1])",     R"([-0.1,10])",  R"([0.1,-1])",
                           R"([0.1,2.5])", R"([null,10])", R"(["fast",10])"};
    LoadReady();
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        log_.Clear();
        Send(std::string(R"({"OpCode":"Settle","Arguments":)") + arguments +
             R"(,"Children":[{"OpCode":1,"Arguments":[1,1]}]})");
        EXPECT_FALSE(RunningSettle(*input_));
        EXPECT_TRUE(RunningMove());
        EXPECT_EQ(log_.Count("Settle instruction ignored: its arguments " + std::string(arguments) +
                             " are not a speed and a number of steps"),
                  1u);
    }
    // Without arguments at all it acts as a code without a kind did before.
    Send(R"({"OpCode":5,"Children":[{"OpCode":1,"Arguments":[-1,1]}]})");
    EXPECT_FALSE(RunningSettle(*input_));
    EXPECT_TRUE(RunningMove());
}

}  // namespace
}  // namespace test
