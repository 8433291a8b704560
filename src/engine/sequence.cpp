/*
 * Runs coroutine sequences and delayed calls on the scheduler's clocks. Starting a sequence runs
 * it to its first wait; each step then follows the child links from the root to the innermost
 * waiting coroutine and resumes that one if its wait is over. A finished child hands control
 * straight back to its parent. Cancelling only marks entries, and sweep frees them once nothing is
 * running.
 */
#include "engine/sequence.h"

#include <algorithm>

#include "engine/scheduler.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // steps of 1/60 s must add up to whole seconds
}

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto parent = h.promise().parent;
    if (parent) {
        // Without this, step would keep walking down to the finished child instead of stopping at
        // the parent.
        parent.promise().child = {};
        return parent;  // the awaiting sequence goes on in the same step
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
    auto& p = handle_.promise();
    p.parent = parent;
    p.scheduler = parent.promise().scheduler;
    parent.promise().child = handle_;
    // Clears the parent's last wait, so its next one counts from the present and not from before
    // the child ran.
    parent.promise().clock = WaitClock::none;
    return handle_;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    const WaitClock previous = p.clock;
    p.clock = clock_;
    p.suspended_frame = p.scheduler ? p.scheduler->frame() : 0;
    if (!p.scheduler) return;
    const bool real = clock_ == WaitClock::real;
    const double now = real ? p.scheduler->real_time() : p.scheduler->game_time();
    double base = now;
    // Waits in a row add up: a wait that ended within the last frame hands its lateness on, so
    // 26 waits of 0.02 s take 0.52 s of game time, not 26 rounded-up frames.
    if (previous == clock_ && clock_ != WaitClock::next_frame) {
        const double step = real ? p.scheduler->real_step() : p.scheduler->game_step();
        // Example at 60 frames a second: a wait due at 0.02 s ends in the frame at 0.0333 s. The
        // base is 0.02, so the next 0.02 s wait is due at 0.04. The lower bound limits the
        // lateness handed on to one frame.
        base = std::min(std::max(p.until, now - step), now);
    }
    p.until = base + seconds_;
}

Scheduler::~Scheduler() {
    clear();
}

void Scheduler::start(Sequence s, ObjectId owner) {
    Sequence::Handle h = s.release();
    if (!h) return;
    h.promise().scheduler = this;
    ++running_depth_;
    h.resume();
    --running_depth_;
    if (h.done()) {
        h.destroy();
    } else {
        entries_.push_back({h, owner});
    }
    if (running_depth_ == 0) sweep();
}

void Scheduler::invoke(double delay_seconds, std::function<void()> fn, ObjectId owner) {
    invokes_.push_back({game_time_ + delay_seconds, frame_, std::move(fn), owner});
}

bool Scheduler::ready(const Sequence::promise_type& p) const {
    // A wait lasts until a later frame even when its time is zero or already past.
    if (frame_ <= p.suspended_frame) return false;
    switch (p.clock) {
        case WaitClock::none:
        case WaitClock::next_frame:
            return true;
        case WaitClock::game:
            return game_time_ + kTimeEpsilon >= p.until;
        case WaitClock::real:
            return real_time_ + kTimeEpsilon >= p.until;
    }
    return true;
}

void Scheduler::step() {
    ++running_depth_;
    // Sequences started during this step were already run up to their first wait.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].cancelled) continue;
        Sequence::Handle leaf = entries_[i].root;
        while (leaf.promise().child)
            leaf = leaf.promise().child;
        if (!ready(leaf.promise())) continue;
        leaf.resume();
        // entries_ may have grown: index again, never keep a reference across resume()
        if (entries_[i].root.done()) entries_[i].cancelled = true;
    }
    // Calls added by the ones run here lie beyond m and wait for a later step.
    const std::size_t m = invokes_.size();
    for (std::size_t i = 0; i < m; ++i) {
        if (invokes_[i].cancelled || frame_ <= invokes_[i].frame ||
            game_time_ + kTimeEpsilon < invokes_[i].until)
            continue;
        invokes_[i].cancelled = true;
        // Moved out before it runs, because the call may invoke again and make the vector
        // reallocate.
        auto fn = std::move(invokes_[i].fn);
        fn();
    }
    --running_depth_;
    sweep();
}

void Scheduler::sweep() {
    std::erase_if(entries_, [](Entry& e) {
        if (!e.cancelled) return false;
        // Destroying a coroutine that is still running is undefined, which is why cancels made
        // while running_depth_ is above zero leave the sweep for later.
        e.root.destroy();
        return true;
    });
    std::erase_if(invokes_, [](const Delayed& d) { return d.cancelled; });
}

void Scheduler::cancel_owner(ObjectId owner) {
    for (Entry& e : entries_)
        if (e.owner == owner) e.cancelled = true;
    cancel_invokes(owner);
    if (running_depth_ == 0) sweep();
}

void Scheduler::cancel_invokes(ObjectId owner) {
    for (Delayed& d : invokes_)
        if (d.owner == owner) d.cancelled = true;
    if (running_depth_ == 0) sweep();
}

void Scheduler::clear() {
    for (Entry& e : entries_)
        e.cancelled = true;
    for (Delayed& d : invokes_)
        d.cancelled = true;
    if (running_depth_ == 0) sweep();
}

std::size_t Scheduler::running() const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [](const Entry& e) { return !e.cancelled; }));
}

}  // namespace engine
