// How a location's enemy and boss templates are made: the kit's soldier from a description, with
// the game's add-ons (a skin drawn per enemy, the enemy behaviour). The result is a template the
// enemy spawner places.
#pragma once

#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/textures.h"
#include "kit/ai/enemy_prefab.h"

namespace game {

struct EnemyTemplate {
    kit::EnemyDescription look;  // body, colours, hit points, aim, speed, size
    // One is drawn for each enemy (on its "Body"); empty: the look's own colours.
    std::vector<engine::TextureId> skins;
    // The object the gunfire reaction runs to, found by name when an enemy is made.
    std::string shooting_point = "FPS Player";
};

engine::Prefab make_enemy_prefab(EnemyTemplate t);
// A boss: taller, tougher, and it knows where the player is from the moment it arrives.
EnemyTemplate boss_template(EnemyTemplate t);

}  // namespace game
