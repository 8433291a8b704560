/*
 * Drives the engine frame by frame for in-process tests, and starts the real executable through a
 * shell for end-to-end ones. Stepping, waiting and tapping all advance time through step(), so
 * simulated time moves by whole frames.
 */
#include "support/test_world.h"

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process id separates parallel test processes and the counter separates objects within
    // one; the random part makes a clash with a leftover directory unlikely.
    path_ = std::filesystem::temp_directory_path() /
            ("zb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(rd() % 100000));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

TestWorld::TestWorld(engine::HeadlessOptions options, std::uint64_t seed)
    : platform(options), world(platform, engine::WorldOptions{seed}) {}

void TestWorld::load(const std::string& name, engine::SceneBuilder builder) {
    world.register_scene(name, std::move(builder));
    world.load_scene_now(name);
}

void TestWorld::step(int frames) {
    for (int i = 0; i < frames; ++i)
        world.frame();
}

void TestWorld::step_seconds(double seconds) {
    // Rounding matters because 0.3 / 0.1 is slightly below 3 in doubles; truncation would run 2
    // frames.
    int frames = int(std::lround(seconds / platform.frame_seconds()));
    step(frames);
}

bool TestWorld::step_until(const std::function<bool()>& done, double max_seconds) {
    const double step_len = platform.frame_seconds();
    for (double t = 0.0; t < max_seconds; t += step_len) {
        if (done()) return true;
        step();
    }
    // The final step may have met the condition after the loop's last check.
    return done();
}

bool TestWorld::tap(std::string_view name) {
    engine::UIElement* e = world.ui().find_element(name);
    if (!e) return false;
    glm::vec2 p = world.canvas_to_screen(e->rect().centre());
    // Press and release share one touch id and are a frame apart, so the press is processed before
    // the release arrives.
    world.inject_input([p](engine::Input& in) { in.touch_down(4242, p); });
    step();
    world.inject_input([p](engine::Input& in) { in.touch_up(4242, p); });
    step();
    return true;
}

namespace {

int run_with(const std::string& environment, const std::string& args, std::string& output) {
    std::string cmd =
        environment + " SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 " + ZB_EXE + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    output.clear();
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        output.append(buf.data(), n);
    int status = ::pclose(p);
    // -1 also stands for a shell that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_game(const std::string& args, std::string& output) {
    return run_with("SDL_VIDEODRIVER=offscreen", args, output);
}

int run_game_in_window(const std::string& args, std::string& output) {
    return run_with("env -u SDL_VIDEODRIVER", args, output);
}

}  // namespace testing_support
