// Frame time as the game sees it. `time_scale` 0 freezes game time and every game-time wait;
// unscaled time keeps running for what must move during a pause.
#pragma once

#include <cstdint>

namespace engine {

// The game's step: headless every frame is one, and the window runs whole ones.
inline constexpr double kFixedStepSeconds = 1.0 / 60.0;

class Time {
public:
    float delta_time() const { return float(delta_); }  // scaled seconds of this frame
    float unscaled_delta_time() const { return float(unscaled_delta_); }
    double time() const { return time_; }  // scaled seconds since the process started
    double unscaled_time() const { return unscaled_time_; }
    std::uint64_t frame_count() const { return frame_; }
    float time_scale = 1.0f;

    void advance(double unscaled_dt) {
        ++frame_;
        unscaled_delta_ = unscaled_dt;
        delta_ = unscaled_dt * double(time_scale < 0.0f ? 0.0f : time_scale);
        unscaled_time_ += unscaled_dt;
        time_ += delta_;
    }

private:
    double delta_ = 0.0, unscaled_delta_ = 0.0, time_ = 0.0, unscaled_time_ = 0.0;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
