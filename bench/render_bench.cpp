// Rendered figures: one frame of a steady fight drawn at 1280 x 720 on the offscreen GL context
// (the GPU waited for each frame), per location, and the heap allocations of drawing a frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "alloc_counter.h"
#include "content/launch_options.h"
#include "content/scenes.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_spawning_manager.h"
#include "game/mission/game_controller.h"
#include "game/state/cross_scene_state.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "kit/player_health.h"

namespace {

// CPU time of the whole process, llvmpipe's drawing threads included: on a busy machine a
// steadier figure of a frame's cost than the time on the wall.
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A drawn mission of `location` with 14 regular enemies and the boss, all awake.
struct DrawnFight {
    engine::HeadlessPlatform platform;
    engine::World world{platform};
    engine::GlRenderer* renderer = nullptr;

    explicit DrawnFight(const char* location) {
        engine::log::set_quiet(true);
        auto r = engine::make_offscreen_gl_renderer({1280, 720});
        if (!r) return;
        renderer = r.get();
        platform.set_renderer(std::move(r));
        game::reset_cross_scene_state();
        world.services().emplace<content::LaunchOptions>(
            content::LaunchOptions{.asset_dir = ZB_ASSET_DIR});
        content::register_scenes(world);
        set(world.prefs(), game::keys::SelectLevel, 300);
        game::Level_Selection::loadedLevelName = location;
        game::LevelObjective::levelEnemies = 14;
        game::Game_Controller::timeCount = 500;
        world.load_scene_now(location);
        engine::Scene& s = *world.scene();
        if (!s.find("FPS Player")) std::abort();
        s.find("FPS Player")->get<kit::PlayerHealth>()->invulnerable = true;
        if (auto* spawner = s.find_components<game::EnemySpawningManager>().front())
            spawner->SpawningEnemyBoss();
        // The fight's own HUD with the radar's view, not the objective panel over it.
        s.find_any(game::names::ObjectivePanel)->set_active(false);
        s.find_any(game::names::GamePlayPanel)->set_active(true);
        for (int i = 0; i < 60 * 5; ++i) {
            world.frame();
            renderer->finish();  // nothing queued for the first timed frame
        }
    }
};

void BM_RenderedFight(benchmark::State& state, const char* location) {
    DrawnFight fight(location);
    if (!fight.renderer) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    const auto rebuilds = fight.renderer->stats().static_rebuilds;
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        fight.world.frame();
        fight.renderer->finish();
    }
    state.counters["process_cpu_ms"] =
        (process_cpu_seconds() - cpu_before) * 1000.0 / double(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const auto& stats = fight.renderer->stats();
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["screen_draw_calls"] = stats.screen_draw_calls;
    state.counters["meshes_drawn"] = stats.meshes_drawn;
    state.counters["meshes_culled"] = stats.meshes_culled;
    state.counters["static_batches"] = stats.static_batches;
    state.counters["static_triangles"] = stats.static_triangles;
    state.counters["batches_culled"] = stats.batches_culled;
    state.counters["scene_splits"] = stats.scene_splits;
    state.counters["cameras_drawn_first"] = stats.cameras_drawn_first;
    state.counters["static_rebuilds"] = double(stats.static_rebuilds - rebuilds);
}
BENCHMARK_CAPTURE(BM_RenderedFight, Industrial, "My_Scene_Industrial")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderedFight, Dust, "My_Scene_Dust")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderedFight, Desert, "My_Scene_Desert")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderedFight, City, "My_Scene_City")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderedFight, Snow, "My_Scene_Snow")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderedFight, Aztec, "My_Scene_Aztec")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The renderer alone, drawing the same frame again: what it asks of the heap each frame.
void BM_RendererDrawAllocations(benchmark::State& state) {
    DrawnFight fight("My_Scene_Dust");
    if (!fight.renderer) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    const engine::FrameDraw& frame = fight.world.last_draw();
    for (int i = 0; i < 10; ++i)
        fight.renderer->draw(frame, fight.world.textures());  // caches reach their size
    const auto before = bench_support::allocations();
    for (auto _ : state) {
        fight.renderer->draw(frame, fight.world.textures());
        fight.renderer->finish();
    }
    state.counters["allocs_per_frame"] =
        double(bench_support::allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_RendererDrawAllocations)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
