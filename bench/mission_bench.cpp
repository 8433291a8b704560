// Mission figures: one frame of a steady fight (the player and enemies with their AI, navigation
// and hooks, the HUD with the radar and the navigator) by enemy count, the heap allocations of
// such a frame, and the load of every location with its navigation mesh build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "alloc_counter.h"
#include "content/launch_options.h"
#include "content/scenes.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_spawning_manager.h"
#include "game/mission/game_controller.h"
#include "game/state/cross_scene_state.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "kit/ai/enemy_ai.h"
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

// A mission of `location` with `enemies` enemies in all, the boss among them: up to 14 regulars
// come on the level's own routes, more share those routes.
struct Fight {
    engine::HeadlessPlatform platform;
    engine::World world{platform};

    explicit Fight(const char* location, int enemies = 15) {
        engine::log::set_quiet(true);
        prepare(world);
        set(world.prefs(), game::keys::SelectLevel, 300);  // a boss level of the 14-enemy tier
        game::Level_Selection::loadedLevelName = location;
        const int regulars = std::max(enemies - 1, 0);
        game::LevelObjective::levelEnemies = std::min(regulars, 14);
        game::Game_Controller::timeCount = 500;
        set(world.prefs(), game::keys::NavigatorShown, 1);  // the navigator draws all along
        world.load_scene_now(location);
        engine::Scene& s = *world.scene();
        if (!s.find("FPS Player"))
            std::abort();  // the level did not load: no figure is better than a wrong one
        s.find("FPS Player")->get<kit::PlayerHealth>()->invulnerable = true;  // the fight goes on
        s.find_any(game::names::GamePlayPanel)->set_active(true);  // the HUD with the radar's view
        auto* spawner = s.find_components<game::EnemySpawningManager>().front();
        if (!spawner) std::abort();
        spawner->SpawningEnemyBoss();
        const auto& routes = spawner->enemiesWaypoints;
        for (int i = 14; i < regulars; ++i) {
            engine::GameObject* route = routes[std::size_t(i) % routes.size()];
            engine::GameObject& e =
                s.instantiate(spawner->enemyPref.front(), route->transform.position());
            if (auto* ai = e.get_in_children<kit::EnemyAI>()) ai->set_patrol_route(route);
        }
        for (int i = 0; i < 60 * 5; ++i)
            world.frame();  // the boss arrives, everyone wakes up
    }
};

// This thread's processor time in microseconds: a frame's own cost, not the time other programs
// on a shared machine held the core.
double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Median and 99th percentile of per-frame times, from a buffer filled before the timed loop.
void report_frame_times(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) {
        return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

// Steady logic frames of `fight` (input, the scene's update, UI, draw lists; no GPU), timed one
// by one, with the heap allocations they made.
void time_frames(benchmark::State& state, Fight& fight) {
    for (int i = 0; i < 120; ++i)
        fight.world.frame();  // buffers reach their size
    std::vector<double> us;
    us.reserve(std::size_t(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 20)));
    const auto before = bench_support::allocations();
    for (auto _ : state) {
        const double t0 = thread_cpu_us();
        fight.world.frame();
        const double t1 = thread_cpu_us();
        if (us.size() < us.capacity()) us.push_back(t1 - t0);
    }
    state.counters["allocs_per_frame"] =
        double(bench_support::allocations() - before) / double(state.iterations());
    state.counters["enemies"] = double(fight.world.scene()->find_all_with_tag("Enemy").size());
    const auto& meshes = fight.world.last_draw().meshes;
    state.counters["meshes"] = double(meshes.size());
    state.counters["static_meshes"] = double(std::count_if(
        meshes.begin(), meshes.end(), [](const auto& m) { return m.static_geometry; }));
    report_frame_times(state, us);
}

// One steady frame by enemy count; 15 is the player, 14 enemies and the boss of a regular boss
// level.
void BM_MissionFrame(benchmark::State& state) {
    Fight fight("My_Scene_Dust", int(state.range(0)));
    time_frames(state, fight);
}
BENCHMARK(BM_MissionFrame)
    ->Arg(5)
    ->Arg(15)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Unit(benchmark::kMicrosecond);

// The 15-enemy fight with sparks flying beside the player all the while: about range(0)
// particles alive in every frame.
void BM_MissionFrameSparks(benchmark::State& state) {
    Fight fight("My_Scene_Dust", 15);
    engine::Scene& s = *fight.world.scene();
    engine::GameObject& sparks = s.create("BenchSparks");
    sparks.transform.set_local_position(s.find("FPS Player")->transform.position());
    engine::ParticleSettings p;
    p.max_particles = int(state.range(0));
    p.lifetime = 1.0f;
    p.rate = float(state.range(0));
    p.play_on_start = true;
    sparks.add<engine::ParticleEmitter>().settings = p;
    time_frames(state, fight);
    state.counters["particles"] = double(fight.world.last_draw().particles.size());
}
BENCHMARK(BM_MissionFrameSparks)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The whole load of a location's mission (level file, objects, navigation mesh), with the part
// the navigation mesh took.
void BM_LocationLoad(benchmark::State& state, const char* location) {
    engine::log::set_quiet(true);
    engine::HeadlessPlatform platform;
    engine::World world(platform);
    prepare(world);
    set(world.prefs(), game::keys::SelectLevel, 1);
    game::Level_Selection::loadedLevelName = location;
    game::LevelObjective::levelEnemies = 1;
    double nav_ms = 0;
    for (auto _ : state) {
        world.load_scene_now(location);
        auto* surface = kit::NavMeshSurface::find(*world.scene());
        if (!surface) {
            state.SkipWithError("no navigation mesh");
            break;
        }
        nav_ms += surface->build_milliseconds();
    }
    state.counters["nav_ms"] =
        nav_ms / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
#define LOCATION(name) \
    BENCHMARK_CAPTURE(BM_LocationLoad, name, "My_Scene_" #name)->Unit(benchmark::kMillisecond)
LOCATION(Industrial);
LOCATION(Dust);
LOCATION(Desert);
LOCATION(City);
LOCATION(Snow);
LOCATION(Aztec);

}  // namespace
