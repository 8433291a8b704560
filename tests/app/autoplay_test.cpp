// `zonebreach --headless --autoplay --scene <location>` plays a whole mission through the player's
// own controls: every regular enemy dies, the boss arrives only then, its death completes the
// mission and the coins are paid into save.db. And a location whose file is damaged is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "game/state/keys.h"
#include "support/test_world.h"
#include "support/user_files.h"

using testing_support::analytics_names;
using testing_support::run_game;
using testing_support::store_int;
using testing_support::stored_int;
using testing_support::TempDir;

namespace {

class AutoplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AutoplayTest, LevelSixPlaysFromSpawnToPaidCompletion) {
    const std::string scene = GetParam();
    TempDir dir;
    ASSERT_TRUE(store_int(dir / "save.db", "SelectLevel", 6));
    std::string out;
    // Ten minutes of game time at most; the bot ends the run a second after the outcome.
    ASSERT_EQ(run_game("--headless --autoplay --frames 36000 --data-dir " + dir.path().string() +
                           " --scene " + scene,
                       out),
              0)
        << out;

    // Kills counted one by one; the boss arrives when exactly the boss is left, and dies last.
    std::smatch m;
    const std::regex arrived("Autoplay: \"(\\w+)\" arrived with (\\d+) of (\\d+) killed");
    ASSERT_TRUE(std::regex_search(out, m, arrived)) << out;
    const int total = std::stoi(m[3]);
    EXPECT_EQ(std::stoi(m[2]), total - 1) << "the boss came before the last regular kill";
    EXPECT_GE(total, 5) << "level 6: four or five regular enemies and the boss";
    const auto arrival_at = out.find(m[0]);
    const auto last_regular = out.find("Autoplay: kill " + std::to_string(total - 1) + " of ");
    const auto boss_kill = out.find("Autoplay: kill " + std::to_string(total) + " of ");
    ASSERT_NE(last_regular, std::string::npos) << out;
    ASSERT_NE(boss_kill, std::string::npos) << out;
    EXPECT_LT(last_regular, arrival_at);
    EXPECT_LT(arrival_at, boss_kill);
    EXPECT_NE(out.find("Autoplay: the mission is complete", boss_kill), std::string::npos) << out;
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;

    // Paid: the bonuses reached the balance, and level 7 of the location is open.
    EXPECT_GT(stored_int(dir / "save.db", "TotalCoins").value_or(0), 0);
    EXPECT_EQ(stored_int(dir / "save.db", scene + "_level_6").value_or(0), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryLocation, AutoplayTest, ::testing::ValuesIn(game::kLocations));

TEST(AutoplayRefusal, DamagedLevelFileNamedOnTheCommandLineExitsWithOne) {
    TempDir assets, dir;
    std::filesystem::create_directories(assets / "levels");
    std::ofstream(assets / "levels" / "My_Scene_City.json") << "{\"scene\": \"My_Scene_City\"}";
    ::setenv("ZB_ASSET_DIR", assets.path().c_str(), 1);
    std::string out;
    const int status = run_game("--headless --autoplay --frames 60 --data-dir " +
                                    dir.path().string() + " --scene My_Scene_City",
                                out);
    ::unsetenv("ZB_ASSET_DIR");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Level data: [My_Scene_City.json] (top level): \"bounds\" is missing; "
                       "\"My_Scene_City\" is refused"),
              std::string::npos)
        << out;
}

}  // namespace
