// Sound clips made in code and the device that plays them. The headless device plays nothing
// but records every play, so tests can assert on what a player would have heard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kAudioRate = 44100;

struct AudioClip {
    std::string name;
    std::vector<std::int16_t> samples;  // mono, kAudioRate samples a second
    float seconds() const { return float(samples.size()) / kAudioRate; }
};

using VoiceId = std::uint32_t;  // 0: no voice

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts `clip` and returns its voice. `source` names who played it (the object's name).
    virtual VoiceId play(const std::shared_ptr<const AudioClip>& clip, bool loop, float volume,
                         const std::string& source) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void set_paused(VoiceId voice, bool paused) = 0;
    virtual void set_volume(VoiceId voice, float volume) = 0;
    virtual bool is_playing(VoiceId voice) const = 0;  // paused voices count as playing
    virtual void set_muted(bool muted) = 0;            // the app in the background
    virtual void update(double unscaled_dt) = 0;       // once a frame
};

// Clips until real recordings come: generated waveforms with fixed names.
namespace clips {
std::shared_ptr<const AudioClip> click();
std::shared_ptr<const AudioClip> typing_tick();
std::shared_ptr<const AudioClip> shot();
std::shared_ptr<const AudioClip> beep();
std::shared_ptr<const AudioClip> tone(const std::string& name, float hz, float seconds,
                                      float volume = 0.5f);
}  // namespace clips

}  // namespace engine
