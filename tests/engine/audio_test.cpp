// The sound record and the device: world sounds heard from the listener (the side they come
// from, how loud they are at a distance, how they follow the listener as it turns), the player's
// two volumes, what the headless record keeps, and what opening the device prints.
#include "engine/audio.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "support/test_world.h"

namespace {

using engine::AudioBus;
using engine::AudioListener;
using engine::AudioSource;
using engine::GameObject;
using engine::RecordingAudio;

std::shared_ptr<const engine::AudioClip> clip(const char* name, float seconds = 0.5f) {
    return engine::clips::tone(name, 440.0f, seconds);
}

// Ears at the origin looking along -z (right is +x), and one world sound source per test.
struct Yard {
    testing_support::TestWorld t;
    GameObject* ears = nullptr;
    AudioSource* source = nullptr;
    bool with_listener = true;

    void load() {
        t.load("Yard", [this](engine::Scene& s) {
            ears = &s.create("Main Camera");
            ears->transform.set_local_position({0, 1.6f, 0});
            if (with_listener) ears->add<AudioListener>();
            GameObject& o = s.create("Shooter");
            source = &o.add<AudioSource>();
            source->spatial = true;
            source->min_distance = 2.0f;
            source->max_distance = 40.0f;
        });
    }
    // Plays a one-shot from `at` (eye height) and returns what was recorded, if anything.
    const engine::PlayedSound* shot_from(glm::vec3 at) {
        t.sounds().clear();
        source->game_object().transform.set_local_position(at + glm::vec3(0, 1.6f, 0));
        source->play_one_shot(clip("bang"));
        return t.sounds().played().empty() ? nullptr : &t.sounds().played().back();
    }
};

TEST(WorldSound, ComesFromItsSideAndFadesWithDistance) {
    Yard y;
    y.load();
    struct Case {
        const char* what;
        glm::vec3 at;
        int angle;       // as the mixer gets it
        float gain_min;  // what is left of it
        float gain_max;
    };
    const Case cases[] = {
        {"close ahead", {0, 0, -2}, 0, 0.99f, 1.0f},
        {"ahead", {0, 0, -8}, 0, 0.24f, 0.26f},  // 2 m / 8 m
        {"right", {8, 0, 0}, 90, 0.18f, 0.22f},  // quieter round the side of the head
        {"behind", {0, 0, 8}, 180, 0.17f, 0.18f},
        {"left", {-8, 0, 0}, 270, 0.18f, 0.22f},
        {"ahead and right", {5, 0, -5}, 45, 0.2f, 0.3f},
        {"far", {0, 0, -28}, 0, 0.07f, 0.075f},
        {"fading out", {0, 0, -35}, 0, 0.01f, 0.03f},  // the last quarter fades to nothing
    };
    for (const Case& c : cases) {
        const engine::PlayedSound* p = y.shot_from(c.at);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_TRUE(p->placed) << c.what;
        EXPECT_EQ(p->mixer.angle, c.angle) << c.what;
        EXPECT_NEAR(p->place.distance, glm::length(c.at), 1e-3f) << c.what;
        EXPECT_GE(p->place.gain, c.gain_min) << c.what;
        EXPECT_LE(p->place.gain, c.gain_max) << c.what;
        // The mixer's distance byte says the same: 0 is here, 255 silent.
        EXPECT_NEAR(p->mixer.distance, (1.0f - p->place.gain) * 255.0f, 0.51f) << c.what;
    }
    // Beyond its reach nobody hears it: it does not start at all.
    EXPECT_EQ(y.shot_from({0, 0, -40}), nullptr);
    EXPECT_EQ(y.shot_from({30, 0, 30}), nullptr);
}

TEST(WorldSound, FollowsTheListenerAsItTurnsAndMoves) {
    Yard y;
    y.load();
    y.source->game_object().transform.set_local_position({0, 1.6f, -10});
    y.source->play_one_shot(clip("long", 2.0f));
    const engine::VoiceId voice = 1;  // the first voice of the recording device
    ASSERT_EQ(y.t.sounds().played().size(), 1u);
    ASSERT_EQ(y.t.sounds().played()[0].mixer.angle, 0);
    // A quarter turn to the right: what was ahead is now on the left.
    y.ears->transform.set_local_rotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0)));
    y.t.step();
    auto now = y.t.sounds().place_now(voice);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(engine::mixer_position(*now).angle, 270);
    // Looking down changes nothing: the ears turn with the heading only.
    y.ears->transform.set_local_rotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0)) *
                                         glm::angleAxis(glm::radians(-60.0f), glm::vec3(1, 0, 0)));
    y.t.step();
    EXPECT_EQ(engine::mixer_position(*y.t.sounds().place_now(voice)).angle, 270);
    // Walking up to it makes it louder; the sound stays where it was made.
    const float before = y.t.sounds().place_now(voice)->gain;
    y.ears->transform.set_local_position({0, 1.6f, -8});
    y.t.step();
    EXPECT_GT(y.t.sounds().place_now(voice)->gain, before * 1.5f);
    y.t.step_seconds(2.1);
    EXPECT_FALSE(y.t.sounds().place_now(voice).has_value());  // over and forgotten
    EXPECT_EQ(AudioListener::of(y.t.world)->tracked(), 0);
}

