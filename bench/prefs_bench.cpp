#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/log.h"
#include "engine/prefs.h"

namespace fs = std::filesystem;

namespace {

// The save is written next to this program (inside the build folder) rather than in /tmp: /tmp
// may be a tmpfs on some machines, which would make saving look cheaper than on a real disk.
fs::path bench_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path base = ec ? fs::current_path() : exe.parent_path();
    return base / ("prefs-bench-" + std::to_string(getpid()));
}

// A settings read the HUD and input code do every frame.
void BM_PrefsHotRead(benchmark::State& state) {
    engine::log::set_quiet(true);
    engine::Prefs prefs;
    for (int i = 0; i < 200; ++i)
        prefs.set_int("setting." + std::to_string(i), i);
    const std::string_view key = "setting.117";
    for (auto _ : state) {
        benchmark::DoNotOptimize(prefs.get_int(key));
    }
}
BENCHMARK(BM_PrefsHotRead);

// End of a frame that changed ten values (score, ammo, stats): one transaction on a real file.
void BM_PrefsFlush10(benchmark::State& state) {
    engine::log::set_quiet(true);
    const fs::path dir = bench_dir();
    {
        engine::Prefs prefs;
        if (!prefs.open(dir / "save.db")) {
            state.SkipWithError("could not open the save");
            return;
        }
        for (int i = 0; i < 200; ++i)
            prefs.set_int("setting." + std::to_string(i), i);
        prefs.flush();
        std::string keys[10];
        for (int k = 0; k < 10; ++k)
            keys[k] = "setting." + std::to_string(k * 7);
        std::int32_t n = 0;
        for (auto _ : state) {
            ++n;
            for (const std::string& key : keys)
                prefs.set_int(key, n);
            prefs.flush();
        }
        if (prefs.dirty()) state.SkipWithError("a flush failed");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsFlush10)->Unit(benchmark::kMicrosecond);

}  // namespace
