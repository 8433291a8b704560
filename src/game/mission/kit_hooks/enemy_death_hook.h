// What the game does when a character of the kit dies: the kill counts towards the mission and
// earns its kill-point popup. Runs inside the kit's damage handling, before its own death steps.
#pragma once

namespace game {

class Game_Controller;

// Counts one kill in Game_Controller::EnemyDie and asks `controller` for the popup it earns:
// regular points for any kill off a boss level and for the last regular kill on one; boss points
// for the boss, always the last kill; none for the other kills of a boss level.
void OnEnemyKilled(Game_Controller& controller);

}  // namespace game
