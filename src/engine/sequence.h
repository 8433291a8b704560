// Timed behaviour as C++20 coroutines, so a mission's outcome reads top to bottom:
//     co_await engine::wait_seconds(3);   // game time: frozen while paused
// A sequence belongs to the object that started it and ends with that object or its scene.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Scheduler;

enum class WaitClock : std::uint8_t { none, next_frame, game, real };

class Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        WaitClock clock = WaitClock::none;
        double until = 0.0;                          // on `clock`
        std::uint64_t suspended_frame = 0;           // a wait never ends in the frame it began
        std::coroutine_handle<promise_type> parent;  // the sequence awaiting this one
        std::coroutine_handle<promise_type> child;   // the sequence this one awaits

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            FinalAwaiter() noexcept {}
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }  // game logic never throws
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return bool(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // `co_await other_sequence()` runs it to its end before going on.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitables. Each has a constructor: g++ 12 mishandles aggregate awaitables.
class WaitSeconds {
public:
    WaitSeconds(double seconds, WaitClock clock) : seconds_(seconds), clock_(clock) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}

private:
    double seconds_;
    WaitClock clock_;
};

// Game time: scaled, frozen at time scale 0.
inline WaitSeconds wait_seconds(double seconds) {
    return {seconds, WaitClock::game};
}
// Unscaled time: only for what must move during a pause (a spinner, the ad overlay).
inline WaitSeconds wait_real_seconds(double seconds) {
    return {seconds, WaitClock::real};
}
// Resumes in the next frame.
inline WaitSeconds next_frame() {
    return {0.0, WaitClock::next_frame};
}

}  // namespace engine
