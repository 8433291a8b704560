// The headless sound record: what tests read back, and what it costs a long run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio.h"
#include "engine/backend/sdl/sdl_audio.h"

namespace {

using engine::RecordingAudio;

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