TEST(WorldSound, ALoopFollowsItsSourceUntilItStops) {
    Yard y;
    y.load();
    y.source->clip = clip("engine_hum", 0.3f);
    y.source->loop = true;
    y.source->game_object().transform.set_local_position({10, 1.6f, 0});
    y.source->play();
    EXPECT_EQ(y.t.sounds().played().back().mixer.angle, 90);
    y.source->game_object().transform.set_local_position({-10, 1.6f, 0});
    y.t.step();
    EXPECT_EQ(engine::mixer_position(*y.t.sounds().place_now(1)).angle, 270);
    // Even out of earshot a loop keeps going, silent, to be heard again when it comes back.
    y.source->game_object().transform.set_local_position({0, 1.6f, 60});
    y.t.step();
    EXPECT_EQ(engine::mixer_position(*y.t.sounds().place_now(1)).distance, 255);
    y.source->game_object().set_active(false);  // stops it
    EXPECT_EQ(AudioListener::of(y.t.world)->tracked(), 0);
}

TEST(WorldSound, WithoutAListenerOrForAFlatSourceItIsHeardTheSameInBothEars) {
    Yard no_ears;
    no_ears.with_listener = false;
    no_ears.load();
    const engine::PlayedSound* p = no_ears.shot_from({30, 0, 0});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->placed);

    Yard flat;
    flat.load();
    flat.source->spatial = false;
    p = flat.shot_from({30, 0, 0});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->placed);
}

