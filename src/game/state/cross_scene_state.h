// The cross-scene values: what the screens and the mission hand to each other in memory, each a
// static member of the class that owns it (Level_Selection::loadedLevelName and levelno,
// LevelObjective::levelEnemies, Game_Controller's time allowance, enemy counters, health-bar fill
// and reward flags, EnemyBehaviour::isSitting, CustomAnalytics::ConsentValue and the five
// rewarded-video completion signals). The game never resets them: they start with the process
// and live until it ends.
#pragma once

namespace game {

// Puts every cross-scene value back to the value it has when the process starts and empties the
// completion signals: a test or benchmark that makes a new world starts as a new run would.
void reset_cross_scene_state();

}  // namespace game
