// Routines: waits on game time, real time, frames and the end of the frame.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
// Starts small coroutines on a bare component, steps the engine by frames or seconds, and checks
// the counters and lists the coroutines have written to by then. A routine runs inside
// StartCoroutine up to its first wait, and later parts run while the engine steps, so each
// expectation depends on how many steps came before it. The coroutines take references or pointers
// to locals of the test, which must stay alive as long as the routine can resume.
struct Host : Component {};

// done goes up after the wait, so a routine that is stopped while waiting leaves it at 0.
Routine WaitGame(float s, int& done) {
    co_await WaitForSeconds{s};
    ++done;
}
Routine WaitReal(float s, int& done) {
    co_await WaitForSecondsRealtime{s};
    ++done;
}
Routine Frames(std::vector<int64_t>& frames) {
    frames.push_back(Time::frameCount());
    co_await NextFrame{};
    frames.push_back(Time::frameCount());
    co_await NextFrame{};
    frames.push_back(Time::frameCount());
}
Routine Inner(std::vector<int>& order) {
    order.push_back(1);
    co_await NextFrame{};
    order.push_back(2);
}
Routine Outer(std::vector<int>& order) {
    order.push_back(0);
    co_await Inner(order);
    order.push_back(3);
}
}  // namespace

// Both waits ask for 1 s. The 2 s stepped at scale zero finish the real one and add nothing to the
// game one.
TEST(RoutineTest, GameTimeWaitStandsAtTimeScaleZeroWhileRealTimeWaitGoesOn) {
    Engine engine;
    auto* host = CreateGameObject("h")->AddComponent<Host>();
    int game = 0, real = 0;
    host->StartCoroutine(WaitGame(1.0f, game));
    host->StartCoroutine(WaitReal(1.0f, real));
    Time::SetTimeScale(0);
    engine.StepSeconds(2.0);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    Time::SetTimeScale(1);
    // Game time reaches 0.9 s here, short of 1, and 1.05 s after the next call. Had the two
    // seconds at scale zero counted, the wait would already be over.
    engine.StepSeconds(0.9);
    EXPECT_EQ(game, 0);
    engine.StepSeconds(0.15);
    EXPECT_EQ(game, 1);
}

TEST(RoutineTest, TimeScaleZeroStopsFixedStepsAndFrameDelta) {
    Engine engine;
    struct Counter : Component {
        int fixed = 0;
        // After the first second this holds a positive delta, so the 0 expected at the end must
        // come from an Update that ran at scale zero: frames go on, fixed steps do not.
        float lastDelta = -1;
        void FixedUpdate() override { ++fixed; }
        void Update() override { lastDelta = Time::deltaTime(); }
    };
    auto* c = CreateGameObject("c")->AddComponent<Counter>();
    // One second in frames of 0.02 s makes 50 fixed steps.
    engine.StepSeconds(1.0, 0.02);
    EXPECT_EQ(c->fixed, 50);
    Time::SetTimeScale(0);
    engine.StepSeconds(1.0, 0.02);
    EXPECT_EQ(c->fixed, 50);
    EXPECT_EQ(c->lastDelta, 0.0f);
}

TEST(RoutineTest, StartRunsToFirstWaitAndNextFrameResumesOncePerFrame) {
    Engine engine;
    // Brings the frame count to 1, the number the routine records when it starts between frames.
    engine.Step();
    auto* host = CreateGameObject("h")->AddComponent<Host>();
    std::vector<int64_t> frames;
    host->StartCoroutine(Frames(frames));
    EXPECT_EQ(frames, (std::vector<int64_t>{1}));
    engine.Step();
    engine.Step();
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 3}));
}

