#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/game_object.h"
#include "engine/world.h"

namespace engine {

// --- clips made in code

namespace clips {

namespace {
std::shared_ptr<AudioClip> make(std::string name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->samples.resize(std::size_t(seconds * kAudioRate));
    return c;
}
std::int16_t to_sample(float v) {
    return std::int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}
}  // namespace

std::shared_ptr<const AudioClip> tone(const std::string& name, float hz, float seconds,
                                      float volume) {
    auto c = make(name, seconds);
    const std::size_t n = c->samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        float t = float(i) / kAudioRate;
        float env = std::min(1.0f, float(n - i) / (0.01f * kAudioRate));  // no click at the end
        c->samples[i] =
            to_sample(volume * env * std::sin(2.0f * std::numbers::pi_v<float> * hz * t));
    }
    return c;
}

std::shared_ptr<const AudioClip> click() {
    static auto c = [] {
        auto c = make("click", 0.04f);
        for (std::size_t i = 0; i < c->samples.size(); ++i) {
            float t = float(i) / kAudioRate;
            c->samples[i] = to_sample(0.6f * std::exp(-t * 160.0f) *
                                      std::sin(2.0f * std::numbers::pi_v<float> * 1800.0f * t));
        }
        return std::shared_ptr<const AudioClip>(c);
    }();
    return c;
}

std::shared_ptr<const AudioClip> typing_tick() {
    static auto c = [] {
        auto c = make("typing_tick", 0.02f);
        for (std::size_t i = 0; i < c->samples.size(); ++i) {
            float t = float(i) / kAudioRate;
            c->samples[i] = to_sample(0.35f * std::exp(-t * 300.0f) *
                                      std::sin(2.0f * std::numbers::pi_v<float> * 3200.0f * t));
        }
        return std::shared_ptr<const AudioClip>(c);
    }();
    return c;
}

std::shared_ptr<const AudioClip> shot() {
    static auto c = [] {
        auto c = make("shot", 0.25f);
        std::uint32_t noise = 0x12345678u;  // fixed: the same shot every run
        for (std::size_t i = 0; i < c->samples.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            float white = float(noise >> 8) / float(1u << 24) * 2.0f - 1.0f;
            float t = float(i) / kAudioRate;
            c->samples[i] = to_sample(0.8f * std::exp(-t * 18.0f) * white);
        }
        return std::shared_ptr<const AudioClip>(c);
    }();
    return c;
}

std::shared_ptr<const AudioClip> beep() {
    static auto c = tone("beep", 880.0f, 0.15f);
    return c;
}

}  // namespace clips

// --- AudioSource

void AudioSource::awake() {
    if (play_on_awake) play();
}

void AudioSource::play() {
    if (!clip) return;
    stop();
    voice_ = world().audio().play(clip, loop, volume, game_object().name);
    paused_ = false;
}

void AudioSource::play_one_shot(const std::shared_ptr<const AudioClip>& one_shot,
                                float volume_scale) {
    if (one_shot) world().audio().play(one_shot, false, volume * volume_scale, game_object().name);
}

void AudioSource::stop() {
    if (voice_) world().audio().stop(voice_);
    voice_ = 0;
    paused_ = false;
}

void AudioSource::pause() {
    if (!voice_ || paused_) return;
    world().audio().set_paused(voice_, true);
    paused_ = true;
}

void AudioSource::unpause() {
    if (!voice_ || !paused_) return;
    world().audio().set_paused(voice_, false);
    paused_ = false;
}

bool AudioSource::is_playing() const {
    return voice_ && !paused_ && world().audio().is_playing(voice_);
}

void AudioSource::on_disable() {
    stop();
}

// --- RecordingAudio

VoiceId RecordingAudio::play(const std::shared_ptr<const AudioClip>& clip, bool loop, float,
                             const std::string& source) {
    played_.push_back({clip->name, source, now_, loop});
    if (played_.size() > kPlayedWindow) played_.pop_front();
    auto counted = counts_.find(clip->name);
    if (counted == counts_.end()) counted = counts_.emplace(clip->name, 0).first;
    ++counted->second;
    VoiceId id = next_++;
    double ends = loop ? std::numeric_limits<double>::infinity() : now_ + clip->seconds();
    voices_.push_back({id, ends, false, 0.0});
    std::erase_if(voices_, [&](const Voice& v) { return !v.paused && v.ends < now_; });
    return id;
}

void RecordingAudio::stop(VoiceId voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void RecordingAudio::set_paused(VoiceId voice, bool paused) {
    for (Voice& v : voices_) {
        if (v.id != voice || v.paused == paused) continue;
        if (paused) {
            v.paused_at = now_;
        } else {
            v.ends += now_ - v.paused_at;
        }
        v.paused = paused;
    }
}

bool RecordingAudio::is_playing(VoiceId voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice) return v.paused || v.ends >= now_;
    return false;
}

int RecordingAudio::count(std::string_view clip) const {
    auto it = counts_.find(clip);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace engine
