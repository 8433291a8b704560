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

// The two volumes a player sets: everything the game makes, and the music.
enum class AudioBus : std::uint8_t { effects, music };
inline constexpr int kAudioBuses = 2;

// Where a world sound is heard from, as seen from the listener.
struct SoundPlace {
    float angle = 0.0f;     // degrees clockwise from straight ahead: 90 right, 180 behind, 270 left
    float distance = 0.0f;  // metres
    float gain = 1.0f;      // what is left of its loudness at this distance and angle, 0..1
};

// A place as the mixer's position effect takes it: whole degrees and 0 (here) .. 255 (silent).
struct MixerPosition {
    std::int16_t angle = 0;
    std::uint8_t distance = 0;
};
MixerPosition mixer_position(const SoundPlace& place);

struct VoiceSettings {
    bool loop = false;
    float volume = 1.0f;  // the source's own; the bus volume comes on top
    AudioBus bus = AudioBus::effects;
    bool placed = false;  // a world sound: panned and quieter by `place`
    SoundPlace place;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts `clip` and returns its voice. `source` names who played it (the object's name).
    virtual VoiceId play(const std::shared_ptr<const AudioClip>& clip,
                         const VoiceSettings& settings, const std::string& source) = 0;
    // A plain sound on the effects bus, heard the same in both ears.
    VoiceId play(const std::shared_ptr<const AudioClip>& clip, bool loop, float volume,
                 const std::string& source) {
        VoiceSettings s;
        s.loop = loop;
        s.volume = volume;
        return play(clip, s, source);
    }
    virtual void stop(VoiceId voice) = 0;
    virtual void set_paused(VoiceId voice, bool paused) = 0;
    virtual void set_volume(VoiceId voice, float volume) = 0;  // the source's own
    // A world sound moved, or the listener turned. Ignored for a voice started without a place.
    virtual void set_place(VoiceId voice, const SoundPlace& place) = 0;
    virtual bool is_playing(VoiceId voice) const = 0;  // paused voices count as playing
    virtual void set_muted(bool muted) = 0;            // the app in the background
    virtual void update(double unscaled_dt) = 0;       // once a frame

    // The player's volumes, 0..1 (1 unless set); they reach the voices already sounding.
    void set_bus_volume(AudioBus bus, float volume);
    float bus_volume(AudioBus bus) const { return bus_volume_[int(bus)]; }

protected:
    virtual void bus_volume_changed(AudioBus bus) = 0;

private:
    float bus_volume_[kAudioBuses] = {1.0f, 1.0f};
};

// Clips until real recordings come: generated waveforms with fixed names.
namespace clips {
std::shared_ptr<const AudioClip> click();
std::shared_ptr<const AudioClip> typing_tick();
std::shared_ptr<const AudioClip> beep();
std::shared_ptr<const AudioClip> tone(const std::string& name, float hz, float seconds,
                                      float volume = 0.5f);
}  // namespace clips

}  // namespace engine
