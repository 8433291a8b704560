// Engine figures: one frame of many objects, and process start to the first rendered frame.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

struct Spinner : engine::Component {
    void update() override {
        glm::vec3 place = transform().local_position();
        place.y += world().time().delta_time();
        transform().set_local_position(place);
    }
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

// The built game as a player starts it, timed from just before the process is spawned. With
// ZB_FIRST_FRAME_FILE the game writes the monotonic clock once its first frame is presented.
struct GameRun {
    bool window = false;         // a real window (needs a display), else headless offscreen GL
    bool to_first_frame = true;  // stop the clock at the first presented frame, else at exit
};

// Seconds from the spawn to the first frame (or to the exit); negative when the run failed.
double time_game_start(const GameRun& run, const std::filesystem::path& dir) {
    const std::string stamp = (dir / "first-frame").string();
    const std::string shot = (dir / "first.png").string();
    const std::string data = dir.string();
    // ZB_BENCH_EXE times another build of the game, for a before-and-after in the same minute.
    const char* other = std::getenv("ZB_BENCH_EXE");
    std::vector<std::string> args = {other && *other ? other : ZB_EXE, "--frames", "1",
                                     "--data-dir", data};
    if (!run.window) args.insert(args.end(), {"--headless", "--screenshot", shot});
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=2",
                                    "ZB_FIRST_FRAME_FILE=" + stamp};
    if (!run.window) env.emplace_back("SDL_VIDEODRIVER=offscreen");
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        const auto name = v.substr(0, v.find('=') + 1);
        if (name != "SDL_VIDEODRIVER=" && name != "SDL_AUDIODRIVER=" && name != "LP_NUM_THREADS=" &&
            name != "ZB_FIRST_FRAME_FILE=")
            env.emplace_back(v);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::filesystem::remove(stamp);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    if (!run.to_first_frame) return std::chrono::duration<double>(end - start).count();
    std::ifstream in(stamp);
    long long ns = 0;
    if (!(in >> ns)) return -1;
    const auto first = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
    return std::chrono::duration<double>(first - start).count();
}

void start_bench(benchmark::State& state, GameRun run) {
    if (run.window && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "zb-bench-start";
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        const double seconds = time_game_start(run, dir);
        if (seconds < 0) {
            state.SkipWithError("zonebreach failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(dir);
}

// BM_ProcessStartToFirstFrame: start (offscreen GL), scene load, the first frame drawn and
// finished, what a player waits for. BM_ProcessStartToExit: the same run to its exit, with the
// screenshot written, the save closed and GL torn down. BM_WindowStartToFirstFrame: a real
// window (under xvfb-run), to the first frame swapped onto it.
const bool kStartBenchmarks = [] {
    const std::pair<const char*, GameRun> runs[] = {
        {"BM_ProcessStartToFirstFrame", {.window = false, .to_first_frame = true}},
        {"BM_ProcessStartToExit", {.window = false, .to_first_frame = false}},
        {"BM_WindowStartToFirstFrame", {.window = true, .to_first_frame = true}},
    };
    for (const auto& [name, run] : runs)
        benchmark::RegisterBenchmark(name, start_bench, run)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseManualTime();
    return true;
}();

}  // namespace
