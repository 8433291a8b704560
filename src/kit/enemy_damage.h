// An enemy's hit points and death. Head hits hurt more; a character already dead ignores further
// hits. Dying raises the death event, silences the voice, now and then slows time for a moment of
// real time, and leaves the body lying where it fell, tagged "Dead".
//
// Two hook points let a game take part without the kit knowing it: one runs each time the
// component is enabled (to find what the game keeps with the character), one runs in every hit
// after the hit points have been lowered and before the kit's own death steps. The hooks belong
// to a scene: the game installs them while it builds the scene, and the characters of a scene
// without them live and die by the kit alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "kit/damage.h"

namespace engine {
class AudioSource;
class GameObject;
class Scene;
}  // namespace engine

namespace kit {

class EnemyDamage : public engine::Component, public Damageable {
public:
    struct Hooks {
        // Each time a damage component is enabled; the result is kept in `game_link`.
        std::function<engine::Component*(EnemyDamage&)> on_enable;
        // In every hit, after the hit points were lowered, before the death steps.
        std::function<void(EnemyDamage&, const DamageInfo&)> after_damage;
    };
    // Installs `hooks` for every character of `scene` (replacing any installed before); call it
    // while building the scene, before its characters wake.
    static void install_hooks(engine::Scene& scene, Hooks hooks);
    // The hooks of `scene`, or null when the game installed none there.
    static const Hooks* hooks_of(const engine::Scene& scene);

    float hit_points = 100.0f;
    float head_multiplier = 3.0f;  // a head hit costs this many times the damage
    float legs_multiplier = 0.75f;
    float slow_motion_chance = 0.2f;  // of a death slowing time
    float slow_motion_scale = 0.3f;
    float slow_motion_seconds = 0.6f;  // real time
    float fall_seconds = 0.45f;        // the body tipping over
    std::string dead_tag = "Dead";
    // Objects whose tag is cleared at death (parts that mark a living enemy).
    std::vector<engine::GameObject*> untag_on_death;
    engine::AudioSource* voice = nullptr;  // silenced at death; null: the object's own source

    // The death event: after the hit points reached 0, before the body falls.
    std::function<void(EnemyDamage&, const DamageInfo&)> on_death;
    // What the enable hook found (a game keeps its mission controller here).
    engine::Component* game_link = nullptr;

    void ApplyDamage(const DamageInfo& hit) override;
    bool IsAlive() const override { return hit_points > 0.0f; }
    bool dead() const { return !IsAlive(); }
    bool slowed_time() const { return slowing_; }

    void awake() override;
    void on_enable() override;
    void on_destroy() override;

private:
    void die(const DamageInfo& hit);
    engine::Sequence fall();
    engine::Sequence slow_motion();
    bool slowing_ = false;
    float scale_before_ = 1.0f;
};

}  // namespace kit
