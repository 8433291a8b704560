/*
 * Computes clips sample by sample, works out how a world sound reaches the ears, and runs voices
 * on the world's audio device. A spatial source asks its world's listener for a place, starts the
 * voice with it, then hands the voice to that listener, which places it again in late_update until
 * the device reports it ended. Listeners find each other through one process-wide list that
 * on_enable and on_disable maintain. The recording device at the end produces no sound: a clock
 * and a list of end times decide what still plays.
 */
#include "engine/audio.h"
#include "engine/synth.h"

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
// Clamping comes first because a value beyond full scale would not fit 16 bits; 1.0 becomes 32767
// and -1.0 becomes -32767.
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
        // The ramp covers the last 441 samples: the final one has n - i = 1 and is scaled by
        // 1/441.
        float env = std::min(1.0f, float(n - i) / (0.01f * kAudioRate));  // no click at the end
        c->samples[i] =
            to_sample(volume * env * std::sin(2.0f * std::numbers::pi_v<float> * hz * t));
    }
    return c;
}

std::shared_ptr<const AudioClip> click() {
    // Built on the first call and shared by later ones. The decay reaches about e^-6.4, or 0.002,
    // by 0.04 s, so no end fade is needed.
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

std::shared_ptr<const AudioClip> beep() {
    static auto c = tone("beep", 880.0f, 0.15f);
    return c;
}

}  // namespace clips

// --- synthesis

namespace synth {

void Filter::tune(float hz, float q) {
    // Keeping hz at or below 0.45 of the sample rate (19845) holds w under pi, so sin(w) and alpha
    // stay positive. The floor on q prevents a division by zero.
    const float w = kTwoPi * std::clamp(hz, 10.0f, 0.45f * kAudioRate) / kAudioRate;
    const float cw = std::cos(w), alpha = std::sin(w) / (2.0f * std::max(q, 0.05f));
    const float a0 = 1.0f + alpha;
    switch (kind_) {
        case Kind::low_pass:
            b0_ = b2_ = (1.0f - cw) * 0.5f / a0;
            b1_ = (1.0f - cw) / a0;
            break;
        case Kind::high_pass:
            b0_ = b2_ = (1.0f + cw) * 0.5f / a0;
            b1_ = -(1.0f + cw) / a0;
            break;
        case Kind::band_pass:  // 0 dB at the centre
            b0_ = alpha / a0;
            b1_ = 0.0f;
            b2_ = -alpha / a0;
            break;
    }
    // The feedback terms are the same for all three kinds; only the b terms above choose what
    // passes. All are stored already divided by a0.
    a1_ = -2.0f * cw / a0;
    a2_ = (1.0f - alpha) / a0;
}

// Two passes, since the loudest value must be known before anything can be scaled to peak. fn is
// called once a sample in rising time order, so it may carry state such as a filter between calls.
std::shared_ptr<const AudioClip> render(std::string name, float seconds, float peak,
                                        const std::function<float(float t)>& fn) {
    auto c = clips::make(std::move(name), seconds);
    std::vector<float> v(c->samples.size());
    // Starts just above zero so that a silent fn still gives a finite scale.
    float loudest = 1e-9f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = fn(float(i) / kAudioRate);
        loudest = std::max(loudest, std::abs(v[i]));
    }
    const float scale = peak / loudest;
    const std::size_t fade = std::size_t(0.005f * kAudioRate);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t left = v.size() - i;
        const float tail = left < fade ? float(left) / float(fade) : 1.0f;
        c->samples[i] = clips::to_sample(v[i] * scale * tail);
    }
    return c;
}

}  // namespace synth

// --- placing world sounds

float distance_gain(float distance, float min_distance, float max_distance) {
    if (distance >= max_distance) return 0.0f;
    const float near = std::max(min_distance, 0.01f);
    // With a min of 2 and a max of 50, a sound at 10 m gets 2/10 = 0.2. At 45 m, past the fade
    // start of 37.5, it gets 2/45 times 5/12.5, about 0.018.
    const float g = near / std::max(distance, near);
    const float fade_from = max_distance * 0.75f;
    return distance <= fade_from ? g : g * (max_distance - distance) / (max_distance - fade_from);
}

SoundPlace place_sound(glm::vec3 ear, glm::vec3 right, glm::vec3 where, float min_distance,
                       float max_distance) {
    SoundPlace p;
    const glm::vec3 d = where - ear;
    p.distance = glm::length(d);
    // The ears turn with the view but not with its pitch: the angle is taken on the ground.
    glm::vec3 side(right.x, 0.0f, right.z);
    // A right vector with almost no ground part cannot be normalized without yielding NaN, so
    // world x stands in.
    if (glm::dot(side, side) < 1e-8f) side = glm::vec3(1.0f, 0.0f, 0.0f);
    side = glm::normalize(side);
    const glm::vec3 ahead = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), side);
    const float x = glm::dot(d, side), z = glm::dot(d, ahead);
    if (x * x + z * z > 0.09f) {  // closer than 30 cm on the ground: inside the head, centred
        // x goes first so that angles run clockwise from ahead: a sound straight to the right
        // gives 90, one to the left gives -90 and becomes 270.
        p.angle = glm::degrees(std::atan2(x, z));
        if (p.angle < 0.0f) p.angle += 360.0f;
    }
    // A sound behind is heard round the head: up to 30 % quieter than the same sound ahead.
    const float behind = 0.5f * (1.0f - std::cos(glm::radians(p.angle)));
    p.gain = distance_gain(p.distance, min_distance, max_distance) * (1.0f - 0.3f * behind);
    return p;
}

