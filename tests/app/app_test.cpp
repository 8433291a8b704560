// The executable as a player or a script runs it: options, scenes, scripted runs and the files
// they leave in the data directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "support/test_world.h"
#include "support/user_files.h"

using testing_support::analytics_names;
using testing_support::run_game;
using testing_support::run_game_in_window;
using testing_support::store_int;
using testing_support::stored_int;
using testing_support::TempDir;

namespace {

// The temporary stream is flushed and closed at the end of the statement, so the text is on disk
// before a test starts the game that reads it.
void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

TEST(CommandLine, ReadsEveryOptionAndRefusesBadOnes) {
    app::Options o;
    std::string err;
    // ASSERT, not EXPECT: `*o.frames` below may be dereferenced only after a successful parse.
    ASSERT_EQ(
        app::parse_command_line(
            {"--headless", "--frames",   "10",        "--seed",       "7",     "--scene",
             "MainMenu",   "--size",     "1920x1080", "--screenshot", "a.png", "--screenshot-frame",
             "3",          "--data-dir", "d",         "--input",      "i.txt", "--autoplay",
             "--level",    "2147483647", "--fps-cap", "144"},
            o, err),
        app::ParseResult::run);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.frames, 10u);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.size, glm::ivec2(1920, 1080));
    EXPECT_EQ(o.screenshot_frame, 3u);
    EXPECT_TRUE(o.autoplay);
    // The largest 32-bit int is still a level. One more, 2147483648, is in the refused list below,
    // so the two together pin the upper edge.
    EXPECT_EQ(o.level, 2147483647);
    // Without the option the level stays empty, so "not given" can be told from any level number.
    EXPECT_FALSE(app::Options{}.level.has_value());
    EXPECT_EQ(o.fps_cap, 144);
    // A fresh object, because `o` already carries a cap of 144 and could hide a value that was
    // never set.
    app::Options uncapped;
    ASSERT_EQ(app::parse_command_line({"--fps-cap", "0"}, uncapped, err), app::ParseResult::run);
    EXPECT_EQ(uncapped.fps_cap, 0);       // no cap and no vsync
    EXPECT_TRUE(uncapped.fps_cap_given);  // and the player's setting does not change it
    // The default cap is 60 with the flag off. The flag is what tells an explicit "--fps-cap 60"
    // from no option at all.
    EXPECT_EQ(app::Options{}.fps_cap, 60);
    EXPECT_FALSE(app::Options{}.fps_cap_given);
    // Each row is a whole command line: a value missing, not a number, out of range, or an option
    // that does not exist. "4x" and "6o" (a letter o) start with a digit, so a parser that stops
    // at the first bad character would wrongly take them as 4 and 6. With 0 accepted above, -1 is
    // the first cap refused below the range.
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"--frames"},
                                               {"--frames", "x"},
                                               {"--frames", "0"},
                                               {"--size", "big"},
                                               {"--size", "10x10"},
                                               {"--warp"},
                                               {"--scene", ""},
                                               {"--seed", "-1"},
                                               {"--level", "0"},
                                               {"--level", "-3"},
                                               {"--level", "2147483648"},
                                               {"--level", "4x"},

                                               {"--fps-cap"},
                                               {"--fps-cap", "-1"},
                                               {"--fps-cap", "1001"},
                                               {"--fps-cap", "6o"}}) {
        // New for every row, so a message left by the row before cannot satisfy the check that
        // this one explains itself.
        app::Options b;
        std::string e;
        EXPECT_EQ(app::parse_command_line(bad, b, e), app::ParseResult::error) << bad[0];
        EXPECT_FALSE(e.empty());
    }
}

