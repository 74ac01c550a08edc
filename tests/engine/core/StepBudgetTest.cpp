// Metered game time: with a step budget, fixed steps run only while it lasts, and game time
// stands where the last one left it; real time and frames go on.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

class Counter : public Component {
public:
    void FixedUpdate() override { ++steps; }
    void Start() override { StartCoroutine(Wait()); }
    Routine Wait() {
        co_await WaitForSeconds{0.1f};  // five fixed steps of game time
        waited = true;
    }
    int steps = 0;
    bool waited = false;
};

class StepBudget : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.scenes().Register("S", [this](Scene& s) { counter_ = s.CreateObject("c")->AddComponent<Counter>(); });
        engine_.scenes().LoadScene("S");
        engine_.Step(0);  // starts
    }
    Engine engine_;
    Counter* counter_ = nullptr;
};

}  // namespace

TEST_F(StepBudget, FixedStepsRunOnlyWhileTheBudgetLasts) {
    struct Case {
        const char* what;
        double frame;  // simulated seconds per frame
        int frames;
        int64_t budget;
        int expected;
    };
    const Case cases[] = {
        {"one step a frame", 0.02, 20, 7, 7},
        {"several steps a frame, cut within a frame", 0.1, 5, 7, 7},
        {"a budget larger than the frames allow", 0.02, 5, 100, 5},
        {"none", 0.02, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counter_->steps = 0;
        const int64_t before = engine_.fixedStepCount();
        engine_.SetStepBudget(c.budget);
        for (int i = 0; i < c.frames; ++i) engine_.Step(c.frame);
        EXPECT_EQ(counter_->steps, c.expected);
        EXPECT_EQ(engine_.fixedStepCount() - before, c.expected);
        EXPECT_EQ(*engine_.stepBudget(), c.budget - c.expected);
        EXPECT_EQ(engine_.gameTimeHeld(), c.budget == c.expected);
    }
}

TEST_F(StepBudget, HeldGameTimeStandsWhileFramesAndRealTimeGoOn) {
    engine_.SetStepBudget(2);
    engine_.Step(0.1);  // two steps, then the budget is spent within the frame
    const double held = Time::time();
    EXPECT_NEAR(held, 0.04, 1e-6) << "game time stops at the last step taken";
    const double real = Time::realtimeSinceStartup();
    engine_.StepFrames(30, 0.02);
    EXPECT_EQ(Time::time(), held);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FALSE(counter_->waited) << "waits on game time stand too";
    EXPECT_GT(Time::realtimeSinceStartup(), real);

    engine_.SetStepBudget(std::nullopt);  // back to game time that follows real time
    engine_.StepFrames(5, 0.02);
    EXPECT_EQ(counter_->steps, 7);
    EXPECT_TRUE(counter_->waited);
}
