// The bot still wins early, middle and deep levels of every location against enemies that take
// cover and aim better level by level (the default seed, as the balance report's first seed).
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "game/state/keys.h"
#include "support/test_world.h"
#include "support/user_files.h"

namespace {

class BotLevelsTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(BotLevelsTest, BotWinsTheLevel) {
    const auto [scene, level] = GetParam();
    testing_support::TempDir dir;
    std::string out;
    ASSERT_EQ(testing_support::run_game("--headless --autoplay --frames 36000 --data-dir " +
                                            dir.path().string() + " --scene " + scene +
                                            " --level " + std::to_string(level),
                                        out),
              0)
        << out;
    EXPECT_NE(out.find("Autoplay: the mission is complete"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(EveryLocation, BotLevelsTest,
                         ::testing::Combine(::testing::ValuesIn(game::kLocations),
                                            ::testing::Values(1, 30, 300)));

}  // namespace
