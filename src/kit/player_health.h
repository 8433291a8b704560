// The player's hit points. Enemies, falls and explosions lower them; health packs raise them
// with no upper cap. Knows nothing of missions: whoever cares reads `hit_points`.
#pragma once

#include <functional>

#include "engine/component.h"
#include "kit/damage.h"

namespace kit {

class PlayerHealth : public engine::Component, public Damageable {
public:
    float hit_points = 100.0f;
    float max_hit_points = 100.0f;  // a full bar; heals may go past it
    bool invulnerable = false;      // the training range

    void apply_damage(float amount);
    void heal(float amount) { hit_points += amount; }
    bool alive() const { return hit_points > 0.0f; }

    // An enemy's shot or a blast found the player's hit box.
    void ApplyDamage(const DamageInfo& hit) override { apply_damage(hit.amount); }
    bool IsAlive() const override { return alive(); }

    std::function<void(float amount)> on_damaged;  // camera shake, the hurt flash

private:
    double next_hurt_sound_ = 0.0;  // game time
};

}  // namespace kit
