#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the engine between frames.
//
//   engine::Routine Blink(float seconds) {
//       co_await engine::WaitForSeconds{seconds};      // game time: stands while time scale is 0
//       co_await engine::WaitForSecondsRealtime{1};    // real time: goes on regardless
//       co_await engine::NextFrame{};
//       co_await engine::WaitForEndOfFrame{};
//       co_await OtherRoutine();                       // runs it to its end, then continues
//   }
//
// A routine started with Component::StartCoroutine runs at once up to its first wait, like
// any call, and is destroyed (mid-wait) when its component is destroyed or stopped.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle GetHandle() const { return handle_; }

    // Awaiting a routine runs it inside the awaiting one.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() const {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

private:
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame };

namespace detail {
// Registers the running routine's wait with the scheduler; defined in Engine.cpp.
void SuspendCurrentRoutine(std::coroutine_handle<> h, WaitKind kind, double seconds);
}  // namespace detail

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::SuspendCurrentRoutine(h, WaitKind::GameSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::SuspendCurrentRoutine(h, WaitKind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::SuspendCurrentRoutine(h, WaitKind::NextFrame, 0); }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::SuspendCurrentRoutine(h, WaitKind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};

}  // namespace engine