TEST(Executable, WrongOptionIsOneLineAndStatusTwoAndHelpListsEveryOption) {
    std::string out;
    EXPECT_EQ(run_game("--frames banana", out), 2);
    EXPECT_NE(out.find("--frames needs a positive whole number"), std::string::npos) << out;
    // One newline in all: the error comes alone, without the help text after it. The same string
    // is passed to the next run, so these counts rely on run_game starting it afresh.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(run_game("--help", out), 0);
    for (const char* opt :
         {"--headless", "--frames", "--seed", "--data-dir", "--scene", "--input", "--record",
          "--size", "--screenshot", "--screenshot-frame", "--level", "--fps-cap"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(Executable, UnknownSceneIsAClearErrorAndStatusOne) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(
        run_game("--headless --frames 2 --data-dir " + dir.path().string() + " --scene Nowhere",
                 out),
        1);
    EXPECT_NE(out.find("no scene named \"Nowhere\""), std::string::npos) << out;
}

TEST(Executable, WithoutADisplayItSaysSoAndRunsHeadless) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(run_game("--frames 3 --data-dir " + dir.path().string() + " --scene EngineTest", out),
              0)
        << out;
    // run_game clears no DISPLAY itself, so ask for one that cannot exist.
    EXPECT_EQ(run_game("--frames 3 --data-dir " + dir.path().string() + " --scene EngineTest", out),
              0);
    std::string no_display_out;
    // Both variables are removed from the child's environment only, so it finds neither X11 nor
    // Wayland. There is no --headless here: the fallback has to be the program's own decision.
    // popen reads standard output alone, hence the 2>&1 to catch the notice wherever it is
    // printed.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(ZB_EXE) +
                      " --frames 3 --data-dir " + dir.path().string() + " --scene EngineTest 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    // Reads to end of file before pclose, so the child can never stall on a full pipe.
    while (fgets(buf, sizeof buf, p))
        no_display_out += buf;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(no_display_out.find("no display found; running headless"), std::string::npos)
        << no_display_out;
}

// Two copies on one folder would each write the balance they hold: the second one says the folder
// is in use and stops; a copy that was killed holds nothing any more.
TEST(Executable, SecondCopyOnTheSameFolderSaysItIsInUseAndStops) {
    TempDir dir;
    // A known balance to compare at the end: neither the refused copy, nor the kill, nor the run
    // after it may change it.
    ASSERT_TRUE(store_int(dir / "save.db", "TotalCoins", 595));
    // Starts with a space because it is appended straight to the executable's path below.
    const std::string args = " --headless --scene EngineTest --data-dir " + dir.path().string();
    // The frame count only has to outlast the test; the run is ended by the kill. Its output goes
    // to /dev/null because nobody reads this pipe.
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                            ZB_EXE + args + " --frames 100000000 >/dev/null 2>&1";
    FILE* first = popen(cmd.c_str(), "r");
    ASSERT_NE(first, nullptr);
    // The first copy has the folder once its process id is in the lock file.
    std::string holder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (holder.empty() && std::chrono::steady_clock::now() < deadline) {
        // The file is opened anew on each turn. While it is absent or still empty the read fails
        // and leaves `holder` empty, which keeps the loop going until the deadline.
        std::ifstream(dir / "save.db.lock") >> holder;
        if (holder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(holder.empty()) << "the first copy never took the folder";

    std::string out;
    EXPECT_EQ(run_game(args + " --frames 3", out), 1);
    // The message must carry the same process id that the lock file holds, so a player can tell
    // which copy to close.
    EXPECT_NE(out.find("[in use] " + (dir / "save.db").string() +
                       " is in use by another running copy of the game (process " + holder +
                       "); this copy saves nothing"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    // The id comes from the lock file because popen gives none. SIGKILL cannot be caught, so the
    // first copy gets no chance to tidy up, which is the case the next run has to cope with.
    kill(pid_t(std::stol(holder)), SIGKILL);
    // Waits for the killed command to be gone before the folder is tried again. Its status is of
    // no interest, as it did not end by itself.
    pclose(first);
    EXPECT_EQ(run_game(args + " --frames 3", out), 0) << out;
    EXPECT_EQ(out.find("[in use]"), std::string::npos) << out;
    EXPECT_EQ(stored_int(dir / "save.db", "TotalCoins"), 595);
}

// A headless run that renders (a screenshot run without --frames) stops on SIGTERM like a quit,
// and its frames do not pile up in the driver meanwhile.
TEST(Executable, HeadlessRenderingRunStopsOnSigterm) {
    TempDir dir;
    // With no --frames the run goes on after the screenshot at frame 5, so only the signal can end
    // it.
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                            ZB_EXE + " --headless --scene EngineTest --data-dir " +
                            dir.path().string() + " --screenshot " + (dir / "shot.png").string() +
                            " --screenshot-frame 5 2>&1";
    FILE* game = popen(cmd.c_str(), "r");
    ASSERT_NE(game, nullptr);
    std::string holder;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for both the process id and the picture. The picture shows that frames are being
    // rendered, so the signal lands in the running loop and not in start-up.
    while ((holder.empty() || !std::filesystem::exists(dir / "shot.png")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::ifstream(dir / "save.db.lock") >> holder;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(holder.empty()) << "the run never took its folder";
    const pid_t pid = pid_t(std::stol(holder));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Signal 0 delivers nothing; kill only reports whether the process id still exists.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool stopped = kill(pid, 0) != 0;
    // Without this a run that ignored SIGTERM would keep the pipe open, and the read and pclose
    // below would wait forever.
    if (!stopped) kill(pid, SIGKILL);
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, game))
        out.append(buf, n);
    const int status = pclose(game);
    // Checked only after pclose, so a failure here leaves no process or pipe behind.
    ASSERT_TRUE(stopped) << "SIGTERM did not stop the run";
    // pclose returns a wait status, not an exit code. Status 0 means the game handled the signal
    // and left by itself; a death by SIGTERM would show as a signal or as the shell's 143.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("Run: [signal] stopped by a signal at frame"), std::string::npos) << out;
}

// A run that cannot do what it was asked says so in one line and does not exit 0.
TEST(Executable, InputFolderAndUnreachedScreenshotFrameAreErrors) {
    TempDir dir;
    const std::string base = "--headless --scene EngineTest --data-dir " + dir.path().string();
    std::string out;
    // The data directory doubles as a path that exists but is no file to read. Status 2 is the one
    // a wrong option gets.
    EXPECT_EQ(run_game(base + " --frames 3 --input " + dir.path().string(), out), 2);
    EXPECT_NE(out.find("Input script: [open] " + dir.path().string() + " cannot be read"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // A recording that has nowhere to go stops the run before a frame is played.
    EXPECT_EQ(run_game(base + " --frames 3 --record " + dir.path().string(), out), 2);
    EXPECT_NE(out.find("Record: [open] " + dir.path().string() + " cannot be written"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    const auto shot = dir / "shot.png";
    // Status 1 this time: the options are valid by themselves, and the miss is known only once the
    // run has ended at frame 5.
    EXPECT_EQ(
        run_game(base + " --frames 5 --screenshot " + shot.string() + " --screenshot-frame 10",
                 out),
        1);
    EXPECT_NE(out.find("Screenshot: [frame] the run ended at frame 5, before frame 10; " +
                       shot.string() + " not written"),
              std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(shot));
    // The edge case: frame 5 of a 5-frame run is still reached, so the picture is written.
    EXPECT_EQ(
        run_game(base + " --frames 5 --screenshot " + shot.string() + " --screenshot-frame 5", out),
        0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// The start-up benchmark's clock: the monotonic time once the first frame is presented, written
// only where a frame is drawn at all.
TEST(Executable, FirstFrameFileGetsTheClockOfTheFirstDrawnFrame) {
    TempDir dir;
    const auto stamp = dir / "first-frame";
    ::setenv("ZB_FIRST_FRAME_FILE", stamp.c_str(), 1);
    // The steady clock is the system's monotonic clock, shared by all processes, so a time stamped
    // by the game can be compared with times taken here before and after it.
    const auto now_ns = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const std::string base =
        "--headless --scene EngineTest --frames 3 --data-dir " + dir.path().string();
    std::string out;
    const long long before = now_ns();
    const int drawn = run_game(base + " --screenshot " + (dir / "shot.png").string(), out);
    const long long after = now_ns();
    // Stays 0 if the file was never written, and then the check against `before` fails.
    long long ns = 0;
    std::ifstream(stamp) >> ns;
    // Removed so that finding it again after the second run could only mean that run wrote it.
    // That run has no --screenshot and so draws nothing.
    std::filesystem::remove(stamp);
    const int undrawn = run_game(base, out);
    ::unsetenv("ZB_FIRST_FRAME_FILE");
    // The checks wait until the variable is unset, since a failed ASSERT leaves the test at once
    // and would pass the setting on to later tests.
    ASSERT_EQ(drawn, 0) << out;
    EXPECT_GT(ns, before);
    EXPECT_LT(ns, after);
    EXPECT_EQ(undrawn, 0) << out;
    EXPECT_FALSE(std::filesystem::exists(stamp));
}

// The window's context comes through EGL; where EGL has no driver to give (glvnd told of none
// here) the window opens through GLX instead, and draws.
TEST(Executable, AWindowWithoutEglOpensThroughGlx) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to open the window on";
    TempDir dir;
    const auto shot = dir / "shot.png";
    ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", (dir / "no-vendor.json").c_str(), 1);
    std::string out;
    // The status is kept and checked later, so the EGL override is always unset first. The vendor
    // file it names is never created in the fresh directory.
    const int status =
        run_game_in_window("--frames 3 --scene EngineTest --data-dir " + dir.path().string() +
                               " --screenshot " + shot.string(),
                           out);
    ::unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("cannot open a window"), std::string::npos) << out;
    // Exit status 0 is not enough, because a run that finds no display falls back to headless and
    // also exits 0.
    EXPECT_EQ(out.find("running headless"), std::string::npos) << out;
    EXPECT_NE(out.find("Screenshot: wrote " + shot.string()), std::string::npos) << out;
}

TEST(Executable, LevelOptionChoosesTheLevelWithoutAHandMadeSave) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(run_game("--headless --frames 3 --level 42 --scene EngineTest --data-dir " +
                           dir.path().string(),
                       out),
              0)
        << out;
    // The directory started empty, so the 42 can only have come from the option, which is stored
    // under the same key that other tests seed by hand.
    EXPECT_EQ(stored_int(dir / "save.db", "SelectLevel"), 42);
}

TEST(Executable, ScriptedMissionReachesTheCompletePanelAndLeavesCoinsProgressAndEvents) {
    TempDir dir;
    ASSERT_TRUE(store_int(dir / "save.db", "SelectLevel", 4));
    ASSERT_TRUE(store_int(dir / "save.db", "sound", 1));
    // The bot fights; the script pauses and resumes the mission on the way, as a player would.
    write_file(dir / "play.txt",
               "at 2.0 tap Pause\n"
               "at 2.5 tap Resume\n");
    std::string out;
    // 36000 frames is an upper bound, ten minutes at 60 frames a second; the script holds no quit,
    // so the bot has to finish the mission within it.
    ASSERT_EQ(run_game("--headless --autoplay --scene My_Scene_Industrial --data-dir " +
                           dir.path().string() + " --input " + (dir / "play.txt").string() +
                           " --frames 36000",
                       out),
              0)
        << out;
    EXPECT_EQ(out.find("no active element"), std::string::npos)
        << out;  // every tap found its button
    EXPECT_NE(out.find("Autoplay: the mission is complete"), std::string::npos) << out;
    // Mission bonus 4 x 20 + 100 at least, with the time and kill bonuses on top.
    EXPECT_GT(stored_int(dir / "save.db", "TotalCoins").value_or(0), 180);
    // Two kinds of key: one per level, set to 1 when that level is won, and one per location,
    // holding the level number, here 4.
    EXPECT_EQ(stored_int(dir / "save.db", "My_Scene_Industrial_level_4").value_or(0), 1);
    EXPECT_EQ(stored_int(dir / "save.db", "My_Scene_Industrial_level").value_or(0), 4);
    // The whole list is compared, so an extra, missing or reordered event fails. The pause leaves
    // one event and the resume none.
    EXPECT_EQ(analytics_names(dir / "analytics.jsonl"),
              (std::vector<std::string>{
                  "level_started_LevelStarted_ My_Scene_Industrial__4",
                  "Level__My_Scene_Industrial_4_LevelPaused!",
                  "level_completed_Level__My_Scene_Industrial__4_LevelCompleted!"}));
}

}  // namespace
