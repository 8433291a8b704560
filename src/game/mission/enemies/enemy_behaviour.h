// The game's add-on on every enemy: binds the enemy's AI, animator and navigation agent when the
// enemy is enabled, and holds two reactions the kit's AI does not have. While the player's weapon
// has just fired, the enemy runs for `shooting_Point`; `sitting()` makes it stand still while
// the shared `isSitting` flag is up.
#pragma once

#include <functional>

#include "engine/component.h"

namespace engine {
class GameObject;
}
namespace kit {
class Animator;
class EnemyAI;
class NavAgent;
}  // namespace kit

namespace game {

class EnemyBehaviour : public engine::Component {
public:
    kit::NavAgent* agent = nullptr;                // own navigation agent, looked up when enabled
    kit::Animator* anim = nullptr;                 // configured; replaced by its object's animator
    kit::EnemyAI* ai = nullptr;                    // own AI component, looked up when enabled
    engine::GameObject* shooting_Point = nullptr;  // where the gunfire reaction runs to
    static inline bool isSitting = false;          // one for all enemies

    // The weapon-fired flag of the player's weapon; null: the kit's own flag of this scene.
    std::function<bool()> weaponFired;

    void on_enable() override;
    void update() override;  // the gunfire reaction
    void sitting();

private:
    bool fired() const;
};

}  // namespace game
