/*
 * Finds or makes the scene's LevelCollision by going through its objects, and adds placed unit
 * boxes to that component's world as axis-aligned boxes.
 */
#include "kit/level_collision.h"

#include <limits>

#include "engine/game_object.h"
#include "engine/scene.h"

namespace kit {

CollisionWorld* LevelCollision::find(const engine::Scene& scene) {
    for (const auto& o : scene.objects()) {
        // A destroyed object can still be in the list, and its world must not be handed out.
        if (o->destroyed()) continue;
        if (auto* lc = o->get<LevelCollision>()) return &lc->world;
    }
    return nullptr;
}

LevelCollision& LevelCollision::ensure(engine::Scene& scene) {
    for (const auto& o : scene.objects()) {
        if (o->destroyed()) continue;
        if (auto* lc = o->get<LevelCollision>()) return *lc;
    }
    return scene.create("LevelCollision").add<LevelCollision>();
}

int LevelCollision::add_solid(const engine::GameObject& object, std::uint32_t layers,
                              engine::GameObject* owner) {
    Box b = bounds_of_unit_box(object);
    b.layers = layers;
    b.owner = owner;
    return world.add_box(b);
}

Box bounds_of_unit_box(const engine::GameObject& object) {
    // Bounds do not turn with the object: a unit cube turned 45 degrees about y gets a box about
    // 1.41 wide.
    return world_bounds(object.transform.world_matrix(), glm::vec3(-0.5f), glm::vec3(0.5f));
}

}  // namespace kit