TEST(RoutineTest, AwaitingARoutineRunsItInside) {
    Engine engine;
    auto* host = CreateGameObject("h")->AddComponent<Host>();
    std::vector<int> order;
    auto handle = host->StartCoroutine(Outer(order));
    // The awaited routine starts inside the same StartCoroutine call, up to its own wait.
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_TRUE(host->IsRunning(handle));
    engine.Step();
    // When the inner routine ends, the outer one goes on in the same step, so 2 and 3 arrive
    // together without another frame. The one handle covers both.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(host->IsRunning(handle));
}

TEST(RoutineTest, EndOfFrameWaitResumesAfterRenderInTheSameFrame) {
    Engine engine;
    struct Probe : System {
        std::vector<std::string>* out;
        void Render() override { out->push_back("render"); }
    } probe;
    std::vector<std::string> order;
    probe.out = &order;
    engine.AddSystem(&probe);
    struct H : Component {
        std::vector<std::string>* out;
        bool once = false;
        static Routine R(std::vector<std::string>* o) {
            o->push_back("before");
            co_await WaitForEndOfFrame{};
            o->push_back("end of frame");
        }
        void Update() override {
            // Update runs every frame; without this flag each further frame would start another
            // routine.
            if (once) return;
            once = true;
            StartCoroutine(R(out));
        }
    };
    auto* h = CreateGameObject("h")->AddComponent<H>();
    // Update first runs in the step below, so setting the pointer after AddComponent is early
    // enough.
    h->out = &order;
    engine.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "render", "end of frame"}));
    // probe is declared after engine and is destroyed before it, so it has to leave the engine
    // while both still exist.
    engine.RemoveSystem(&probe);
}

TEST(RoutineTest, RoutinesEndWithTheirOwnerAndMayStopThemselves) {
    Engine engine;
    auto* host = CreateGameObject("h")->AddComponent<Host>();
    int done = 0;
    host->StartCoroutine(WaitGame(0.1f, done));
    Destroy(&host->gameObject());
    engine.StepSeconds(0.5);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(engine.RoutineCount(), 0u);

    auto* self = CreateGameObject("s")->AddComponent<Host>();
    struct Ctx {
        Host* h;
        int after = 0;
    } ctx{self};
    // The lambda captures nothing on purpose: captures live in the lambda object, not in the
    // coroutine, while the pointer parameter is copied into the coroutine and lasts as long as it
    // does.
    auto selfStop = [](Ctx* c) -> Routine {
        co_await NextFrame{};
        // Called from inside the running routine, which still goes on to its next co_await and is
        // not resumed from there. Three frames leave enough time for the increment to show if it
        // were.
        c->h->StopAllCoroutines();
        co_await NextFrame{};
        ++c->after;
    };
    self->StartCoroutine(selfStop(&ctx));
    engine.StepFrames(3);
    EXPECT_EQ(ctx.after, 0);
}

TEST(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
    Engine engine;
    auto* host = CreateGameObject("h")->AddComponent<Host>();
    int done = 0;
    host->StartCoroutine(WaitGame(0.1f, done));
    host->gameObject().SetActive(false);
    // Switching the object on again before any time passes does not bring the stopped wait back.
    host->gameObject().SetActive(true);
    engine.StepSeconds(0.5);
    EXPECT_EQ(done, 0);
}

namespace {
Routine EndsAtOnce(int& ran) {
    ++ran;
    // co_return is what makes this function a coroutine, as it has no wait.
    co_return;
}
}  // namespace

TEST(RoutineTest, ARoutineThatNeverWaitsRunsAndIsOverWhenStartReturns) {
    Engine engine;
    auto* host = CreateGameObject("Host")->AddComponent<Host>();
    int ran = 0;
    RoutineHandle handle = host->StartCoroutine(EndsAtOnce(ran));
    EXPECT_EQ(ran, 1);
    // The handle stays valid for a finished routine, so it tells that one was started; IsRunning
    // tells whether it still goes on.
    EXPECT_TRUE(handle);
    EXPECT_FALSE(host->IsRunning(handle));
    EXPECT_EQ(engine.RoutineCount(), 0u);
}
