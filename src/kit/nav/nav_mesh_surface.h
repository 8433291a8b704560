// The scene's navigation mesh, made from the level's collision boxes when the scene loads. Every
// enemy's navigation agent walks on it; a scene without one lets agents walk straight.
#pragma once

#include <filesystem>

#include "engine/component.h"
#include "kit/nav/nav_mesh.h"

namespace engine {
class Scene;
}

namespace kit {

class CollisionWorld;

class NavMeshSurface : public engine::Component {
public:
    NavMeshSettings settings;
    // The level to build from; null: the scene's LevelCollision.
    const CollisionWorld* collision = nullptr;
    // The level file the boxes came from: the mesh is read from its bake when that was baked from
    // this very text (else one line says why, and it is built). Empty: always built.
    std::filesystem::path level_file;

    // Builds at once when the level's boxes are already in place; otherwise the first agent
    // that asks builds it.
    void awake() override;
    // Builds when not built yet; false when there is nothing to walk on.
    bool ensure_built();
    bool rebuild();  // the level changed
    const NavMesh& mesh() const { return mesh_; }
    bool ready() const { return mesh_.ready(); }
    double build_milliseconds() const { return build_ms_; }  // reading a bake counts too
    bool from_bake() const { return from_bake_; }

    // The scene's first surface, or null.
    static NavMeshSurface* find(const engine::Scene& scene);

private:
    const CollisionWorld* level() const;
    bool read_bake();
    NavMesh mesh_;
    bool tried_ = false;
    bool from_bake_ = false;
    double build_ms_ = 0.0;
};

}  // namespace kit
