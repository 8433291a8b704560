// How dangerous the enemies of a level are: how soon they shoot after seeing the player and how
// well they aim. A table by level number, eased in between: level 1 forgives a player who stands
// in the open, level 100 does not.
#pragma once

#include <span>

namespace kit {
class EnemyAI;
}

namespace game {

struct EnemyThreat {
    int level = 1;
    float reaction_seconds = 1.0f;  // from first sight to the first shot
    float accuracy = 1.0f;          // times the template's own aim
};

// The rows the curve runs through, by rising level.
std::span<const EnemyThreat> enemy_threat_table();
// The threat of `level`: a row of the table, or eased between the two rows around it (in the
// logarithm of the level); below the first row the first, above the last the last.
EnemyThreat enemy_threat(int level);
// Gives `ai` the reaction and aim of `level`; `template_accuracy` is the soldier's own aim.
void apply_enemy_threat(kit::EnemyAI& ai, int level, float template_accuracy);

}  // namespace game
