/*
 * Assigns the start value to each static by which screens and mission hand data over. Statics
 * outlive a world, so a new one of this kind needs its line here too.
 */
#include "game/state/cross_scene_state.h"

#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_behaviour.h"
#include "game/mission/game_controller.h"
#include "game/services/custom_analytics.h"
#include "game/services/rewarded_ad_load.h"

namespace game {

void reset_cross_scene_state() {
    Level_Selection::loadedLevelName.clear();
    Level_Selection::levelno = 0;
    LevelObjective::levelEnemies = 0;
    Game_Controller::timeCount = 0.0f;
    Game_Controller::TotalEnemies = 0;
    Game_Controller::EnemyDie = 0;
    Game_Controller::healthValue = 0.0f;
    Game_Controller::adRewardHealth = false;
    Game_Controller::adRewardCoins = false;
    Game_Controller::adRewardTime = false;
    EnemyBehaviour::isSitting = false;
    // getConsentValue reads the store again for a cached value of 1 or less, so -1 makes the next
    // world consult its own store.
    CustomAnalytics::ConsentValue = -1;
    RewardedAdLoad::onRewardedVideoAdCompletedEvent.clear();
    RewardedAdLoad::onRewardedVideoAdCompletedEvent2.clear();
    RewardedAdLoad::onRewardedVideoAdCompletedEvent3.clear();
    RewardedAdLoad::onRewardedVideoAdCompletedEvent4.clear();
    RewardedAdLoad::onRewardedVideoAdCompletedEvent5.clear();
}

}  // namespace game
