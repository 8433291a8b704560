/*
 * Decides when and from what a scene's mesh is made. awake and ensure_built lead to rebuild, which
 * takes one of two ways: with a NavBaking service present it bakes the boxes and leaves the data
 * there, otherwise it tries the level's bake and falls back to building. tried_ makes ensure_built
 * attempt this once, whatever the outcome; only a direct rebuild tries again.
 */
#include "kit/nav/nav_mesh_surface.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_bake.h"

namespace kit {

const CollisionWorld* NavMeshSurface::level() const {
    return collision ? collision : LevelCollision::find(scene());
}

void NavMeshSurface::awake() {
    const CollisionWorld* w = level();
    // Returning without a build leaves tried_ false, so a later ensure_built can still do it once
    // the boxes are in place.
    if (!w) return;
    for (const Box& b : w->boxes())
        if (b.layers & settings.layers) {
            ensure_built();
            return;
        }
}

bool NavMeshSurface::ensure_built() {
    // A failed attempt is not repeated, so agents may ask every frame without paying for a new
    // build each time.
    if (!tried_) rebuild();
    return mesh_.ready();
}

namespace {

// Binary, so the checksum sees the file's exact bytes with no line ends translated. A file that
// cannot be opened reads as empty text.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool NavMeshSurface::read_bake() {
    const std::filesystem::path file = nav_bake_file(level_file);
    const std::string name = file.filename().string();
    NavBake bake;
    // The checksum is taken from the level file as it is now, with the present settings; a change
    // to either makes the bake stale.
    switch (read_nav_bake(file, nav_bake_source(read_text(level_file), settings), bake)) {
        case NavBakeRead::ok:
            if (mesh_.load(bake.data, settings, bake.polygons)) return true;
            engine::log::warning("Nav: [bake] {} does not set up; building the mesh at load", name);
            return false;
        case NavBakeRead::missing:
            engine::log::warning(
                "Nav: [bake] no {} beside the level file; building the mesh at load", name);
            return false;
        case NavBakeRead::stale:
            engine::log::warning(
                "Nav: [bake] {} was baked from another level file or baker (rerun "
                "scripts/make_levels.py); building the mesh at load",
                name);
            return false;
        case NavBakeRead::damaged:
            engine::log::warning("Nav: [bake] {} is damaged; building the mesh at load", name);
            return false;
    }
    return false;
}

bool NavMeshSurface::rebuild() {
    tried_ = true;
    from_bake_ = false;
    const CollisionWorld* w = level();
    if (!w) {
        engine::log::warning("Nav: [{}] the scene has no collision world, agents walk straight",
                             scene().name());
        // A mesh from an earlier build must not outlive the world it was made from.
        mesh_.clear();
        return false;
    }
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = false;
    if (auto* baking = scene().world().services().find<NavBaking>()) {
        // Uses the same text and settings that read_bake will hash later, so the bake is accepted
        // as long as neither changes.
        baking->bake.source = nav_bake_source(read_text(level_file), settings);
        baking->level_file = level_file;
        baking->made =
            NavMesh::bake(w->boxes(), settings, baking->bake.data, &baking->bake.polygons);
        // Loads the very bytes just baked, so the scene runs on the mesh the bake will hold.
        // from_bake_ stays false here.
        ok = baking->made && mesh_.load(baking->bake.data, settings, baking->bake.polygons);
    } else {
        from_bake_ = !level_file.empty() && read_bake();
        ok = from_bake_ || mesh_.build(w->boxes(), settings);
    }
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
