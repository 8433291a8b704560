// A thrown grenade: it flies, bounces off the level, and on its fuse hurts everything that can
// take damage within its radius and in its sight (a wall shields), less with distance.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kit {

class CollisionWorld;

struct Blast {
    glm::vec3 centre{0.0f};
    float radius = 7.0f;
    float damage = 150.0f;  // at the centre, falling to 0 at the radius
    float force = 400.0f;
    engine::GameObject* attacker = nullptr;
    bool from_player = true;
    bool hurts_attacker = false;  // the thrower is spared: a blast at one's feet is no fun
};

// Hurts every living Damageable of the scene that the blast reaches: once each, aimed at the
// centre of its first character box (or its position), when the level does not stand between.
// Returns how many it hurt; `killed`, when given, gets how many of them it killed.
int apply_blast(const engine::Scene& scene, const CollisionWorld& world, const Blast& blast,
                int* killed = nullptr);

// Told of every grenade that bursts in its scene (a scene service): the game's effects.
struct BlastListener {
    std::function<void(const Blast&)> on_blast;
};

class Grenade : public engine::Component {
public:
    glm::vec3 velocity{0.0f};
    float fuse = 2.5f;  // seconds left
    float gravity = 18.0f;
    float bounce = 0.35f;  // of the speed kept by a bounce
    float size = 0.08f;    // radius
    Blast blast;
    const CollisionWorld* collision = nullptr;

    bool exploded() const { return exploded_; }
    void explode();
    void update() override;

private:
    bool exploded_ = false;
};

// A grenade object ("Grenade") thrown from `from` with `velocity`.
Grenade& throw_grenade(engine::Scene& scene, glm::vec3 from, glm::vec3 velocity, float fuse,
                       const Blast& blast, const CollisionWorld* collision);

}  // namespace kit
