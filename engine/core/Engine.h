#pragma once
// The engine: owns the clock, game time, the scenes, every live component and every routine,
// and runs one frame at a time on the main thread:
//
//   1. systems' BeginFrame (input events, action handlers)
//   2. pending Starts
//   3. fixed steps while the accumulator allows: all FixedUpdates, then systems' PhysicsStep
//      (the world step and its begin-contact reports)
//   4. pending Starts, then all Updates
//   5. routines waiting on game time, real time or the next frame
//   6. systems' Render
//   7. routines waiting for the end of the frame
//   8. deferred destruction
//   9. one step of a background scene load
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

// A subsystem that takes part in the frame (input, physics, rendering, audio).
class System {
public:
    virtual ~System() = default;
    virtual void BeginFrame() {}
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void Render() {}
};

class Engine {
public:
    explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SimulatedClock>());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent();

    Clock& clock() { return *clock_; }
    // The simulated clock, or null when the wall clock drives the run.
    SimulatedClock* simulatedClock() { return dynamic_cast<SimulatedClock*>(clock_.get()); }

    SceneManager& scenes() { return scenes_; }

    void AddSystem(System* system);
    void RemoveSystem(System* system);

    // Runs one frame with whatever real time has passed on the clock.
    void RunFrame();
    // With the simulated clock: advance it by dt, then run one frame.
    void Step(double dt = 1.0 / 60.0);
    void StepFrames(int frames, double dt = 1.0 / 60.0);
    // One physics step as a frame takes it (pending starts, every FixedUpdate, then each
    // system's physics step) without moving the clock: for measuring the step alone.
    void FixedStep();
    // Steps frames of dt until `seconds` of real time have passed.
    void StepSeconds(double seconds, double dt = 1.0 / 60.0);

    // Ends the run after the current frame; the program exits with `code`.
    void Quit(int code = 0) {
        quitRequested_ = true;
        exitCode_ = code;
    }
    bool QuitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }

    // Metered game time, for runs that a program drives step by step. With a budget, game time
    // advances only while fixed steps remain in it: each fixed step spends one, and once it is
    // spent game time stands still where the last step left it (frames go on with a zero
    // delta) until a new budget is given. Without one (the default) game time follows real time.
    void SetStepBudget(std::optional<int64_t> steps) { stepBudget_ = steps; }
    std::optional<int64_t> stepBudget() const { return stepBudget_; }
    bool gameTimeHeld() const { return stepBudget_ && *stepBudget_ <= 0; }
    // While game time is held, a run on the simulated clock waits here between frames instead
    // of spinning: the hook returns when there may be something to do (or after a short while,
    // so that a quit is noticed). Without a hook the frames simply go on.
    void SetIdleWait(std::function<void()> wait) { idleWait_ = std::move(wait); }
    void IdleWait() {
        if (idleWait_) idleWait_();
    }
    // Fixed steps run since the engine began.
    int64_t fixedStepCount() const { return fixedStepCount_; }

    // Time values (read through engine::Time).
    struct TimeState {
        double time = 0, unscaledTime = 0, fixedTime = 0;
        float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
        int64_t frameCount = 0;
        bool inFixedStep = false;
        double lastClock = 0;
    };
    const TimeState& time() const { return time_; }
    TimeState& MutableTime() { return time_; }
    double RealtimeSinceStartup() const { return clock_->Now() - clockStart_; }
    // Whether what the frames produce is drawn. A run that draws nothing (headless) leaves out
    // the Update of every component whose Update serves drawing only (see
    // Component::UpdateServesDrawingOnly); set before the first scene is built.
    bool drawing() const { return drawing_; }
    void SetDrawing(bool drawing) { drawing_ = drawing; }

    // Seconds on the machine's own clock, for what must be paced by it whatever the engine's
    // clock does: a fast run's simulated clock races far ahead of it. Real time unless
    // SetMachineClock gave another reading.
    double MachineTime() const { return machineClock_ ? machineClock_() : RealtimeSinceStartup(); }
    void SetMachineClock(std::function<double()> clock) { machineClock_ = std::move(clock); }
    // The clock's reading when the engine began; real time counts from it.
    double clockStart() const { return clockStart_; }

    // Component bookkeeping (called by GameObject and Component).
    void Wake(Component* c);
    // A component whose Update has nothing to do until something wakes it (an animator that
    // settled, a particle system stopped and empty) leaves the frame's loop, and takes its place
    // in the order again when woken: in this very frame's loop if its turn has not come yet.
    void SetUpdateIdle(Component* c, bool idle);
    void Enable(Component* c);
    void Disable(Component* c);
    void QueueStart(Component* c);
    void RequestDestroy(GameObject* o);
    void RequestDestroy(Component* c);
    // Destroys now: OnDisable/OnDestroy of the whole tree, then frees it (scene unloads).
    void DestroyImmediate(GameObject* o);
    // Wakes every object of a freshly built tree or scene, in creation order.
    void Activate(const std::vector<GameObject*>& objects);
    void ActivateTree(GameObject* root);
    void OnTreeActiveChanged(GameObject* root, bool nowActive);

    // Routines.
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(Component* owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    size_t RoutineCount() const { return routines_.size(); }
    void SuspendCurrent(std::coroutine_handle<> h, WaitKind kind, double seconds);

private:
    struct RoutineEntry {
        uint64_t id = 0;
        Component* owner = nullptr;
        Routine root;
        std::coroutine_handle<> resume;
        WaitKind kind = WaitKind::None;
        double until = 0;
        int64_t frame = 0;
        bool stopped = false;
    };
    void Resume(RoutineEntry& e);
    void ResumeRoutines(bool endOfFrame);
    void SweepRoutines();
    void RunStarts();
    // A stepped component and its place in the order it woke in.
    struct Stepper {
        uint64_t order = 0;
        Component* component = nullptr;  // null: forgotten or idle, swept at the frame's end
    };
    struct StepperList {
        std::vector<Stepper> entries;
        size_t cursor = 0;  // the entry being stepped while the list's loop runs
        bool running = false;
    };
    template <class F>
    void ForEachSteppable(StepperList& list, F&& f);
    // Puts a component into the loops it belongs in now, or takes it out, keeping its place.
    void PlaceInLoops(Component* c);
    void PlaceInLoop(StepperList& list, uint64_t order, Component* c, bool present);
    template <class F>
    void ForEachSystem(F&& f);
    void Forget(Component* c);
    void FlushDestroyed();
    void Teardown(GameObject* root, std::vector<GameObject*>& out);

    std::unique_ptr<Clock> clock_;
    TimeState time_;
    SceneManager scenes_;
    std::vector<System*> systems_;
    // Woken, not yet destroyed components with a FixedUpdate / Update of their own that are
    // enabled on active objects, in the order they woke; the frame's list also leaves out the
    // idle. Null slots are swept at the end of the frame.
    StepperList fixedSteppers_;
    StepperList frameSteppers_;
    uint64_t nextStepOrder_ = 1;
    bool forgotten_ = false;  // a slot of the two lists above was emptied since the last sweep
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    RoutineEntry* currentRoutine_ = nullptr;
    std::vector<RoutineEntry*> resumeScratch_;  // ResumeRoutines' list, kept for its room
    uint64_t nextRoutineId_ = 1;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    std::optional<int64_t> stepBudget_;
    int64_t fixedStepCount_ = 0;
    std::function<void()> idleWait_;
    std::function<double()> machineClock_;
    bool drawing_ = true;
    double clockStart_ = 0;
    Engine* previous_ = nullptr;
};

}  // namespace engine
