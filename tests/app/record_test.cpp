// A session played in the real window with --record, then its recording replayed headless on
// a copy of the starting save: the same store and the same analytics events, frame for frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/input_script.h"
#include "support/test_world.h"
#include "support/user_files.h"

namespace {

using testing_support::analytics_names;
using testing_support::run_game;
using testing_support::run_game_in_window;
using testing_support::store_int;
using testing_support::stored_int;
using testing_support::stored_values;
using testing_support::TempDir;

// Menu, store (a grenade pack bought for 300 of 5,000 coins), selection, briefing, the mission.
const std::string kRoadToTheMission =
    "at 5.0 tap Play\n"
    "at 7.0 tap health\n"
    "at 7.5 tap Health0\n"
    "at 8.5 tap Next\n"
    "at 13.0 tap dust\n"
    "at 13.5 tap 1\n"
    "at 31.0 tap PlayBtn\n";

// A window session and its replay, each on its own data folder that starts from the same save
// of 5,000 coins.
class RecordReplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to open the window on";
        std::filesystem::create_directories(window);
        std::filesystem::create_directories(replay);
        ASSERT_TRUE(store_int(window / "save.db", "TotalCoins", 5000));
        std::filesystem::copy_file(window / "save.db", replay / "save.db");
    }

    // Plays `script` in the window with --record; returns what the recording holds.
    std::string play_in_window(int seed, const std::string& script) {
        std::ofstream(dir / "play.txt") << script;
        std::string out;
        EXPECT_EQ(
            run_game_in_window("--seed " + std::to_string(seed) + " --data-dir " + window.string() +
                                   " --input " + (dir / "play.txt").string() + " --record " +
                                   recording.string(),
                               out),
            0)
            << out;
        EXPECT_EQ(out.find("running headless"), std::string::npos) << out;  // a real window
        EXPECT_EQ(out.find("to tap; skipped"), std::string::npos) << out;
        last_output = out;
        std::ifstream recorded(recording);
        return {std::istreambuf_iterator<char>(recorded), {}};
    }

    // Replays the recording headless on the copied save: the same store, the same events.
    void expect_replay_matches(int seed) {
        std::string out;
        ASSERT_EQ(run_game("--headless --seed " + std::to_string(seed) + " --data-dir " +
                               replay.string() + " --input " + recording.string(),
                           out),
                  0)
            << out;
        const auto stored = stored_values(window / "save.db");
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(stored_values(replay / "save.db"), stored);
        EXPECT_EQ(analytics_names(replay / "analytics.jsonl"),
                  analytics_names(window / "analytics.jsonl"));
    }

    TempDir dir;
    const std::filesystem::path window = dir / "window";
    const std::filesystem::path replay = dir / "replay";
    const std::filesystem::path recording = dir / "session.txt";
    std::string last_output;
};

// The road to the mission, then walking, a drag on the screen, and out.
TEST_F(RecordReplay, AWindowSessionReplaysHeadlessToTheSameSaveAndEvents) {
    const std::string text = play_in_window(3, kRoadToTheMission +
                                                   "at 36.0 key w down\n"
                                                   "at 37.0 key w up\n"
                                                   "at 37.5 touch 0 down 900 400\n"
                                                   "at 37.6 touch 0 move 950 420\n"
                                                   "at 37.8 touch 0 up\n"
                                                   "at 38.5 quit\n");
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(last_output.find("Record: wrote " + recording.string()), std::string::npos)
        << last_output;
    EXPECT_EQ(stored_int(window / "save.db", "TotalCoins"), 4700);

    // What reached the game's input, not the script's words: taps became touches where the
    // buttons were, in reference pixels, and every line sits on a frame.
    engine::ScriptError error;
    const auto lines = engine::parse_input_script(text, error);
    ASSERT_TRUE(lines) << error.line << ": " << error.message << "\n" << text;
    EXPECT_EQ(text.find(" tap "), std::string::npos) << text;
    EXPECT_NE(text.find("at 36.000000 key w down\n"), std::string::npos) << text;
    EXPECT_NE(text.find("at 37.600000 touch 0 move 950 420\n"), std::string::npos) << text;
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ(lines->back().kind, engine::ScriptCommand::Kind::quit);
    int touches_down = 0;
    for (const engine::ScriptCommand& c : *lines) {
        const double frames = c.time * 60.0;
        EXPECT_NEAR(frames, std::round(frames), 1e-3) << c.line;
        touches_down += c.kind == engine::ScriptCommand::Kind::touch_down;
    }
    EXPECT_EQ(touches_down, 8);  // seven buttons and the drag

    expect_replay_matches(3);
    const auto names = analytics_names(window / "analytics.jsonl");
    EXPECT_NE(std::find(names.begin(), names.end(), "level_started_LevelStarted_ My_Scene_Dust__1"),
              names.end());
}

