// The bot still wins early, middle and deep levels of every location against enemies that take
// cover and aim better level by level. A deep level is a fight the bot can lose by the luck of the
// deal, so it gets the balance report's first three seeds and must win one of them.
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
    std::string outs;
    for (int seed = 1; seed <= 3; ++seed) {
        testing_support::TempDir dir;
        std::string out;
        ASSERT_EQ(
            testing_support::run_game("--headless --autoplay --frames 36000 --data-dir " +
                                          dir.path().string() + " --scene " + scene + " --level " +
                                          std::to_string(level) + " --seed " + std::to_string(seed),
                                      out),
            0)
            << out;
        if (out.find("Autoplay: the mission is complete") != std::string::npos) return;
        outs += out;
    }
    ADD_FAILURE() << "the bot lost with seeds 1, 2 and 3:\n" << outs;
}

INSTANTIATE_TEST_SUITE_P(EveryLocation, BotLevelsTest,
                         ::testing::Combine(::testing::ValuesIn(game::kLocations),
                                            ::testing::Values(1, 30, 300)));

}  // namespace
