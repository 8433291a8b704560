#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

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

// SDL_mixer, with the decoders and the synthesiser it brings (about eighteen libraries), is
// loaded when a device first opens rather than at the process's start, which it cost about
// 10 ms: a headless run never plays through it, and a window loads it while the display and
// GL start (preload_mixer).
struct MixerApi {
    int (*OpenAudio)(int, Uint16, int, int) = nullptr;
    void (*CloseAudio)() = nullptr;
    int (*QuerySpec)(int*, Uint16*, int*) = nullptr;
    int (*AllocateChannels)(int) = nullptr;
    Mix_Chunk* (*QuickLoad_RAW)(Uint8*, Uint32) = nullptr;
    void (*FreeChunk)(Mix_Chunk*) = nullptr;
    int (*PlayChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;
    int (*HaltChannel)(int) = nullptr;
    int (*Volume)(int, int) = nullptr;
    int (*MasterVolume)(int) = nullptr;
    void (*Pause)(int) = nullptr;
    void (*Resume)(int) = nullptr;
    int (*Playing)(int) = nullptr;
    int (*SetPosition)(int, Sint16, Uint8) = nullptr;
    Mix_Chunk* (*GetChunk)(int) = nullptr;
    std::string error;  // why it could not be loaded; empty when every function is here
};

template <typename Fn>
bool load(void* library, const char* name, Fn& fn, std::string& error) {
    fn = reinterpret_cast<Fn>(SDL_LoadFunction(library, name));
    if (!fn && error.empty()) error = std::string("no ") + name + " in " + ZB_MIXER_LIBRARY;
    return fn != nullptr;
}

// Loaded once for the process and kept; safe to call from any thread.
const MixerApi& mixer_api() {
    static const MixerApi api = [] {
        MixerApi m;
        void* library = SDL_LoadObject(ZB_MIXER_LIBRARY);
        if (!library) {
            m.error = SDL_GetError();
            return m;
        }
        load(library, "Mix_OpenAudio", m.OpenAudio, m.error);
        load(library, "Mix_CloseAudio", m.CloseAudio, m.error);
        load(library, "Mix_QuerySpec", m.QuerySpec, m.error);
        load(library, "Mix_AllocateChannels", m.AllocateChannels, m.error);
        load(library, "Mix_QuickLoad_RAW", m.QuickLoad_RAW, m.error);
        load(library, "Mix_FreeChunk", m.FreeChunk, m.error);
        load(library, "Mix_PlayChannelTimed", m.PlayChannelTimed, m.error);
        load(library, "Mix_HaltChannel", m.HaltChannel, m.error);
        load(library, "Mix_Volume", m.Volume, m.error);
        load(library, "Mix_MasterVolume", m.MasterVolume, m.error);
        load(library, "Mix_Pause", m.Pause, m.error);
        load(library, "Mix_Resume", m.Resume, m.error);
        load(library, "Mix_Playing", m.Playing, m.error);
        load(library, "Mix_SetPosition", m.SetPosition, m.error);
        load(library, "Mix_GetChunk", m.GetChunk, m.error);
        return m;
    }();
    return api;
}

int mixer_volume(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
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
    mixer_api().HaltChannel(-1);
    for (auto& [ptr, c] : chunks_)
        mixer_api().FreeChunk(c.chunk);
    chunks_.clear();
    mixer_api().CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (own_audio_hint_) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    g_mixer_in_use = false;
}

void preload_mixer() {
    (void)mixer_api();
}

bool SdlAudio::open_mixer(std::string& reason) {
    if (!mixer_api().error.empty()) {
        reason = mixer_api().error;
        return false;
    }
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    if (mixer_api().OpenAudio(kAudioRate, AUDIO_S16SYS, 2, 1024) != 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer_api().QuerySpec(&freq_, &format_, &channels_);
    channel_owner_.assign(std::size_t(mixer_api().AllocateChannels(kChannels)), 0);
    mixer_open_ = true;
    return true;
}

Mix_Chunk* SdlAudio::chunk_for(const std::shared_ptr<const AudioClip>& clip) {
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        mixer_api().FreeChunk(it->second.chunk);  // an old clip's sound at a reused address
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
    c.chunk = mixer_api().QuickLoad_RAW(c.pcm.data(), Uint32(c.pcm.size()));
    if (!c.chunk) {
        log::warning("Audio: cannot load clip {} ({})", clip->name, SDL_GetError());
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
            if (!mixer_api().Playing(ch)) channel = ch;
        if (channel < 0 && int(channel_owner_.size()) < kMaxChannels) {
            channel = int(channel_owner_.size());
            channel_owner_.resize(std::size_t(mixer_api().AllocateChannels(
                std::min(kMaxChannels, int(channel_owner_.size()) * 2))));
            if (channel >= int(channel_owner_.size())) channel = -1;
        }
        if (channel < 0) {
            if (!warned_no_channel_)
                log::warning("Audio: all {} channels busy; {} not played", channel_owner_.size(),
                             clip->name);
            warned_no_channel_ = true;
            return 0;
        }
        mixer_api().Volume(channel, channel_volume(v));
        // A halted or finished channel drops its effects, so a free one starts unpanned.
        if (settings.placed) {
            const MixerPosition at = mixer_position(settings.place);
            mixer_api().SetPosition(channel, at.angle,
                                    at.distance);  // right ahead and here: no effect
        }
        if (mixer_api().PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1) < 0) {
            log::warning("Audio: cannot play {} ({})", clip->name, SDL_GetError());
            return 0;
        }
        if (muted_) mixer_api().Pause(channel);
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
    if (!mixer_api().Playing(v.channel)) return false;  // paused channels count as playing
    auto it = chunks_.find(v.clip.get());
    return it != chunks_.end() && mixer_api().GetChunk(v.channel) == it->second.chunk;
}

void SdlAudio::stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (mixer_open_ && sounding(voice, it->second)) {
        mixer_api().HaltChannel(it->second.channel);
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
        mixer_api().Pause(it->second.channel);
    else if (!muted_)
        mixer_api().Resume(it->second.channel);
}

void SdlAudio::set_volume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    if (!mixer_open_ || !sounding(voice, it->second)) return;
    mixer_api().Volume(it->second.channel, channel_volume(it->second));
}

void SdlAudio::set_place(VoiceId voice, const SoundPlace& place) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.placed || !mixer_open_ || !sounding(voice, it->second))
        return;
    const MixerPosition at = mixer_position(place);
    mixer_api().SetPosition(it->second.channel, at.angle, at.distance);
}

void SdlAudio::bus_volume_changed(AudioBus bus) {
    if (!mixer_open_) return;
    for (auto& [id, v] : voices_)
        if (v.bus == bus && sounding(id, v)) mixer_api().Volume(v.channel, channel_volume(v));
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
        mixer_api().MasterVolume(0);
        mixer_api().Pause(-1);
        return;
    }
    mixer_api().MasterVolume(MIX_MAX_VOLUME);
    for (auto& [id, v] : voices_)
        if (!v.paused && sounding(id, v)) mixer_api().Resume(v.channel);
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
            mixer_api().FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
