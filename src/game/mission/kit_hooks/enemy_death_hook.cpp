/*
 * Counts a kill and picks its popup from the level number and the kills still to come.
 */
#include "game/mission/kit_hooks/enemy_death_hook.h"

#include "game/mission/game_controller.h"

namespace game {

void OnEnemyKilled(Game_Controller& controller) {
    Game_Controller::EnemyDie += 1;  // raised first: the tests below count this death
    const int L = controller.levelno;
    // With 10 enemies on level 6, kills 1 to 8 earn nothing, kill 9 regular points, kill 10 boss
    // points.
    if (L % 3 != 0) {
        controller.EnemyPoints();
    } else if (Game_Controller::EnemyDie == Game_Controller::TotalEnemies - 1) {
        controller.EnemyPoints();
    } else if (Game_Controller::EnemyDie == Game_Controller::TotalEnemies) {
        controller.EnemyBossPoints();
    }
}

}  // namespace game
