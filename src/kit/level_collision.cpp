#include "kit/level_collision.h"

#include <limits>

#include "engine/game_object.h"
#include "engine/scene.h"

namespace kit {

CollisionWorld* LevelCollision::find(const engine::Scene& scene) {
    for (const auto& o : scene.objects()) {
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
    const glm::mat4 m = object.transform.world_matrix();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                               (i & 4) ? 0.5f : -0.5f, 1.0f};
        const glm::vec3 w = glm::vec3(m * corner);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    Box b;
    b.min = lo;
    b.max = hi;
    return b;
}

}  // namespace kit
