// The player's hit points. Enemies, falls and explosions lower them; health packs raise them
// with no upper cap. Knows nothing of missions: whoever cares reads `hit_points`, and the HUD
// reads the recent hits to show where they came from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "kit/damage.h"

namespace kit {

class PlayerHealth : public engine::Component, public Damageable {
public:
    // A hit that lowered the hit points; `from` is where it came from, when anyone knows.
    struct Hurt {
        std::uint64_t serial = 0;  // 1 for the first hit, counting up; 0: no hit yet
        float amount = 0.0f;
        bool has_source = false;
        glm::vec3 from{0.0f};
    };
    static constexpr std::size_t kRecentHits = 8;

    float hit_points = 100.0f;
    float max_hit_points = 100.0f;  // a full bar; heals may go past it
    bool invulnerable = false;      // the training range

    void apply_damage(float amount);           // a fall: from nowhere in particular
    void apply_damage(const DamageInfo& hit);  // a shot or a blast, from its attacker's place
    void heal(float amount) { hit_points += amount; }
    bool alive() const { return hit_points > 0.0f; }

    // The latest hits, newest at `hits_taken() % kRecentHits - 1`; read by serial.
    std::uint64_t hits_taken() const { return serial_; }
    const Hurt& hit(std::uint64_t serial) const { return recent_[(serial - 1) % kRecentHits]; }

    // An enemy's shot or a blast found the player's hit box.
    void ApplyDamage(const DamageInfo& hit) override { apply_damage(hit); }
    bool IsAlive() const override { return alive(); }

    std::function<void(float amount)> on_damaged;  // camera shake, the hurt flash

private:
    void hurt(float amount, bool has_source, glm::vec3 from);

    std::uint64_t serial_ = 0;
    std::array<Hurt, kRecentHits> recent_{};
    double next_hurt_sound_ = 0.0;  // game time
};

}  // namespace kit
