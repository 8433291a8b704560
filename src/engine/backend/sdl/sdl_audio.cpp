#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/log.h"

namespace engine {

namespace {

// SDL_mixer is one global mixer; a second device in the process would fight over its channels.
std::atomic<bool> g_mixer_in_use{false};

constexpr int kChannels = 32;      // gunfire, footsteps, UI and voices at once
constexpr int kMaxChannels = 256;  // grown into only if a scene starts that many sounds

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own errors straight to stderr, eight lines of them on a machine without a
// sound card, before SDL reports the failure in one line we log ourselves. SDL loads ALSA at run
// time, so its error handler is reached the same way; the library stays loaded for the handler.
void quiet_alsa() {
    static const bool quiet = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set_handler =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set_handler && set_handler(&ignore_alsa_error) == 0;
    }();
    (void)quiet;
}

int mixer_volume(float volume) {
    return int(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

SdlAudio::SdlAudio(bool open_device) {
    if (!open_device) return;
    if (g_mixer_in_use.exchange(true)) {
        log::warning("Audio: another audio device already holds the mixer; this one stays silent");
        return;
    }
    std::string reason;
    if (open_mixer(reason)) {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "dummy") == 0)
            log::info("Audio: dummy driver selected; running silent");
        else
            log::info("Audio: {} Hz, {} channel(s) on {}", freq_, channels_, driver ? driver : "?");
        return;
    }
    // No sound card (a server, a CI machine): the dummy driver keeps timing real.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    own_audio_hint_ = true;
    std::string dummy_reason;
    if (open_mixer(dummy_reason)) {
        log::warning("Audio: no sound device ({}); running silent", reason);
        return;
    }
    log::warning("Audio: no sound device ({}; dummy driver: {}); running silent", reason,
                 dummy_reason);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    own_audio_hint_ = false;
    g_mixer_in_use = false;
}

SdlAudio::~SdlAudio() {
    if (!mixer_open_) return;
    Mix_HaltChannel(-1);
    for (auto& [ptr, c] : chunks_)
        Mix_FreeChunk(c.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (own_audio_hint_) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    g_mixer_in_use = false;
}

bool SdlAudio::open_mixer(std::string& reason) {
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kAudioRate, AUDIO_S16SYS, 2, 1024) != 0) {
        reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_QuerySpec(&freq_, &format_, &channels_);
    channel_owner_.assign(std::size_t(Mix_AllocateChannels(kChannels)), 0);
    mixer_open_ = true;
    return true;
}

Mix_Chunk* SdlAudio::chunk_for(const std::shared_ptr<const AudioClip>& clip) {
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        Mix_FreeChunk(it->second.chunk);  // an old clip's sound at a reused address
        chunks_.erase(it);
    }
    // Clips are mono 16-bit at kAudioRate; the device may differ (stereo, another rate).
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, kAudioRate, SDL_AudioFormat(format_),
                          Uint8(channels_), freq_) < 0) {
        log::warning("Audio: cannot convert clip {} ({})", clip->name, SDL_GetError());
        return nullptr;
    }
    Chunk& c = chunks_[clip.get()];
    c.clip = clip;
    const std::size_t bytes = clip->samples.size() * sizeof(std::int16_t);
    c.pcm.resize(bytes * std::size_t(std::max(1, cvt.len_mult)));
    std::memcpy(c.pcm.data(), clip->samples.data(), bytes);
    std::size_t length = bytes;
    if (cvt.needed) {
        cvt.buf = c.pcm.data();
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            log::warning("Audio: cannot convert clip {} ({})", clip->name, SDL_GetError());
            chunks_.erase(clip.get());
            return nullptr;
        }
        length = std::size_t(cvt.len_cvt);
    }
    c.pcm.resize(length);
    // QuickLoad keeps pointing at our buffer and never frees it; the buffer lives in the cache.
    c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), Uint32(c.pcm.size()));
    if (!c.chunk) {
        log::warning("Audio: cannot load clip {} ({})", clip->name, Mix_GetError());
        chunks_.erase(clip.get());
        return nullptr;
    }
    return c.chunk;
}

int SdlAudio::channel_volume(const Voice& v) const {
    return mixer_volume(v.volume * bus_volume(v.bus));
}

