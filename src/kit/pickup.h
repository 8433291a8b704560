// Ammunition and health lying in the level. The player takes one by walking over it or by
// pressing "pick" while it lies within reach in front of the view. A taken pickup switches its
// object off; the level may switch it on again to respawn it.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kit {

class PlayerHealth;
class WeaponList;

class Pickup : public engine::Component {
public:
    enum class Kind { ammo, health };
    Kind kind = Kind::ammo;
    int weapon = -1;  // ammo: the position it fills; -1: the gun in hand (or the last held)
    int amount = 0;   // ammo: rounds (0: one magazine of that gun); health: hit points

    // The pickups of `scene` that are switched on.
    static const std::vector<Pickup*>& active(const engine::Scene& scene);

    void on_enable() override;
    void on_disable() override;
};

// On the player: takes what is walked over or picked, giving ammunition to the weapon list and
// health to the player's health (never past its full bar, so a full player leaves packs lying).
class PickupCollector : public engine::Component {
public:
    float walk_over_radius = 0.9f;  // metres, on the ground plane
    float reach = 3.0f;             // metres from the eye for "pick"
    float reach_angle = 35.0f;      // degrees off the view for "pick"
    WeaponList* weapons = nullptr;  // found on the player when not set
    PlayerHealth* health = nullptr;
    std::function<void(const Pickup&)> on_taken;

    // Gives what `p` holds to the player; false when nothing of it could be taken.
    bool take(Pickup& p);
    // The pickup "pick" would take now, or null.
    Pickup* in_reach() const;

    void start() override;
    void update() override;
};

}  // namespace kit
