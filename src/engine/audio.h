// Audio sources on scene objects, the listener that hears them, and the recording device that
// headless runs play into.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio_device.h"
#include "engine/component.h"

namespace engine {

class AudioListener;

// How loud a world sound is at `distance` metres: full up to `min_distance`, then falling as
// min/distance (half as loud each time the distance doubles), faded to silence over the last
// quarter before `max_distance`.
float distance_gain(float distance, float min_distance, float max_distance);
// A world sound at `where` heard by ears at `ear` whose right hand points along `right`: its
// angle on the ground, its distance, and its gain, a little lower from behind than from ahead
// (stereo alone cannot tell the two apart).
SoundPlace place_sound(glm::vec3 ear, glm::vec3 right, glm::vec3 where, float min_distance,
                       float max_distance);

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool play_on_awake = false;
    float volume = 1.0f;
    AudioBus bus = AudioBus::effects;
    // A world sound: heard from where the object is, panned toward its side and quieter with
    // distance from the scene's listener; out of earshot it does not start at all. Off: the same
    // in both ears wherever it is (screens, music, the player's own gun).
    bool spatial = false;
    float min_distance = 2.0f;   // metres: as loud as it gets this close
    float max_distance = 50.0f;  // metres: silent from here on

    void play();
    void play_one_shot(const std::shared_ptr<const AudioClip>& one_shot, float volume_scale = 1.0f);
    // A world sound with its own reach (footsteps carry less far than gunfire).
    void play_one_shot(const std::shared_ptr<const AudioClip>& one_shot, float volume_scale,
                       float min_reach, float max_reach);
    void stop();
    void pause();
    void unpause();
    bool is_playing() const;
    bool is_paused() const { return paused_; }

    void awake() override;
    void on_disable() override;

private:
    VoiceId start_voice(const std::shared_ptr<const AudioClip>& c, bool looped, float vol,
                        float min_reach, float max_reach, bool follow);

    VoiceId voice_ = 0;
    bool paused_ = false;
};

// The ears of the scene, on the camera the player looks through. World sounds are placed by
// their angle and distance from it, and kept placed while they sound as the player turns.
// Without one, world sounds play the same in both ears.
class AudioListener : public Component {
public:
    static constexpr int kTracked = 64;  // world sounds kept placed at once; more keep their start

    // The enabled listener of `world` (the latest enabled), or null.
    static AudioListener* of(const World& world);
    // A voice ended early (its source stopped it): no listener of `world` keeps it any more.
    static void forget_everywhere(const World& world, VoiceId voice);

    SoundPlace place(glm::vec3 where, float min_distance, float max_distance) const;
    // Keeps `voice` placed while it sounds: at `where`, or following `follow` when set.
    void track(VoiceId voice, glm::vec3 where, const AudioSource* follow, float min_distance,
               float max_distance);
    void forget(VoiceId voice);
    int tracked() const { return count_; }

    void on_enable() override;
    void on_disable() override;
    void late_update() override;

private:
    struct Tracked {
        VoiceId voice = 0;
        glm::vec3 where{0.0f};
        const AudioSource* follow = nullptr;
        float min_distance = 0.0f, max_distance = 0.0f;
    };
    std::array<Tracked, kTracked> tracked_{};
    int count_ = 0;
};

struct PlayedSound {
    std::string clip;
    std::string source;  // object name
    double time = 0.0;   // unscaled seconds since the device was made
    bool loop = false;
    float volume = 1.0f;  // as the mixer gets it: the source's volume times its bus volume
    AudioBus bus = AudioBus::effects;
    bool placed = false;  // a world sound; `place` and `mixer` say where it was heard from
    SoundPlace place;
    MixerPosition mixer;
};

// The latest plays, oldest first, in a ring of fixed room: once full, a new play takes the
// oldest slot and its strings' storage, so a steady headless run allocates nothing.
class PlayedSounds {
public:
    explicit PlayedSounds(std::size_t room) : room_(room) { slots_.reserve(room); }

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const PlayedSound& operator[](std::size_t i) const {
        return slots_[(first_ + i) % slots_.size()];
    }
    const PlayedSound& front() const { return (*this)[0]; }
    const PlayedSound& back() const { return (*this)[size() - 1]; }

    class iterator {
    public:
        using value_type = PlayedSound;
        using difference_type = std::ptrdiff_t;
        iterator(const PlayedSounds* ring, std::size_t i) : ring_(ring), i_(i) {}
        const PlayedSound& operator*() const { return (*ring_)[i_]; }
        const PlayedSound* operator->() const { return &(*ring_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const PlayedSounds* ring_;
        std::size_t i_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    // The slot of a new play, as the latest: a fresh one until the ring is full, then the oldest.
    PlayedSound& next() {
        if (slots_.size() < room_) return slots_.emplace_back();
        PlayedSound& slot = slots_[first_];
        first_ = (first_ + 1) % room_;
        return slot;
    }
    void clear() {
        slots_.clear();
        first_ = 0;
    }

private:
    std::size_t room_;
    std::vector<PlayedSound> slots_;  // room_ reserved at once
    std::size_t first_ = 0;           // the oldest, once full
};

// Plays nothing and remembers what played, who played it, how loud and from where, and how
// long it lasts: every play counted by clip, the details of the latest kPlayedWindow, so a long
// headless run stays small.
class RecordingAudio : public AudioDevice {
public:
    using AudioDevice::play;
    RecordingAudio();
    VoiceId play(const std::shared_ptr<const AudioClip>& clip, const VoiceSettings& settings,
                 const std::string& source) override;
    void stop(VoiceId voice) override;
    void set_paused(VoiceId voice, bool paused) override;
    void set_volume(VoiceId, float) override {}
    void set_place(VoiceId voice, const SoundPlace& place) override;
    bool is_playing(VoiceId voice) const override;
    void set_muted(bool) override {}
    void update(double unscaled_dt) override { now_ += unscaled_dt; }

    static constexpr std::size_t kPlayedWindow = 10000;
    const PlayedSounds& played() const { return played_; }  // oldest first
    int count(std::string_view clip) const;  // plays of `clip` since the last clear()
    void clear() {
        played_.clear();
        names_.clear();
        counts_.clear();
    }
    // Where a placed voice is heard from now (it follows the listener); empty once it ended.
    std::optional<SoundPlace> place_now(VoiceId voice) const;

protected:
    void bus_volume_changed(AudioBus) override {}

private:
    struct Voice {
        VoiceId id;
        double ends;  // unscaled time, infinity while looping
        bool paused;
        double paused_at;
        bool placed;
        SoundPlace place;
    };
    PlayedSounds played_{kPlayedWindow};
    // Plays by clip name, the names end to end in one buffer: room for them is taken up front,
    // so the first play of a new name in a fight asks for no memory.
    struct Count {
        std::uint32_t at, size;  // the name in names_
        int plays;
    };
    std::size_t counted(std::string_view clip) const;  // its index, or counts_.size()
    std::string names_;
    std::vector<Count> counts_;
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
    double now_ = 0.0;
};

}  // namespace engine
