// Mission figures: one frame of a steady fight (the player, 14 enemies and the boss with their
// AI, navigation and hooks, the HUD), the heap allocations of such a frame, and the navigation
// mesh build of every location.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "content/launch_options.h"
#include "content/scenes.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_spawning_manager.h"
#include "game/mission/game_controller.h"
#include "game/state/cross_scene_state.h"
#include "game/state/keys.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/player_health.h"

namespace {

// A fresh run: the cross-scene values as at process start, the level files of the source tree,
// every scene of the game.
void prepare(engine::World& world) {
    game::reset_cross_scene_state();
    world.services().emplace<content::LaunchOptions>(
        content::LaunchOptions{.asset_dir = ZB_ASSET_DIR});
    content::register_scenes(world);
}

// A mission of `location` with 14 regular enemies; the boss is called at once so it fights too.
struct Fight {
    engine::HeadlessPlatform platform;
    engine::World world{platform};

    explicit Fight(const char* location) {
        engine::log::set_quiet(true);
        prepare(world);
        set(world.prefs(), game::keys::SelectLevel, 300);  // a boss level of the 14-enemy tier
        game::Level_Selection::loadedLevelName = location;
        game::LevelObjective::levelEnemies = 14;
        game::Game_Controller::timeCount = 500;
        world.load_scene_now(location);
        engine::Scene& s = *world.scene();
        if (!s.find("FPS Player"))
            std::abort();  // the level did not load: no figure is better than a wrong one
        s.find("FPS Player")->get<kit::PlayerHealth>()->invulnerable = true;  // the fight goes on
        if (auto* spawner = s.find_components<game::EnemySpawningManager>().front())
            spawner->SpawningEnemyBoss();
        for (int i = 0; i < 60 * 5; ++i)
            world.frame();  // the boss arrives, everyone wakes up
    }
};

void BM_MissionFrame(benchmark::State& state) {
    Fight fight("My_Scene_Dust");
    for (int i = 0; i < 120; ++i)
        fight.world.frame();  // buffers reach their size
    const auto before = bench_support::allocations();
    for (auto _ : state)
        fight.world.frame();
    state.counters["allocs_per_frame"] =
        double(bench_support::allocations() - before) / double(state.iterations());
    state.counters["enemies"] = double(fight.world.scene()->find_all_with_tag("Enemy").size());
}
BENCHMARK(BM_MissionFrame)->Unit(benchmark::kMicrosecond);

void BM_NavMeshBuild(benchmark::State& state, const char* location) {
    engine::log::set_quiet(true);
    engine::HeadlessPlatform platform;
    engine::World world(platform);
    prepare(world);
    set(world.prefs(), game::keys::SelectLevel, 1);
    game::Level_Selection::loadedLevelName = location;
    game::LevelObjective::levelEnemies = 1;
    for (auto _ : state) {
        world.load_scene_now(location);
        auto* surface = kit::NavMeshSurface::find(*world.scene());
        if (!surface) {
            state.SkipWithError("no navigation mesh");
            break;
        }
        state.SetIterationTime(surface->build_milliseconds() / 1000.0);
    }
}
BENCHMARK_CAPTURE(BM_NavMeshBuild, Industrial, "My_Scene_Industrial")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavMeshBuild, Dust, "My_Scene_Dust")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavMeshBuild, Desert, "My_Scene_Desert")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavMeshBuild, City, "My_Scene_City")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavMeshBuild, Snow, "My_Scene_Snow")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavMeshBuild, Aztec, "My_Scene_Aztec")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
