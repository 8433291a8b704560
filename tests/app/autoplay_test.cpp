// `zonebreach --headless --autoplay --scene <location>` plays a whole mission through the player's
// own controls: every regular enemy dies, the boss arrives only then, its death completes the
// mission and the coins are paid into save.db. And a location whose file is damaged is refused.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "game/state/keys.h"
#include "support/test_world.h"

using testing_support::run_game;
using testing_support::TempDir;

namespace {

void store_int(const std::filesystem::path& db, const std::string& key, int value) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_exec(h,
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK "
                 "(kind IN ('int','float','text')), value)",
                 nullptr, nullptr, nullptr);
    const std::string sql = "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES ('" + key +
                            "', 'int', " + std::to_string(value) + ")";
    ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

int stored_int(const std::filesystem::path& db, const std::string& key) {
    sqlite3* h = nullptr;
    int value = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT value FROM prefs WHERE key = ? AND kind = 'int'", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return value;
}

class AutoplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AutoplayTest, LevelSixPlaysFromSpawnToPaidCompletion) {
    const std::string scene = GetParam();
    TempDir dir;
    store_int(dir / "save.db", "SelectLevel", 6);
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
    EXPECT_GT(stored_int(dir / "save.db", "TotalCoins"), 0);
    EXPECT_EQ(stored_int(dir / "save.db", scene + "_level_6"), 1);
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
