/*
 * Ties the kit's damage events to the mission: the enable hook supplies the controller, and the
 * damage hook reads it back through MissionControllerOf to count a death.
 */
#include "game/mission/kit_hooks/enemy_hooks.h"

#include "engine/scene.h"
#include "game/mission/game_controller.h"
#include "game/mission/kit_hooks/enemy_death_hook.h"
#include "kit/enemy_damage.h"

namespace game {

Game_Controller* MissionControllerOf(const kit::EnemyDamage& damage) {
    // Null both for an empty link and for a component of another type, so callers must test it.
    return dynamic_cast<Game_Controller*>(damage.game_link);
}

void InstallEnemyHooks(engine::Scene& scene) {
    kit::EnemyDamage::Hooks hooks;
    hooks.on_enable = [](kit::EnemyDamage& d) -> engine::Component* {
        const auto found = d.scene().find_components<Game_Controller>();
        return found.empty() ? nullptr : found.front();
    };
    hooks.after_damage = [](kit::EnemyDamage& d, const kit::DamageInfo&) {
        // Exactly 0 hit points already counts as dead.
        if (d.hit_points > 0.0f) return;
        // A character dying in a scene with no mission controller counts for nothing.
        if (Game_Controller* gc = MissionControllerOf(d)) OnEnemyKilled(*gc);
    };
    kit::EnemyDamage::install_hooks(scene, std::move(hooks));
}

}  // namespace game
