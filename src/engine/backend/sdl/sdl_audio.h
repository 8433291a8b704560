// Sound through SDL_mixer. Without a sound card it falls back to SDL's dummy driver (said once),
// and if even that fails it stays silent but still tracks each voice for its clip's length, so
// the game's "is it still playing" checks behave the same everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio_device.h"

struct Mix_Chunk;

namespace engine {

// Loads SDL_mixer (once a process; a device opening later finds it loaded). A window calls this
// on a thread of its own while the display and GL start.
void preload_mixer();

class SdlAudio final : public AudioDevice {
public:
    // `open_device` false skips the mixer entirely (the silent tracker).
    explicit SdlAudio(bool open_device = true);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    using AudioDevice::play;
    VoiceId play(const std::shared_ptr<const AudioClip>& clip, const VoiceSettings& settings,
                 const std::string& source) override;
    void stop(VoiceId voice) override;
    void set_paused(VoiceId voice, bool paused) override;
    void set_volume(VoiceId voice, float volume) override;
    void set_place(VoiceId voice, const SoundPlace& place) override;
    bool is_playing(VoiceId voice) const override;
    void set_muted(bool muted) override;
    void update(double unscaled_dt) override;

    bool mixing() const { return mixer_open_; }  // false: the silent tracker
    std::size_t cached_clips() const { return chunks_.size(); }

protected:
    void bus_volume_changed(AudioBus bus) override;

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;  // kept alive while it may sound
        int channel = -1;
        bool loop = false;
        bool paused = false;  // by the game; muting is separate
        bool placed = false;  // a world sound: the mixer's position effect pans it
        AudioBus bus = AudioBus::effects;
        float volume = 1.0f;     // the source's own
        double remaining = 0.0;  // silent tracker only
    };
    struct Chunk {
        std::weak_ptr<const AudioClip> clip;  // a new clip at a recycled address is not this one
        std::vector<std::uint8_t> pcm;        // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };

    bool open_mixer(std::string& reason);
    Mix_Chunk* chunk_for(const std::shared_ptr<const AudioClip>& clip);
    bool sounding(VoiceId id, const Voice& v) const;
    int channel_volume(const Voice& v) const;

    bool mixer_open_ = false;
    bool own_audio_hint_ = false;
    bool muted_ = false;
    int freq_ = 0, channels_ = 0;
    std::uint16_t format_ = 0;
    VoiceId next_id_ = 1;
    std::unordered_map<VoiceId, Voice> voices_;
    std::vector<VoiceId> channel_owner_;  // which voice each mixer channel last started
    std::unordered_map<const AudioClip*, Chunk> chunks_;
    bool warned_no_channel_ = false;
};

}  // namespace engine
