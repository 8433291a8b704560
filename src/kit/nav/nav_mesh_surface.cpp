#include "kit/nav/nav_mesh_surface.h"

#include <chrono>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "kit/level_collision.h"

namespace kit {

const CollisionWorld* NavMeshSurface::level() const {
    return collision ? collision : LevelCollision::find(scene());
}

void NavMeshSurface::awake() {
    const CollisionWorld* w = level();
    if (!w) return;
    for (const Box& b : w->boxes())
        if (b.layers & settings.layers) {
            ensure_built();
            return;
        }
}

bool NavMeshSurface::ensure_built() {
    if (!tried_) rebuild();
    return mesh_.ready();
}

bool NavMeshSurface::rebuild() {
    tried_ = true;
    const CollisionWorld* w = level();
    if (!w) {
        engine::log::warning("Nav: [{}] the scene has no collision world, agents walk straight",
                             scene().name());
        mesh_.clear();
        return false;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = mesh_.build(w->boxes(), settings);
    build_ms_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return ok;
}

NavMeshSurface* NavMeshSurface::find(const engine::Scene& scene) {
    for (const auto& o : scene.objects()) {
        if (o->destroyed()) continue;
        if (auto* s = o->get<NavMeshSurface>()) return s;
    }
    return nullptr;
}

}  // namespace kit