TEST(WorldSound, GainHalvesWithEachDoublingAndEndsAtItsReach) {
    EXPECT_FLOAT_EQ(engine::distance_gain(0.0f, 2.0f, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ(engine::distance_gain(2.0f, 2.0f, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ(engine::distance_gain(4.0f, 2.0f, 40.0f), 0.5f);
    EXPECT_FLOAT_EQ(engine::distance_gain(8.0f, 2.0f, 40.0f), 0.25f);
    EXPECT_FLOAT_EQ(engine::distance_gain(40.0f, 2.0f, 40.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine::distance_gain(400.0f, 2.0f, 40.0f), 0.0f);
    float last = 2.0f;
    for (int step = 0; step < 160; ++step) {  // never louder further away
        const float d = 0.25f * float(step);
        const float g = engine::distance_gain(d, 2.0f, 40.0f);
        EXPECT_LE(g, last) << d;
        last = g;
    }
    // Right at the ears the side cannot be told: centred rather than flipping left and right.
    EXPECT_EQ(engine::place_sound({0, 0, 0}, {1, 0, 0}, {0.1f, 0.5f, 0.1f}, 2, 40).angle, 0.0f);
}

TEST(AudioBuses, EffectsAndMusicHaveTheirOwnVolume) {
    Yard y;
    y.load();
    engine::AudioDevice& device = y.t.world.audio();
    EXPECT_FLOAT_EQ(device.bus_volume(AudioBus::effects), 1.0f);
    EXPECT_FLOAT_EQ(device.bus_volume(AudioBus::music), 1.0f);
    device.set_bus_volume(AudioBus::effects, 0.5f);
    device.set_bus_volume(AudioBus::music, 0.2f);
    y.source->spatial = false;
    y.source->volume = 0.8f;
    y.source->play_one_shot(clip("bang"));
    y.source->bus = AudioBus::music;
    y.source->play_one_shot(clip("tune"));
    const auto& played = y.t.sounds().played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_FLOAT_EQ(played[0].volume, 0.4f);
    EXPECT_EQ(played[0].bus, AudioBus::effects);
    EXPECT_FLOAT_EQ(played[1].volume, 0.16f);
    EXPECT_EQ(played[1].bus, AudioBus::music);
    // Out of range or not a number: clamped, or back to full.
    device.set_bus_volume(AudioBus::effects, 3.0f);
    EXPECT_FLOAT_EQ(device.bus_volume(AudioBus::effects), 1.0f);
    device.set_bus_volume(AudioBus::music, -1.0f);
    EXPECT_FLOAT_EQ(device.bus_volume(AudioBus::music), 0.0f);
    device.set_bus_volume(AudioBus::music, std::nanf(""));
    EXPECT_FLOAT_EQ(device.bus_volume(AudioBus::music), 1.0f);
}

TEST(RecordingAudio, CountsEveryPlayAndKeepsOnlyTheLatestDetails) {
    RecordingAudio audio;
    const auto shot = engine::clips::beep();
    const auto click = engine::clips::click();
    const std::size_t window = RecordingAudio::kPlayedWindow;
    // A thousand missions' worth of shots and clicks, as a long headless run plays them.
    for (std::size_t i = 0; i < 3 * window; ++i) {
        audio.play(i % 3 == 0 ? click : shot, false, 1.0f, "player");
        audio.update(0.01);
    }
    EXPECT_EQ(audio.count(click->name), int(window));
    EXPECT_EQ(audio.count(shot->name), int(2 * window));
    EXPECT_EQ(audio.count("never played"), 0);
    ASSERT_EQ(audio.played().size(), window);
    EXPECT_NEAR(audio.played().back().time, 0.01 * double(3 * window - 1), 1e-6);
    EXPECT_NEAR(audio.played().front().time, 0.01 * double(2 * window), 1e-6);

    audio.clear();
    EXPECT_EQ(audio.count(shot->name), 0);
    EXPECT_TRUE(audio.played().empty());
    audio.play(shot, true, 1.0f, "player");
    EXPECT_EQ(audio.count(shot->name), 1);
    EXPECT_TRUE(audio.played().front().loop);

    // Plays are counted by name: another clip of the same name adds to it, a longer name that
    // starts the same is a name of its own.
    audio.play(engine::clips::tone(shot->name, 440.0f, 0.1f), false, 1.0f, "player");
    audio.play(engine::clips::tone(shot->name + "_long", 440.0f, 0.1f), false, 1.0f, "player");
    EXPECT_EQ(audio.count(shot->name), 2);
    EXPECT_EQ(audio.count(shot->name + "_long"), 1);
    EXPECT_EQ(audio.count(shot->name.substr(0, 2)), 0);
}

// Once the record is full, each play reuses the oldest slot: nothing of the play that held it
// before (its place, its source) shows through, and the record still reads oldest first.
TEST(RecordingAudio, AReusedSlotHoldsOnlyItsOwnPlay) {
    RecordingAudio audio;
    const auto shot = engine::clips::beep();
    const std::size_t window = RecordingAudio::kPlayedWindow;
    engine::VoiceSettings placed;
    placed.placed = true;
    placed.place = {90.0f, 12.0f, 0.5f};
    for (std::size_t i = 0; i < window; ++i) {
        audio.play(shot, placed, "a sentry far to the right of the listener");
        audio.update(0.01);
    }
    for (std::size_t i = 0; i < window / 2; ++i) {
        audio.play(shot, false, 1.0f, "player");
        audio.update(0.01);
    }
    ASSERT_EQ(audio.played().size(), window);
    const engine::PlayedSound& latest = audio.played().back();
    EXPECT_EQ(latest.source, "player");
    EXPECT_FALSE(latest.placed);
    EXPECT_EQ(latest.place.angle, 0.0f);
    EXPECT_EQ(latest.mixer.angle, 0);
    EXPECT_EQ(latest.mixer.distance, 0);
    EXPECT_EQ(audio.played().front().source, "a sentry far to the right of the listener");
    EXPECT_EQ(audio.played()[window / 2].source, "player");
    double last = -1.0;
    std::size_t seen = 0;
    for (const engine::PlayedSound& p : audio.played()) {
        EXPECT_GT(p.time, last);
        last = p.time;
        ++seen;
    }
    EXPECT_EQ(seen, window);
}

// Whatever the machine has, opening the sound device prints one line of ours and nothing of the
// audio libraries' own (without a sound card ALSA alone printed eight).
TEST(SdlAudio, OpeningTheDevicePrintsOnlyOurOwnLine) {
    char path[] = "/tmp/zb-audio-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        unsetenv("SDL_AUDIODRIVER");  // the machine's own device, as a player's game would
        dup2(fd, 2);
        { engine::SdlAudio audio(true); }
        std::fflush(stderr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    close(fd);
    unlink(path);
    std::istringstream lines(text.str());
    int ours = 0, others = 0;
    for (std::string line; std::getline(lines, line);)
        ++(line.find("] Audio: ") != std::string::npos ? ours : others);
    EXPECT_EQ(ours, 1) << text.str();
    EXPECT_EQ(others, 0) << text.str();
}

}  // namespace
