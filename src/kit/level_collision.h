// The scene's one collision world, held by a component so that everything in the scene finds it
// the same way: the level loader fills it, the player walks in it, enemies look and shoot through
// it. It ends with its scene.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "kit/collision.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kit {

class LevelCollision : public engine::Component {
public:
    CollisionWorld world;

    // The world of the scene's first LevelCollision, or null when the scene has none.
    static CollisionWorld* find(const engine::Scene& scene);
    // The scene's LevelCollision, made on an object named "LevelCollision" when there is none.
    static LevelCollision& ensure(engine::Scene& scene);

    // Adds the world-space bounds of a unit box object (a wall, a crate: MeshKind::box scaled and
    // turned by its transform) as a box on `layers`. Returns its index.
    int add_solid(const engine::GameObject& object, std::uint32_t layers = kLevelLayer,
                  engine::GameObject* owner = nullptr);
};

// World-space bounds of a unit cube (-0.5..0.5 on each axis) placed by `object`'s transform.
Box bounds_of_unit_box(const engine::GameObject& object);

}  // namespace kit
