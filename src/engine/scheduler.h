// Runs the sequences and delayed calls of one scene between frames. Owned by the scene, so
// everything waiting is dropped when the scene ends; entries of a destroyed object are dropped too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/sequence.h"

namespace engine {

using ObjectId = std::uint64_t;

class Scheduler {
public:
    // Room for the delayed calls of a big fight up front (every enemy's muzzle flash waits on
    // one), so a fight busier than any before it asks for no memory.
    Scheduler() { invokes_.reserve(256); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Clocks as of this frame; set by the world before update.
    void set_clocks(double game_time, double real_time, std::uint64_t frame) {
        game_step_ = game_time - game_time_;
        real_step_ = real_time - real_time_;
        game_time_ = game_time;
        real_time_ = real_time;
        frame_ = frame;
    }
    double game_step() const { return game_step_; }  // game time this frame added
    double real_step() const { return real_step_; }
    double game_time() const { return game_time_; }
    double real_time() const { return real_time_; }
    std::uint64_t frame() const { return frame_; }

    // Runs `s` at once up to its first wait, then keeps it until it ends.
    void start(Sequence s, ObjectId owner);
    void invoke(double delay_seconds, std::function<void()> fn, ObjectId owner);
    // Resumes every sequence whose wait has ended, then runs the delayed calls that are due.
    void step();
    void cancel_owner(ObjectId owner);  // the owner was destroyed or stopped its sequences
    void cancel_invokes(ObjectId owner);
    void clear();

    std::size_t running() const;  // live sequences, for tests
    std::size_t pending_invokes() const { return invokes_.size(); }

private:
    struct Entry {
        Sequence::Handle root;
        ObjectId owner;
        bool cancelled = false;
    };
    struct Delayed {
        double until;
        std::uint64_t frame;
        std::function<void()> fn;
        ObjectId owner;
        bool cancelled = false;
    };
    bool ready(const Sequence::promise_type& p) const;
    void sweep();

    std::vector<Entry> entries_;
    std::vector<Delayed> invokes_;
    int running_depth_ = 0;  // > 0 while a sequence runs: cancels are swept afterwards
    double game_time_ = 0.0, real_time_ = 0.0;
    double game_step_ = 0.0, real_step_ = 0.0;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
