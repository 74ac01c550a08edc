#pragma once
// Game time (scaled), real time (unscaled) and the clock sources behind them.
#include <chrono>
#include <cstdint>

namespace engine {

// Where real time comes from: the wall clock in a windowed run, a simulated clock in tests
// and in --fast runs so that those are exact and as fast as the machine allows.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;  // seconds since an arbitrary start
};

class WallClock final : public Clock {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(double start = 0) : now_(start) {}
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    // A replay puts the clock on the readings the recorded run saw.
    void Set(double now) { now_ = now; }

private:
    double now_ = 0;
};

// The time values components read. One instance lives in the engine.
class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;
    // A long frame (a stall, a debugger) is cut to this much game time, so the physics does
    // not try to catch up a whole second at once.
    static constexpr float MaximumDeltaTime = 1.0f / 3.0f;

    static float deltaTime();              // scaled; inside a fixed step, the fixed step
    static float unscaledDeltaTime();      // real time of the last frame
    static float time();                   // game time since start; inside a fixed step, fixed time
    static float unscaledTime();           // real time at the start of this frame
    static double realtimeSinceStartup();  // real time now
    static float fixedDeltaTime() { return FixedDeltaTime; }
    static float timeScale();
    static void SetTimeScale(float scale);
    static int64_t frameCount();
    static bool inFixedTimeStep();
};

}  // namespace engine
