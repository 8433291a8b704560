// The one reset of the cross-scene values: whatever a run left in them, a test or benchmark that
// starts a new world finds them as a new process has them.
#include "game/state/cross_scene_state.h"

#include <gtest/gtest.h>

#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_behaviour.h"
#include "game/mission/game_controller.h"
#include "game/services/custom_analytics.h"
#include "support/completion_signals.h"

using namespace game;

using testing_support::kCompletionSignals;

TEST(CrossSceneState, TheResetPutsBackEveryValueAsTheProcessStartsWithIt) {
    // What a run through selection, a briefing and a boss mission with a video leaves behind.
    Level_Selection::loadedLevelName = "My_Scene_Snow";
    Level_Selection::levelno = 30;
    LevelObjective::levelEnemies = 9;
    Game_Controller::timeCount = 420.0f;
    Game_Controller::TotalEnemies = 10;
    Game_Controller::EnemyDie = 4;
    Game_Controller::healthValue = 0.35f;
    Game_Controller::adRewardHealth = true;
    Game_Controller::adRewardCoins = true;
    Game_Controller::adRewardTime = true;
    EnemyBehaviour::isSitting = true;
    CustomAnalytics::ConsentValue = 7;
    for (CompletionSignal* s : kCompletionSignals)
        s->subscribe([] {});

    reset_cross_scene_state();

    EXPECT_TRUE(Level_Selection::loadedLevelName.empty());
    EXPECT_EQ(Level_Selection::levelno, 0);
    EXPECT_EQ(LevelObjective::levelEnemies, 0);
    EXPECT_EQ(Game_Controller::timeCount, 0.0f);
    EXPECT_EQ(Game_Controller::TotalEnemies, 0);
    EXPECT_EQ(Game_Controller::EnemyDie, 0);
    EXPECT_EQ(Game_Controller::healthValue, 0.0f);
    EXPECT_FALSE(Game_Controller::adRewardHealth);
    EXPECT_FALSE(Game_Controller::adRewardCoins);
    EXPECT_FALSE(Game_Controller::adRewardTime);
    EXPECT_FALSE(EnemyBehaviour::isSitting);
    EXPECT_EQ(CustomAnalytics::ConsentValue, -1);
    for (CompletionSignal* s : kCompletionSignals)
        EXPECT_FALSE(s->has_callbacks());
}
