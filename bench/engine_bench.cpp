// Engine figures: one frame of many objects, and process start to the first rendered frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "alloc_counter.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

struct Spinner : engine::Component {
    void update() override { transform().local_position.y += world().time().delta_time(); }
};

void BM_Frame1000Objects(benchmark::State& state) {
    engine::log::set_quiet(true);
    engine::HeadlessPlatform platform;
    engine::World world(platform);
    world.register_scene("Bench", [](engine::Scene& s) {
        for (int i = 0; i < 1000; ++i)
            s.create("Object " + std::to_string(i)).add<Spinner>();
    });
    world.load_scene_now("Bench");
    for (auto _ : state)
        world.frame();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Frame1000Objects);

// The whole executable: start, GL context (offscreen), scene load, one drawn frame, exit.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "zb-bench-start";
    std::filesystem::create_directories(dir);
    const std::string cmd =
        std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 ") + ZB_EXE +
        " --headless --frames 1 --data-dir " + dir.string() + " --screenshot " +
        (dir / "first.png").string() + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("zonebreach failed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
