#include "content/ambience.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "engine/synth.h"

namespace content {

namespace {

using engine::synth::decay;
using engine::synth::Filter;
using engine::synth::kTwoPi;
using engine::synth::Noise;
using Kind = Filter::Kind;

constexpr float kFade = 1.5f;  // seconds of the loop's end laid over its start

// A slow swell between `low` and 1 that turns `cycles` whole times a loop, so it joins itself.
float swell(float t, float cycles, float low, float phase = 0.0f) {
    const float s = 0.5f + 0.5f * std::sin(kTwoPi * (cycles * t / kAmbienceSeconds + phase));
    return low + (1.0f - low) * s;
}

// The moments of the loop something happens at: `count` of them, spread with a seeded jitter.
std::vector<float> moments(std::uint32_t seed, int count, float length) {
    Noise n(seed);
    std::vector<float> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back((float(i) + 0.5f + 0.35f * n.next()) * length / float(count));
    return out;
}

// Sum of `partials` dying out from each moment: a clank of metal, a far bell.
float rings(float t, const std::vector<float>& at, std::initializer_list<float> partials,
            float tau) {
    float s = 0.0f;
    for (float start : at) {
        const float u = t - start;
        if (u < 0.0f || u > tau * 8.0f) continue;
        float ring = 0.0f, w = 1.0f;
        for (float hz : partials) {
            ring += w * std::sin(kTwoPi * hz * u);
            w *= 0.6f;
        }
        s += ring * decay(u, tau);
    }
    return s;
}

// A bird's call at each moment: a few quick chirps gliding from `from` to `to` Hz.
float chirps(float t, const std::vector<float>& at, float from, float to, int notes) {
    for (float start : at) {
        const float u = t - start;
        const float note = 0.11f;
        if (u < 0.0f || u >= note * float(notes)) continue;
        const float v = std::fmod(u, note);  // time into this chirp
        // The phase of a linear glide is the integral of its pitch.
        const float phase = kTwoPi * (from * v + (to - from) * v * v / (2.0f * note));
        return std::sin(phase) * std::sin(std::numbers::pi_v<float> * v / note);
    }
    return 0.0f;
}

// One bed sample by sample: noise through filters, hums and events.
struct Bed {
    Ambience::Bed kind;
    Noise noise{7}, noise2{11};
    Filter low{Kind::low_pass, 180.0f}, band{Kind::band_pass, 600.0f, 0.7f};
    Filter high{Kind::high_pass, 3500.0f}, whistle{Kind::band_pass, 1100.0f, 8.0f};
    std::vector<float> events, events2;

    explicit Bed(Ambience::Bed k) : kind(k) {
        const float loop = kAmbienceSeconds + kFade;
        switch (k) {
            case Ambience::Bed::machinery:
                events = moments(21, 5, loop);  // clanks
                break;
            case Ambience::Bed::village:
                events = moments(33, 3, loop);   // birds
                events2 = moments(34, 1, loop);  // a far bell
                break;
            case Ambience::Bed::traffic:
                events = moments(45, 1, loop);  // a far horn
                break;
            case Ambience::Bed::jungle:
                events = moments(57, 6, loop);   // birds
                events2 = moments(58, 3, loop);  // a second kind of bird
                break;
            default:
                break;
        }
    }

    float operator()(float t) {
        const float n = noise.next();
        switch (kind) {
            case Ambience::Bed::machinery: {
                // Mains hum of the plant, a rumble under it and a clank now and then.
                const float hum =
                    std::sin(kTwoPi * 50.0f * t) + 0.5f * std::sin(kTwoPi * 100.0f * t);
                return 0.25f * hum * swell(t, 2, 0.6f) + 0.8f * low(n) +
                       0.35f * rings(t, events, {420.0f, 690.0f, 1130.0f}, 0.12f);
            }
            case Ambience::Bed::village: {
                band.tune(450.0f + 250.0f * swell(t, 3, 0.0f), 0.8f);
                return 0.6f * band(n) * swell(t, 2, 0.3f) +
                       0.12f * chirps(t, events, 3200.0f, 4200.0f, 4) +
                       0.15f * rings(t, events2, {523.0f, 1310.0f, 2100.0f}, 0.9f);
            }
            case Ambience::Bed::wind: {
                band.tune(300.0f + 600.0f * swell(t, 3, 0.0f, 0.2f), 0.6f);
                return 0.8f * band(n) * swell(t, 2, 0.2f) + 0.3f * low(n);
            }
            case Ambience::Bed::traffic: {
                // Cars passing down far streets: a rumble that swells and falls, and one horn.
                float horn = 0.0f;
                for (float at : events)
                    if (t >= at && t < at + 0.6f)
                        horn = (std::sin(kTwoPi * 392.0f * t) + std::sin(kTwoPi * 494.0f * t)) *
                               std::min(1.0f, (at + 0.6f - t) * 10.0f);
                return 1.2f * low(n) * swell(t, 4, 0.35f) +
                       0.3f * band(n) * swell(t, 3, 0.1f, 0.5f) + 0.04f * horn;
            }
            case Ambience::Bed::blizzard: {
                whistle.tune(900.0f + 500.0f * swell(t, 3, 0.0f, 0.7f), 6.0f);
                return 0.5f * whistle(n) * swell(t, 2, 0.2f) + 0.25f * high(noise2.next()) +
                       0.5f * low(n) * swell(t, 5, 0.4f);
            }
            case Ambience::Bed::jungle: {
                // Insects buzzing in pulses, two kinds of bird, water running in the channel.
                const float pulse = 0.5f + 0.5f * std::sin(kTwoPi * 28.0f * t);
                return 0.25f * high(n) * pulse * swell(t, 3, 0.3f) +
                       0.15f * chirps(t, events, 2200.0f, 3400.0f, 3) +
                       0.12f * chirps(t, events2, 4200.0f, 2600.0f, 5) +
                       0.2f * band(noise2.next()) * swell(t, 7, 0.6f);
            }
        }
        return 0.0f;
    }
};

}  // namespace

std::shared_ptr<const engine::AudioClip> render_ambience(const Ambience& ambience,
                                                         const std::string& name) {
    if (ambience.volume <= 0.0f) return nullptr;
    // Made once a process for each bed, loudness and name: a location opened again, or retried,
    // does not pay for the synthesis a second time.
    static std::map<std::tuple<int, float, std::string>, std::shared_ptr<const engine::AudioClip>>
        made;
    auto& kept = made[{int(ambience.bed), ambience.volume, name}];
    if (kept) return kept;
    const auto length = std::size_t(kAmbienceSeconds * engine::kAudioRate);
    const auto fade = std::size_t(kFade * engine::kAudioRate);
    std::vector<float> raw(length + fade);
    Bed bed(ambience.bed);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = bed(float(i) / engine::kAudioRate);
    // The end laid over the start with equal power, so the last sample runs on into the first.
    std::vector<float> loop(raw.begin(), raw.begin() + std::ptrdiff_t(length));
    for (std::size_t i = 0; i < fade; ++i) {
        const float w = float(i) / float(fade);
        loop[i] = raw[i] * std::sqrt(w) + raw[length + i] * std::sqrt(1.0f - w);
    }
    float loudest = 1e-9f;
    for (float s : loop)
        loudest = std::max(loudest, std::abs(s));
    const float scale = ambience.volume / loudest;
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->samples.reserve(loop.size());
    for (float s : loop)
        clip->samples.push_back(std::int16_t(std::clamp(s * scale, -1.0f, 1.0f) * 32000.0f));
    kept = clip;
    return clip;
}

}  // namespace content