VoiceId SdlAudio::play(const std::shared_ptr<const AudioClip>& clip, const VoiceSettings& settings,
                       const std::string& /*source*/) {
    if (!clip) return 0;
    const bool loop = settings.loop;
    Voice v;
    v.clip = clip;
    v.loop = loop;
    v.placed = settings.placed;
    v.bus = settings.bus;
    v.volume = settings.volume;
    v.remaining = clip->seconds();
    const VoiceId id = next_id_++;
    if (next_id_ == 0) next_id_ = 1;

    if (mixer_open_ && !clip->samples.empty()) {
        Mix_Chunk* chunk = chunk_for(clip);
        if (!chunk) return 0;
        // Pick a free channel ourselves so its volume is set before the first sample plays.
        int channel = -1;
        for (int ch = 0; ch < int(channel_owner_.size()) && channel < 0; ++ch)
            if (!Mix_Playing(ch)) channel = ch;
        if (channel < 0 && int(channel_owner_.size()) < kMaxChannels) {
            channel = int(channel_owner_.size());
            channel_owner_.resize(std::size_t(
                Mix_AllocateChannels(std::min(kMaxChannels, int(channel_owner_.size()) * 2))));
            if (channel >= int(channel_owner_.size())) channel = -1;
        }
        if (channel < 0) {
            if (!warned_no_channel_)
                log::warning("Audio: all {} channels busy; {} not played", channel_owner_.size(),
                             clip->name);
            warned_no_channel_ = true;
            return 0;
        }
        Mix_Volume(channel, channel_volume(v));
        // A halted or finished channel drops its effects, so a free one starts unpanned.
        if (settings.placed) {
            const MixerPosition at = mixer_position(settings.place);
            Mix_SetPosition(channel, at.angle, at.distance);  // right ahead and here: no effect
        }
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            log::warning("Audio: cannot play {} ({})", clip->name, Mix_GetError());
            return 0;
        }
        if (muted_) Mix_Pause(channel);
        channel_owner_[std::size_t(channel)] = id;
        v.channel = channel;
    }
    voices_.emplace(id, std::move(v));
    return id;
}

bool SdlAudio::sounding(VoiceId id, const Voice& v) const {
    if (v.clip->samples.empty()) return false;
    if (!mixer_open_) return v.loop || v.remaining > 0.0;
    if (v.channel < 0 || channel_owner_[std::size_t(v.channel)] != id) return false;
    if (!Mix_Playing(v.channel)) return false;  // paused channels count as playing
    auto it = chunks_.find(v.clip.get());
    return it != chunks_.end() && Mix_GetChunk(v.channel) == it->second.chunk;
}

void SdlAudio::stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (mixer_open_ && sounding(voice, it->second)) {
        Mix_HaltChannel(it->second.channel);
        channel_owner_[std::size_t(it->second.channel)] = 0;
    }
    voices_.erase(it);
}

void SdlAudio::set_paused(VoiceId voice, bool paused) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.paused = paused;
    if (!mixer_open_ || !sounding(voice, it->second)) return;
    if (paused)
        Mix_Pause(it->second.channel);
    else if (!muted_)
        Mix_Resume(it->second.channel);
}

void SdlAudio::set_volume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    if (!mixer_open_ || !sounding(voice, it->second)) return;
    Mix_Volume(it->second.channel, channel_volume(it->second));
}

void SdlAudio::set_place(VoiceId voice, const SoundPlace& place) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.placed || !mixer_open_ || !sounding(voice, it->second))
        return;
    const MixerPosition at = mixer_position(place);
    Mix_SetPosition(it->second.channel, at.angle, at.distance);
}

void SdlAudio::bus_volume_changed(AudioBus bus) {
    if (!mixer_open_) return;
    for (auto& [id, v] : voices_)
        if (v.bus == bus && sounding(id, v)) Mix_Volume(v.channel, channel_volume(v));
}

bool SdlAudio::is_playing(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && sounding(voice, it->second);
}

void SdlAudio::set_muted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    if (!mixer_open_) return;
    if (muted) {
        // Paused, not just quiet: a sound resumes where it was when the player comes back.
        Mix_MasterVolume(0);
        Mix_Pause(-1);
        return;
    }
    Mix_MasterVolume(MIX_MAX_VOLUME);
    for (auto& [id, v] : voices_)
        if (!v.paused && sounding(id, v)) Mix_Resume(v.channel);
}

void SdlAudio::update(double unscaled_dt) {
    if (!mixer_open_ && !muted_) {
        for (auto& [id, v] : voices_)
            if (!v.paused) v.remaining -= unscaled_dt;
    }
    // Finished voices let go of their clips, and sounds of clips nobody holds are freed.
    for (auto it = voices_.begin(); it != voices_.end();)
        it = sounding(it->first, it->second) ? std::next(it) : voices_.erase(it);
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.clip.expired()) {
            Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
