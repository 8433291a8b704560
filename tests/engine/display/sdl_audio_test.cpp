// SDL_mixer audio on SDL's dummy driver (it plays in real time into nothing), its fallback
// when no device opens, and the silent tracker.
#include "engine/backend/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <unistd.h>

#include "engine/log.h"

namespace {

using engine::AudioClip;
using engine::SdlAudio;

std::shared_ptr<const AudioClip> clip(const std::string& name, double seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples.resize(std::size_t(seconds * engine::kAudioRate));
    for (std::size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] = std::int16_t((i / 50) % 2 ? 4000 : -4000);
    return c;
}

// Waits in real time for the mixer, checking every few milliseconds.
bool eventually_stops(SdlAudio& audio, engine::VoiceId v, double limit_seconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_seconds);
    while (std::chrono::steady_clock::now() < end) {
        audio.update(0.005);
        if (!audio.is_playing(v)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(SdlAudio, PlaysPausesStopsAndEndsOnTheMixer) {
    SdlAudio audio;
    ASSERT_TRUE(audio.mixing());
    const auto long_clip = clip("long", 2.0);
    const engine::VoiceId v = audio.play(long_clip, false, 0.5f, "tester");
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(audio.is_playing(v));
    audio.set_paused(v, true);
    audio.update(0.1);
    EXPECT_TRUE(audio.is_playing(v));  // paused voices count as playing
    audio.set_paused(v, false);
    audio.set_volume(v, 0.2f);
    audio.stop(v);
    EXPECT_FALSE(audio.is_playing(v));
    audio.stop(v);  // twice is harmless

    const engine::VoiceId short_voice = audio.play(clip("short", 0.05), false, 1.0f, "tester");
    EXPECT_TRUE(audio.is_playing(short_voice));
    EXPECT_TRUE(eventually_stops(audio, short_voice, 3.0));

    const engine::VoiceId loop = audio.play(clip("loop", 0.03), true, 1.0f, "tester");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    audio.update(0.15);
    EXPECT_TRUE(audio.is_playing(loop));  // well past its length
    audio.stop(loop);
    EXPECT_FALSE(audio.is_playing(loop));

    EXPECT_EQ(audio.play(nullptr, false, 1.0f, "tester"), 0u);
    EXPECT_FALSE(audio.is_playing(12345));
}

TEST(SdlAudio, ManyVoicesAtOnceAndOneConversionPerClip) {
    SdlAudio audio;
    ASSERT_TRUE(audio.mixing());
    auto hum = clip("hum", 1.0);
    std::vector<engine::VoiceId> voices;
    for (int i = 0; i < 40; ++i)
        voices.push_back(audio.play(hum, true, 0.1f, "crowd"));
    for (engine::VoiceId v : voices)
        EXPECT_TRUE(audio.is_playing(v)) << v;
    std::sort(voices.begin(), voices.end());
    EXPECT_EQ(std::unique(voices.begin(), voices.end()), voices.end());
    EXPECT_EQ(audio.cached_clips(), 1u);

    auto other = clip("other", 0.5);
    audio.stop(audio.play(other, false, 1.0f, "x"));
    EXPECT_EQ(audio.cached_clips(), 2u);
    for (engine::VoiceId v : voices)
        audio.stop(v);

    // Once nobody holds a clip any more, its converted sound is freed.
    other.reset();
    audio.update(0.0);
    EXPECT_EQ(audio.cached_clips(), 1u);
}

TEST(SdlAudio, MutingHoldsSoundsWithoutEndingThem) {
    SdlAudio audio;
    ASSERT_TRUE(audio.mixing());
    // Long enough that the mixer cannot have run through it before the mute lands.
    auto tick = clip("tick", 0.5);
    const engine::VoiceId v = audio.play(tick, false, 1.0f, "ui");
    audio.set_muted(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    audio.update(0.15);
    EXPECT_TRUE(audio.is_playing(v));  // held, not run out while in the background
    const engine::VoiceId during = audio.play(tick, false, 1.0f, "ui");
    EXPECT_TRUE(audio.is_playing(during));
    audio.set_muted(false);
    EXPECT_TRUE(eventually_stops(audio, v, 3.0));
    EXPECT_TRUE(eventually_stops(audio, during, 3.0));
}

TEST(SdlAudio, FallsBackToTheDummyDriverWithOneLine) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("SDL_AUDIODRIVER", "no_such_sound_system", 1);
    {
        engine::LogCapture log;
        SdlAudio audio;
        EXPECT_TRUE(audio.mixing());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::warning);
        EXPECT_TRUE(log.contains("Audio: no sound device (")) << log.lines()[0].text;
        EXPECT_TRUE(log.contains("running silent"));
        const engine::VoiceId v = audio.play(clip("c", 0.5), false, 1.0f, "x");
        EXPECT_TRUE(audio.is_playing(v));

        // The mixer is one per process: a second device stays silent and says so.
        engine::LogCapture second_log;
        SdlAudio second;
        EXPECT_FALSE(second.mixing());
        EXPECT_EQ(second_log.count("already holds the mixer"), 1);
    }
    if (saved)
        setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlAudio, SilentTrackerCountsEachVoiceByItsLength) {
    SdlAudio audio(false);
    EXPECT_FALSE(audio.mixing());
    const auto one_second = clip("one", 1.0);
    const engine::VoiceId v = audio.play(one_second, false, 1.0f, "x");
    const engine::VoiceId looped = audio.play(one_second, true, 1.0f, "x");
    const engine::VoiceId paused = audio.play(one_second, false, 1.0f, "x");
    audio.set_paused(paused, true);
    audio.update(0.5);
    EXPECT_TRUE(audio.is_playing(v));
    audio.set_muted(true);
    audio.update(5.0);  // time in the background does not count
    EXPECT_TRUE(audio.is_playing(v));
    audio.set_muted(false);
    audio.update(0.6);
    EXPECT_FALSE(audio.is_playing(v));
    EXPECT_TRUE(audio.is_playing(looped));
    EXPECT_TRUE(audio.is_playing(paused));
    audio.set_paused(paused, false);
    audio.update(1.1);
    EXPECT_FALSE(audio.is_playing(paused));
    audio.stop(looped);
    EXPECT_FALSE(audio.is_playing(looped));

    auto empty = std::make_shared<AudioClip>();
    EXPECT_FALSE(audio.is_playing(audio.play(empty, true, 1.0f, "x")));
}

// What the mixer really made of one voice: SDL's disk driver writes the device's output to a
// file (16-bit stereo at the device's rate), here read back as the loudness of each ear.
struct Ears {
    double left = 0.0, right = 0.0;  // square root of the energy
};

Ears mixed(const engine::VoiceSettings& settings, float effects_volume) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zb_mix_" + std::to_string(getpid()) + ".raw");
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        engine::LogCapture quiet;
        SdlAudio audio;
        EXPECT_TRUE(audio.mixing());
        audio.set_bus_volume(engine::AudioBus::effects, effects_volume);
        const engine::VoiceId v = audio.play(clip("tone", 0.25), settings, "tester");
        EXPECT_TRUE(eventually_stops(audio, v, 3.0));
    }
    if (saved)
        setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> pcm((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file);
    std::vector<std::int16_t> frames(pcm.size() / sizeof(std::int16_t));
    std::memcpy(frames.data(), pcm.data(), frames.size() * sizeof(std::int16_t));
    Ears e;
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        e.left += double(frames[i]) * frames[i];
        e.right += double(frames[i + 1]) * frames[i + 1];
    }
    e.left = std::sqrt(e.left);  // the whole voice, however much silence the file holds
    e.right = std::sqrt(e.right);
    return e;
}

TEST(SdlAudio, APlacedVoiceIsPannedAndFadedByTheMixer) {
    engine::VoiceSettings plain;
    const Ears flat = mixed(plain, 1.0f);
    ASSERT_GT(flat.left, 1e5);  // the whole clip came through
    EXPECT_NEAR(flat.right / flat.left, 1.0, 0.02);

    engine::VoiceSettings right;
    right.placed = true;
    right.place.angle = 90.0f;
    const Ears r = mixed(right, 1.0f);
    EXPECT_LT(r.left, 0.05 * r.right);
    EXPECT_NEAR(r.right / flat.right, 1.0, 0.1);

    engine::VoiceSettings far_left;
    far_left.placed = true;
    far_left.place.angle = 270.0f;
    far_left.place.gain = 0.5f;
    const Ears l = mixed(far_left, 1.0f);
    EXPECT_LT(l.right, 0.05 * l.left);
    EXPECT_NEAR(l.left / flat.left, 0.5, 0.08);

    // The effects volume comes on top of the source's own.
    const Ears half = mixed(plain, 0.5f);
    EXPECT_NEAR(half.left / flat.left, 0.5, 0.08);
    EXPECT_NEAR(half.right / flat.right, 0.5, 0.08);
}

}  // namespace