MixerPosition mixer_position(const SoundPlace& place) {
    MixerPosition m;
    // The remainder is taken after rounding, because 359.6 rounds to 360 and must wrap to 0.
    int a = int(std::lround(place.angle)) % 360;
    if (a < 0) a += 360;
    m.angle = std::int16_t(a);
    // Gain is turned round into a distance: 1 gives 0, 0.2 gives 204 and 0 gives 255.
    m.distance = std::uint8_t(std::lround((1.0f - std::clamp(place.gain, 0.0f, 1.0f)) * 255.0f));
    return m;
}

void AudioDevice::set_bus_volume(AudioBus bus, float volume) {
    // clamp would let NaN through, so any value that is not finite becomes full volume.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (bus_volume_[int(bus)] == volume) return;
    // Stored before the hook runs, so a device reading bus_volume there sees the new value.
    bus_volume_[int(bus)] = volume;
    bus_volume_changed(bus);
}

// --- AudioSource

void AudioSource::awake() {
    if (play_on_awake) play();
}

VoiceId AudioSource::start_voice(const std::shared_ptr<const AudioClip>& c, bool looped, float vol,
                                 float min_reach, float max_reach, bool follow) {
    VoiceSettings s;
    s.loop = looped;
    s.volume = vol;
    s.bus = bus;
    AudioListener* ears = spatial ? AudioListener::of(world()) : nullptr;
    const glm::vec3 where = ears ? transform().position() : glm::vec3(0.0f);
    if (ears) {
        s.placed = true;
        s.place = ears->place(where, min_reach, max_reach);
        // A loop starts even when silent, because the listener may come within reach later and
        // late_update will then raise its gain.
        if (s.place.gain <= 0.0f && !looped) return 0;  // out of earshot: nobody hears it
    }
    const VoiceId v = world().audio().play(c, s, game_object().name);
    if (ears && v) ears->track(v, where, follow ? this : nullptr, min_reach, max_reach);
    return v;
}

void AudioSource::play() {
    if (!clip) return;
    // voice_ holds a single id, so the old voice must end before it is overwritten or nothing here
    // could stop it. With no clip the return above leaves the current voice running.
    stop();
    voice_ = start_voice(clip, loop, volume, min_distance, max_distance, true);
    paused_ = false;
}

void AudioSource::play_one_shot(const std::shared_ptr<const AudioClip>& one_shot,
                                float volume_scale) {
    play_one_shot(one_shot, volume_scale, min_distance, max_distance);
}

void AudioSource::play_one_shot(const std::shared_ptr<const AudioClip>& one_shot,
                                float volume_scale, float min_reach, float max_reach) {
    // The voice id is dropped, so shots may overlap and stop() or pause() does not reach them.
    // They stay where they were fired, as follow is false.
    if (one_shot) start_voice(one_shot, false, volume * volume_scale, min_reach, max_reach, false);
}

void AudioSource::stop() {
    if (voice_) {
        world().audio().stop(voice_);
        // The tracked entry may point back at this source, so it must go together with the voice.
        AudioListener::forget_everywhere(world(), voice_);
    }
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
    // voice_ keeps its id after a clip runs out, so the device has to be asked. A paused source
    // answers false here, although the device counts its voice as playing.
    return voice_ && !paused_ && world().audio().is_playing(voice_);
}

void AudioSource::on_disable() {
    stop();
}

// --- AudioListener

namespace {
// Enabled listeners of every world in the process, latest last. Few: one a scene.
std::vector<AudioListener*>& listeners() {
    static std::vector<AudioListener*> all;
    return all;
}
}  // namespace

AudioListener* AudioListener::of(const World& world) {
    auto& all = listeners();
    // Searched from the back so the latest enabled wins; when it is disabled, the one enabled
    // before it takes over.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (&(*it)->world() == &world) return *it;
    return nullptr;
}

void AudioListener::forget_everywhere(const World& world, VoiceId voice) {
    // Visits every listener of the world, as a newer one may have been enabled since the voice was
    // tracked.
    for (AudioListener* l : listeners())
        if (&l->world() == &world) l->forget(voice);
}

SoundPlace AudioListener::place(glm::vec3 where, float min_distance, float max_distance) const {
    return place_sound(transform().position(), transform().right(), where, min_distance,
                       max_distance);
}

