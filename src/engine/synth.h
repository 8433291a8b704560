// The few pieces sound clips are made of in code: a seeded noise, two-pole filters, decays and a
// clip that is filled sample by sample. Everything is deterministic: the same clip every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "engine/audio_device.h"

namespace engine::synth {

inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// White noise in -1..1 from a fixed seed.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {}
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return float(state_ >> 8) / float(1u << 24) * 2.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// A two-pole filter (the usual audio cookbook forms). `tune` may be called every sample for a
// sweep.
class Filter {
public:
    enum class Kind : std::uint8_t { low_pass, high_pass, band_pass };
    Filter(Kind kind, float hz, float q = 0.707f) : kind_(kind) { tune(hz, q); }
    void tune(float hz, float q = 0.707f);
    float operator()(float x) {
        const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    Kind kind_;
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// exp(-t / tau) from t = 0; 0 before.
inline float decay(float t, float tau) {
    return t < 0.0f ? 0.0f : std::exp(-t / tau);
}

// A clip of `seconds`, sample i set to fn(t) for t = i / kAudioRate, then scaled so its loudest
// sample is `peak` (0..1) and faded out over its last 5 ms so it never ends in a click.
std::shared_ptr<const AudioClip> render(std::string name, float seconds, float peak,
                                        const std::function<float(float t)>& fn);

}  // namespace engine::synth
