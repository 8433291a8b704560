// Audio sources on scene objects, and the recording device that headless runs play into.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_device.h"
#include "engine/component.h"

namespace engine {

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool play_on_awake = false;
    float volume = 1.0f;

    void play();
    void play_one_shot(const std::shared_ptr<const AudioClip>& one_shot, float volume_scale = 1.0f);
    void stop();
    void pause();
    void unpause();
    bool is_playing() const;
    bool is_paused() const { return paused_; }

    void awake() override;
    void on_disable() override;

private:
    VoiceId voice_ = 0;
    bool paused_ = false;
};

struct PlayedSound {
    std::string clip;
    std::string source;  // object name
    double time = 0.0;   // unscaled seconds since the device was made
    bool loop = false;
};

// Plays nothing and remembers what played, who played it, and how long it lasts: every play
// counted by clip, the details of the latest kPlayedWindow, so a long headless run stays small.
class RecordingAudio : public AudioDevice {
public:
    VoiceId play(const std::shared_ptr<const AudioClip>& clip, bool loop, float volume,
                 const std::string& source) override;
    void stop(VoiceId voice) override;
    void set_paused(VoiceId voice, bool paused) override;
    void set_volume(VoiceId, float) override {}
    bool is_playing(VoiceId voice) const override;
    void set_muted(bool) override {}
    void update(double unscaled_dt) override { now_ += unscaled_dt; }

    static constexpr std::size_t kPlayedWindow = 10000;
    const std::deque<PlayedSound>& played() const { return played_; }  // oldest first
    int count(std::string_view clip) const;  // plays of `clip` since the last clear()
    void clear() {
        played_.clear();
        counts_.clear();
    }

private:
    struct Voice {
        VoiceId id;
        double ends;  // unscaled time, infinity while looping
        bool paused;
        double paused_at;
    };
    std::deque<PlayedSound> played_;
    std::map<std::string, int, std::less<>> counts_;
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
    double now_ = 0.0;
};

}  // namespace engine
