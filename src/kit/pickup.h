// Ammunition and health lying in the level. The player takes one by walking over it or by
// pressing "pick" while it lies within reach in front of the view. A taken pickup switches its
// object off; the level may switch it on again to respawn it.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // What taking it says on screen: "+60 ammo", "+25 health". Never allocates.
    static std::size_t describe(Kind kind, int amount, char* out, std::size_t size);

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

    // What the last pickup gave, for the HUD's line; serial 0 until one is taken.
    struct Taken {
        std::uint64_t serial = 0;
        Pickup::Kind kind = Pickup::Kind::ammo;
        int amount = 0;  // rounds, or hit points healed
    };

    // Gives what `p` holds to the player; false when nothing of it could be taken.
    bool take(Pickup& p);
    // The pickup "pick" would take now (one the player could use), or null.
    Pickup* in_reach() const;
    // What taking `p` now would give (0: nothing).
    int would_give(const Pickup& p) const;
    const Taken& last_taken() const { return taken_; }

    void start() override;
    void update() override;

private:
    Taken taken_;
};

}  // namespace kit
