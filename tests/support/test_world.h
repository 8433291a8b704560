// A headless world for tests: the real engine over the headless platform, with helpers to step
// time, touch buttons by name and keep every user file in a temporary directory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/backend/headless/headless_platform.h"
#include "engine/world.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct TestWorld {
    explicit TestWorld(engine::HeadlessOptions options = {}, std::uint64_t seed = 1);

    engine::HeadlessPlatform platform;
    engine::World world;

    // Registers `builder` as `name` and loads it now.
    void load(const std::string& name, engine::SceneBuilder builder);
    void step(int frames = 1);
    void step_seconds(double seconds);  // whole frames of the fixed step
    // Steps until `done` holds or `max_seconds` of frames have passed; true if it came.
    bool step_until(const std::function<bool()>& done, double max_seconds);
    // Presses and releases the active element named `name` in the next frame; false if none shown.
    bool tap(std::string_view name);
    engine::Scene& scene() { return *world.scene(); }
    engine::RecordingAudio& sounds() { return platform.recorded_audio(); }
};

// Runs the zonebreach executable with `args`; returns its exit status, stdout+stderr in `output`.
int run_game(const std::string& args, std::string& output);
// The same in a real window on the display ($DISPLAY), in real time.
int run_game_in_window(const std::string& args, std::string& output);

}  // namespace testing_support
