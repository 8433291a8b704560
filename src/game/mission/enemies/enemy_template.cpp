/*
 * Builds enemies from a description: the returned prefab is a function that owns its copy of the
 * template and runs anew for every enemy placed.
 */
#include "game/mission/enemies/enemy_template.h"

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/world.h"
#include "game/mission/enemies/enemy_behaviour.h"
#include "game/mission/enemies/enemy_threat.h"
#include "game/mission/enemies/npc_texture.h"
#include "game/state/keys.h"
#include "kit/ai/enemy_ai.h"
#include "kit/animator.h"

namespace game {

engine::Prefab make_enemy_prefab(EnemyTemplate t) {
    return [t = std::move(t)](engine::Scene& s) -> engine::GameObject& {
        engine::GameObject& root = kit::build_enemy(s, t.look);
        // The soldier fights as hard as the level he is met on.
        if (auto* ai = root.get<kit::EnemyAI>())
            apply_enemy_threat(*ai, get(s.world().prefs(), keys::SelectLevel), t.look.accuracy);
        if (engine::GameObject* body = root.find_child("Body"); body && !t.skins.empty()) {
            body->get<engine::MeshRenderer>()->colour = engine::Colour(1.0f);  // the skin as drawn
            body->add<NPCTexture>().enemyTexture = t.skins;
        }
        auto& behaviour = root.add<EnemyBehaviour>();
        behaviour.anim = root.get<kit::Animator>();
        // Looked up by name at that moment, so the object must already be in the scene; an empty
        // name leaves the reaction without a destination.
        behaviour.shooting_Point =
            t.shooting_point.empty() ? nullptr : s.find_any(t.shooting_point);
        return root;
    };
}

EnemyTemplate boss_template(EnemyTemplate t) {
    t.look.hunts_on_arrival = true;
    // Only the name "Enemy" is replaced; a name the location chose itself is kept.
    if (t.look.name == "Enemy") t.look.name = "Boss";
    return t;
}

}  // namespace game