void AudioListener::track(VoiceId voice, glm::vec3 where, const AudioSource* follow,
                          float min_distance, float max_distance) {
    if (count_ == kTracked) {  // the oldest keeps the place it started from
        std::move(tracked_.begin() + 1, tracked_.end(), tracked_.begin());
        --count_;
    }
    tracked_[std::size_t(count_++)] = {voice, where, follow, min_distance, max_distance};
}

void AudioListener::forget(VoiceId voice) {
    for (int i = 0; i < count_; ++i)
        if (tracked_[std::size_t(i)].voice == voice) {
            // Closing the gap by shifting keeps the entries in starting order, which track()
            // relies on to drop the oldest.
            std::move(tracked_.begin() + i + 1, tracked_.begin() + count_, tracked_.begin() + i);
            --count_;
            return;
        }
}

void AudioListener::on_enable() {
    auto& all = listeners();
    if (all.capacity() == 0) all.reserve(8);
    // Removing first prevents a double entry and moves a listener enabled again to the end, where
    // of() finds it first.
    std::erase(all, this);
    all.push_back(this);
}

void AudioListener::on_disable() {
    std::erase(listeners(), this);
    count_ = 0;
}

void AudioListener::late_update() {
    // After everything moved this frame: each sounding world sound from where it is now.
    AudioDevice& device = world().audio();
    // Compacts in place: kept never passes i, so a write only lands on an entry already read.
    // Paused voices count as playing and stay tracked.
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        Tracked t = tracked_[std::size_t(i)];
        if (!device.is_playing(t.voice)) continue;
        if (t.follow) t.where = t.follow->transform().position();
        device.set_place(t.voice, place(t.where, t.min_distance, t.max_distance));
        tracked_[std::size_t(kept++)] = t;
    }
    count_ = kept;
}

// --- RecordingAudio

RecordingAudio::RecordingAudio() {
    voices_.reserve(64);   // more at once than any fight sounds
    names_.reserve(4096);  // far more than all of the game's clip names
    counts_.reserve(256);
}

std::size_t RecordingAudio::counted(std::string_view clip) const {
    std::size_t i = 0;
    while (i < counts_.size() &&
           std::string_view(names_).substr(counts_[i].at, counts_[i].size) != clip)
        ++i;
    return i;
}

VoiceId RecordingAudio::play(const std::shared_ptr<const AudioClip>& clip,
                             const VoiceSettings& settings, const std::string& source) {
    if (!clip) return 0;
    PlayedSound& p = played_.next();  // every field set: the slot may hold an older play
    p.clip = clip->name;
    p.source = source;
    p.time = now_;
    p.loop = settings.loop;
    p.volume = std::clamp(settings.volume, 0.0f, 1.0f) * bus_volume(settings.bus);
    p.bus = settings.bus;
    p.placed = settings.placed;
    p.place = settings.placed ? settings.place : SoundPlace{};
    p.mixer = settings.placed ? mixer_position(settings.place) : MixerPosition{};
    if (const std::size_t i = counted(clip->name); i < counts_.size()) {
        ++counts_[i].plays;
    } else {
        // The offset is read before the name is appended: after "click" at 0, "beep" is stored at
        // 5 with size 4.
        counts_.push_back({std::uint32_t(names_.size()), std::uint32_t(clip->name.size()), 1});
        names_ += clip->name;
    }
    VoiceId id = next_++;
    double ends = settings.loop ? std::numeric_limits<double>::infinity() : now_ + clip->seconds();
    voices_.push_back({id, ends, false, 0.0, settings.placed, settings.place});
    // Ended voices are cleared out only here, so they can linger until the next play; queries
    // therefore compare the end time too. A paused voice is kept, since its end time is not yet
    // shifted.
    std::erase_if(voices_, [&](const Voice& v) { return !v.paused && v.ends < now_; });
    return id;
}

void RecordingAudio::stop(VoiceId voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void RecordingAudio::set_paused(VoiceId voice, bool paused) {
    for (Voice& v : voices_) {
        // Pausing twice must not overwrite paused_at, or the first part of the pause would be lost
        // on resuming.
        if (v.id != voice || v.paused == paused) continue;
        if (paused) {
            v.paused_at = now_;
        } else {
            // The end moves by the length of the pause: ending at 5, paused at 3 and resumed at
            // 10, it ends at 12 with its 2 seconds intact. Infinity stays infinity for loops.
            v.ends += now_ - v.paused_at;
        }
        v.paused = paused;
    }
}

void RecordingAudio::set_place(VoiceId voice, const SoundPlace& place) {
    for (Voice& v : voices_)
        if (v.id == voice && v.placed) v.place = place;
}

std::optional<SoundPlace> RecordingAudio::place_now(VoiceId voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice && v.placed && (v.paused || v.ends >= now_)) return v.place;
    return std::nullopt;
}

bool RecordingAudio::is_playing(VoiceId voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice) return v.paused || v.ends >= now_;
    return false;
}

int RecordingAudio::count(std::string_view clip) const {
    const std::size_t i = counted(clip);
    return i < counts_.size() ? counts_[i].plays : 0;
}

}  // namespace engine
