// The headless sound record: what tests read back, and what it costs a long run.
#include <gtest/gtest.h>

#include "engine/audio.h"

namespace {

using engine::RecordingAudio;

TEST(RecordingAudio, CountsEveryPlayAndKeepsOnlyTheLatestDetails) {
    RecordingAudio audio;
    const auto shot = engine::clips::shot();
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

}  // namespace
