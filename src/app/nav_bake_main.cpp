// The level baker: opens each named location headless, as the game does, and writes the
// navigation mesh its boxes make beside its level file. scripts/make_levels.py runs it after
// writing the level files; --check only says whether each bake on disk is what it would write.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/launch_options.h"
#include "content/scenes.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/log.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/state/cross_scene_state.h"
#include "game/state/keys.h"
#include "kit/nav/nav_bake.h"

namespace {

// The bake of `scene` made from the level files under `assets`; false when none came out.
bool bake_location(const std::string& assets, const std::string& scene, kit::NavBaking& baking) {
    engine::HeadlessPlatform platform;
    engine::World world(platform);
    game::reset_cross_scene_state();
    world.services().emplace<content::LaunchOptions>(content::LaunchOptions{.asset_dir = assets});
    world.services().set<kit::NavBaking>(&baking);
    content::register_scenes(world);
    set(world.prefs(), game::keys::SelectLevel, 1);
    game::Level_Selection::loadedLevelName = scene;
    game::LevelObjective::levelEnemies = 1;
    world.load_scene_now(scene);
    world.services().set<kit::NavBaking>(nullptr);
    return baking.made && !baking.level_file.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args.front() == "--check";
    if (check) args.erase(args.begin());
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zb_nav_bake [--check] ASSET_DIR SCENE...\n");
        return 2;
    }
    engine::log::set_quiet(true);
    int status = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& scene = args[i];
        kit::NavBaking baking;
        if (!bake_location(args[0], scene, baking)) {
            std::fprintf(stderr, "%s: no navigation mesh came out (the game says why)\n",
                         scene.c_str());
            status = 1;
            continue;
        }
        const auto file = kit::nav_bake_file(baking.level_file);
        if (check) {
            kit::NavBake on_disk;
            if (kit::read_nav_bake(file, baking.bake.source, on_disk) != kit::NavBakeRead::ok ||
                on_disk.data != baking.bake.data) {
                std::printf("out of date: %s\n", file.filename().c_str());
                status = 1;
            }
            continue;
        }
        std::string error;
        if (!kit::write_nav_bake(file, baking.bake, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
            continue;
        }
        std::printf("baked %s: %d polygons, %zu bytes\n", file.filename().c_str(),
                    baking.bake.polygons, baking.bake.data.size());
    }
    return status;
}