// The same road played with the mouse looking and shooting, the wheel, a loss of focus in the
// mission (it pauses and saves) and a gamepad walking, looking, throwing and pausing.
TEST_F(RecordReplay, MouseLookTheWheelAFocusLossAndAPadReplayToTheSameSaveAndEvents) {
    const std::string text = play_in_window(5, "at 4.0 pad attach\n" + kRoadToTheMission +
                                                   "at 35.0 mouse left down 700 250\n"
                                                   "at 35.1 mouse left up 700 250\n"
                                                   "at 35.2 mouse move 700 250 40 -6\n"
                                                   "at 35.3 mouse move 700 250 -15 3\n"
                                                   "at 35.4 mouse left down 700 250\n"
                                                   "at 35.9 mouse left up 700 250\n"
                                                   "at 36.0 wheel -1\n"
                                                   "at 36.2 mouse right down 700 250\n"
                                                   "at 36.3 mouse right up 700 250\n"
                                                   "at 36.5 pad lefty -1\n"
                                                   "at 37.0 pad rightx 0.6\n"
                                                   "at 37.3 pad rightx 0\n"
                                                   "at 37.4 pad lefty 0\n"
                                                   "at 37.5 pad y\n"
                                                   "at 37.6 pad righttrigger 1\n"
                                                   "at 38.0 pad righttrigger 0\n"
                                                   "at 38.5 focus lost\n"
                                                   "at 39.0 focus gained\n"
                                                   "at 39.5 pad start\n"
                                                   "at 40.0 pad detach\n"
                                                   "at 40.5 quit\n");
    ASSERT_FALSE(HasFailure());
    engine::ScriptError error;
    ASSERT_TRUE(engine::parse_input_script(text, error))
        << error.line << ": " << error.message << "\n"
        << text;
    for (const char* line :
         {"at 35.200000 mouse move 700 250 40 -6\n", "at 36.000000 wheel -1\n",
          "at 36.200000 mouse right down 700 250\n", "at 36.500000 pad lefty -1\n",
          "at 37.500000 pad y down\n", "at 38.500000 focus lost\n", "at 39.500000 pad start down\n",
          "at 40.000000 pad detach\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;

    expect_replay_matches(5);
    const auto stored = stored_values(window / "save.db");

    // The pad's and the mouse's lines carry the mission: without them the save comes out
    // otherwise (the grenade thrown, the shots' ammunition).
    std::string without;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" pad ") == std::string::npos && line.find(" mouse ") == std::string::npos)
            without += line + "\n";
    const auto bare = dir / "bare";
    std::filesystem::create_directories(bare);
    ASSERT_TRUE(store_int(bare / "save.db", "TotalCoins", 5000));
    std::ofstream(dir / "without.txt") << without;
    std::string out;
    ASSERT_EQ(run_game("--headless --seed 5 --data-dir " + bare.string() + " --input " +
                           (dir / "without.txt").string(),
                       out),
              0)
        << out;
    EXPECT_NE(stored_values(bare / "save.db"), stored);
}

}  // namespace
