// The whole front-end road as a scripted player drives the real executable: splash, menu,
// store, selection, briefing, a mission of level 1 of "My_Scene_Dust", its outcome, back to the
// menu, the settings and out through the exit dialog; then what it left in save.db and
// analytics.jsonl.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_world.h"
#include "support/user_files.h"

namespace {

using testing_support::analytics_names;
using testing_support::run_game;
using testing_support::store_int;
using testing_support::stored_int;
using testing_support::TempDir;

std::string script_file(const TempDir& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
}

// The bot plays the mission (--autoplay); the script takes "Menu" on the outcome panel and the
// road ends back on the menu. A second launch into the same data directory goes through the
// menu again, to the settings and out.
TEST(FrontendRoad, SplashToAMissionOfDustAndBackToTheMenuLeavesProgressAndEventsInOrder) {
    TempDir dir;
    const auto db = dir / "save.db";
    std::string out;
    // Times are seconds since start; each step waits out the screen before it.
    ASSERT_EQ(run_game("--headless --autoplay --data-dir " + dir.path().string() + " --input " +
                           script_file(dir, "road.txt",
                                       "at 5.0 tap Play        # splash -> menu after 3 s\n"
                                       "at 7.5 tap Next        # the store after 1.5 s\n"
                                       "at 12.0 tap dust       # selection after 3.5 s\n"
                                       "at 12.5 tap 1\n"
                                       "at 30.0 tap PlayBtn    # the briefing has typed\n"
                                       "at 120.0 tap Menu      # on the outcome panel\n"
                                       "at 126.0 quit\n") +
                           " --frames 30000",
                       out),
              0)
        << out;
    EXPECT_EQ(out.find("to tap; skipped"), std::string::npos) << out;  // every tap found its button
    EXPECT_NE(out.find("Menu: analytics dependencies available; collection enabled"),
              std::string::npos)
        << out;
    const bool won = out.find("Autoplay: the mission is complete") != std::string::npos;
    ASSERT_TRUE(won || out.find("Autoplay: the mission is failed") != std::string::npos) << out;

    std::vector<std::string> expected = {"Game_Start_MainMenu", "Game_Weapons_Store"};
    expected.insert(expected.end(), 8, "Weapons_Store");  // one a weapon slot
    for (const char* name :
         {"GOTO_LevelSelection", "My_Scene_Dust_1_Level_Objective_Loading!",
          "My_Scene_Dust_1_Level_Loading!", "level_started_LevelStarted_ My_Scene_Dust__1"})
        expected.push_back(name);
    expected.push_back(won ? "level_completed_Level__My_Scene_Dust__1_LevelCompleted!"
                           : "level_failed_Level__My_Scene_Dust__1_LevelFailed!");
    expected.push_back("Game_Start_MainMenu");  // "Menu" on the outcome panel: back on the menu
    EXPECT_EQ(analytics_names(dir / "analytics.jsonl"), expected);

    struct Row {
        const char* key;
        int value;
    };
    const auto check = [&db](std::initializer_list<Row> rows) {
        for (Row r : rows)
            EXPECT_EQ(stored_int(db, r.key).value_or(-1), r.value) << r.key;
    };
    check({{"sound_first", 1},
           {"music_first", 1},
           {"sound", 1},
           {"music", 1},
           {"Instr", 0},  // back on the menu
           {"isScene_Selected", 1},
           {"SelectLevel", 1}});
    if (won) {
        check({{"My_Scene_Dust_level", 1}, {"My_Scene_Dust_level_1", 1}});
        EXPECT_GE(stored_int(db, "TotalCoins").value_or(0), 120);  // at least 1 x 20 + 100
    } else {
        EXPECT_EQ(stored_int(db, "My_Scene_Dust_level_1").value_or(0), 0);
    }
    EXPECT_EQ(stored_int(db, "My_Scene_Industrial_level_1").value_or(0), 0);  // untouched
    const int coins = stored_int(db, "TotalCoins").value_or(0);

    // Next launch: the menu again, the music switched off, out through the exit dialog.
    ASSERT_EQ(run_game("--headless --data-dir " + dir.path().string() + " --input " +
                           script_file(dir, "menu.txt",
                                       "at 4.5 tap Setting\n"
                                       "at 5.0 tap MusicToggle\n"
                                       "at 5.5 tap SettingClose\n"
                                       "at 6.5 key back\n"
                                       "at 7.5 tap ExitOK\n") +
                           " --frames 3000",
                       out),
              0)
        << out;
    EXPECT_EQ(out.find("to tap; skipped"), std::string::npos) << out;
    for (const char* name : {"Game_Start_MainMenu", "Game_Setting", "Game_Exit"})
        expected.push_back(name);
    EXPECT_EQ(analytics_names(dir / "analytics.jsonl"), expected);
    check({{"music", 0}, {"sound", 1}, {"Instr", 0}, {"SelectLevel", 1}});
    EXPECT_EQ(stored_int(db, "TotalCoins").value_or(0), coins);
}

}  // namespace
