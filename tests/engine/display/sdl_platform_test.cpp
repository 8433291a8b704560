// The window platform: SDL events pushed into the queue come out as engine input and lifecycle
// events. Event translation does not depend on the video driver, so without a display these
// run on SDL's offscreen driver; the test that needs a real display skips without one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "engine/backend/sdl/sdl_backend.h"
#include "engine/log.h"

namespace {

using engine::Key;
using engine::TouchPhase;

// Sets or clears an environment variable for one scope, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// One frame of the window cleared to `clear`, with `screen` drawn over it, read back (top row
// first); empty when it cannot be read.
std::vector<std::uint8_t> draw_and_read(engine::Platform& platform, engine::Colour clear,
                                        std::vector<engine::ScreenDraw> screen = {}) {
    std::vector<std::uint8_t> rgba;
    engine::Renderer* renderer = platform.renderer();
    if (!renderer) return rgba;
    engine::FrameDraw f;
    f.screen_size = platform.screen_size();
    engine::CameraDraw cam;
    cam.clear_colour = clear;
    f.cameras.push_back(cam);
    f.screen = std::move(screen);
    engine::Textures textures;
    renderer->draw(f, textures);
    int w = 0, h = 0;
    if (!renderer->read_pixels(w, h, rgba) || glm::ivec2(w, h) != platform.screen_size())
        rgba.clear();
    return rgba;
}

glm::ivec3 centre_pixel(const engine::Platform& platform, const std::vector<std::uint8_t>& rgba) {
    const glm::ivec2 size = platform.screen_size();
    const std::size_t mid = (std::size_t(size.y / 2) * size.x + size.x / 2) * 4;
    return {rgba[mid], rgba[mid + 1], rgba[mid + 2]};
}

class WindowPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::display_available()) driver_.emplace("SDL_VIDEODRIVER", "offscreen");
        engine::SdlOptions options;
        options.size = {320, 240};
        options.title = "Zone Breach test";
        options.fps_cap = 0;
        options.hidden = true;  // no focus changes from a window manager mid-test
        platform_ = engine::make_sdl_platform(options);
        ASSERT_TRUE(platform_);
        window_id_ = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        ASSERT_NE(window_id_, 0u);
        for (int i = 0; i < 3; ++i)
            frame();  // whatever the window system sent at creation
    }
    void TearDown() override { platform_.reset(); }

    void frame() {
        input_.begin_frame();
        events_ = {};
        platform_->poll(input_, events_);
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = window_id_;
        push(e);
    }
    void mouse_button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window_id_;
        e.button.which = which;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window_id_;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        push(e);
    }
    void window_event(SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id_;
        e.window.event = Uint8(what);
        push(e);
    }
    void app_event(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        push(e);
    }

    std::optional<ScopedEnv> driver_;
    std::unique_ptr<engine::Platform> platform_;
    Uint32 window_id_ = 0;
    engine::Input input_;
    engine::PlatformEvents events_;
};

TEST_F(WindowPlatform, FingersBecomeTouchesAtWindowPixels) {
    ASSERT_EQ(platform_->screen_size(), glm::ivec2(320, 240));
    finger(SDL_FINGERDOWN, 1001, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 1002, 0.75f, 0.25f);
    // SDL's copy of a mouse click as a finger: the mouse itself arrives separately.
    finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
    frame();
    ASSERT_EQ(input_.touches().size(), 2u);
    const engine::Touch* first = input_.touch(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->phase, TouchPhase::began);
    EXPECT_EQ(first->position, glm::vec2(80, 120));
    ASSERT_TRUE(input_.touch(1));
    EXPECT_EQ(input_.touch(1)->position, glm::vec2(240, 60));

    finger(SDL_FINGERMOTION, 1001, 0.5f, 0.5f);
    frame();
    ASSERT_TRUE(input_.touch(0));
    EXPECT_EQ(input_.touch(0)->phase, TouchPhase::moved);
    EXPECT_EQ(input_.touch(0)->delta, glm::vec2(80, 0));
    EXPECT_EQ(input_.touch(1)->phase, TouchPhase::stationary);

    finger(SDL_FINGERUP, 1001, 0.5f, 0.75f);
    frame();
    ASSERT_TRUE(input_.touch(0));
    EXPECT_EQ(input_.touch(0)->phase, TouchPhase::ended);
    EXPECT_EQ(input_.touch(0)->position, glm::vec2(160, 180));

    // The next finger takes the free number 0 while the other keeps its 1.
    finger(SDL_FINGERDOWN, 1003, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 4242, 0.1f, 0.1f);  // never landed: ignored
    frame();
    ASSERT_EQ(input_.touches().size(), 2u);
    EXPECT_EQ(input_.touch(0)->phase, TouchPhase::began);
    EXPECT_EQ(input_.touch(0)->position, glm::vec2(32, 24));
    EXPECT_EQ(input_.touch(1)->phase, TouchPhase::stationary);
}

TEST_F(WindowPlatform, LeftMouseButtonIsTheMouseTouch) {
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50);
    frame();
    const engine::Touch* t = input_.touch(engine::kMouseTouchId);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->phase, TouchPhase::began);
    EXPECT_EQ(t->position, glm::vec2(100, 50));
    EXPECT_TRUE(input_.mouse_button_down(0));
    EXPECT_EQ(input_.touches().size(), 1u);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window_id_;
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.x = 130;
    motion.motion.y = 60;
    motion.motion.xrel = 30;
    motion.motion.yrel = 10;
    push(motion);
    frame();
    t = input_.touch(engine::kMouseTouchId);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->phase, TouchPhase::moved);
    EXPECT_EQ(t->position, glm::vec2(130, 60));
    EXPECT_EQ(input_.mouse_position(), glm::vec2(130, 60));
    EXPECT_EQ(input_.mouse_delta(), glm::vec2(30, 10));

    mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 130, 60);
    frame();
    ASSERT_TRUE(input_.touch(engine::kMouseTouchId));
    EXPECT_EQ(input_.touch(engine::kMouseTouchId)->phase, TouchPhase::ended);
    EXPECT_FALSE(input_.mouse_button(0));

    // A mouse press SDL made from a finger is not a second touch; the right button is no touch.
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID);
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    frame();
    EXPECT_TRUE(input_.touches().empty());
    EXPECT_FALSE(input_.mouse_button(0));
    EXPECT_TRUE(input_.mouse_button_down(2));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window_id_;
    wheel.wheel.y = 2;
    wheel.wheel.preciseY = 2.0f;
    push(wheel);
    frame();
    EXPECT_FLOAT_EQ(input_.scroll(), 2.0f);
}

TEST_F(WindowPlatform, KeysMapToGameKeysAndQuitArrives) {
    key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    key(SDL_KEYDOWN, SDL_SCANCODE_W);
    key(SDL_KEYDOWN, SDL_SCANCODE_F12);  // not a game key
    frame();
    EXPECT_TRUE(input_.key_down(Key::back));
    EXPECT_TRUE(input_.key_down(Key::w));
    EXPECT_FALSE(events_.quit);

    key(SDL_KEYDOWN, SDL_SCANCODE_W, 1);  // auto-repeat of a held key: no new press
    key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK);  // a phone's back button
    frame();
    EXPECT_FALSE(input_.key_down(Key::w));
    EXPECT_TRUE(input_.key(Key::w));
    EXPECT_TRUE(input_.key_down(Key::back));

    const std::pair<SDL_Scancode, Key> table[] = {
        {SDL_SCANCODE_HOME, Key::home},       {SDL_SCANCODE_AC_HOME, Key::home},
        {SDL_SCANCODE_RETURN, Key::enter},    {SDL_SCANCODE_SPACE, Key::space},
        {SDL_SCANCODE_TAB, Key::tab},         {SDL_SCANCODE_LSHIFT, Key::left_shift},
        {SDL_SCANCODE_LCTRL, Key::left_ctrl}, {SDL_SCANCODE_Z, Key::z},
        {SDL_SCANCODE_LEFT, Key::left},       {SDL_SCANCODE_3, Key::n3},
    };
    for (auto [code, k] : table) {
        key(SDL_KEYDOWN, code);
        frame();
        EXPECT_TRUE(input_.key_down(k)) << SDL_GetScancodeName(code);
        key(SDL_KEYUP, code);
        frame();
        EXPECT_TRUE(input_.key_up(k)) << SDL_GetScancodeName(code);
    }

    window_event(SDL_WINDOWEVENT_CLOSE);
    frame();
    EXPECT_TRUE(events_.quit);
    app_event(SDL_QUIT);
    frame();
    EXPECT_TRUE(events_.quit);
}

TEST_F(WindowPlatform, BackgroundAndForegroundAreReportedOnceEach) {
    finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);
    frame();
    ASSERT_TRUE(input_.touch(0));

    // Focus lost and minimised together are one move to the background; fingers are let go.
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    window_event(SDL_WINDOWEVENT_MINIMIZED);
    frame();
    EXPECT_TRUE(events_.entered_background);
    EXPECT_FALSE(events_.entered_foreground);
    ASSERT_TRUE(input_.touch(0));
    EXPECT_EQ(input_.touch(0)->phase, TouchPhase::canceled);
    EXPECT_FALSE(input_.mouse_button(2));
    frame();
    EXPECT_FALSE(events_.entered_background);

    window_event(SDL_WINDOWEVENT_RESTORED);
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    EXPECT_TRUE(events_.entered_foreground);
    EXPECT_FALSE(events_.entered_background);

    // A lifted finger from before the break is not a touch of this one.
    finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
    frame();
    EXPECT_TRUE(input_.touches().empty());
}

TEST_F(WindowPlatform, PhoneBackgroundIsReportedBeforeTheEventPump) {
    // On a phone the system may freeze the app inside the pump; the game must hear of the
    // background (and save) first, so that poll returns before reading the queue.
    app_event(SDL_APP_WILLENTERBACKGROUND);
    finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
    app_event(SDL_APP_DIDENTERBACKGROUND);
    frame();
    EXPECT_TRUE(events_.entered_background);
    EXPECT_TRUE(input_.touches().empty());  // the queue was not read yet

    frame();  // the queued events themselves: no second report
    EXPECT_FALSE(events_.entered_background);

    app_event(SDL_APP_WILLENTERFOREGROUND);
    app_event(SDL_APP_DIDENTERFOREGROUND);
    frame();
    EXPECT_TRUE(events_.entered_foreground);

    app_event(SDL_APP_TERMINATING);
    frame();
    EXPECT_TRUE(events_.quit);
}

TEST_F(WindowPlatform, FrameTimeIsMeasuredAndClamped) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    platform_->frame_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_DOUBLE_EQ(platform_->frame_seconds(), 0.1);  // a stall becomes one 0.1 s step
    // A short frame is measured as it was. A busy machine may stretch it, so the clock read
    // around both ends bounds what the platform may report.
    const auto t0 = Clock::now();
    platform_->frame_seconds();
    const auto t1 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto t2 = Clock::now();
    const double dt = platform_->frame_seconds();
    const auto t3 = Clock::now();
    EXPECT_GE(dt, std::min(seconds(t2 - t1), 0.1) - 1e-6);
    EXPECT_LE(dt, std::min(seconds(t3 - t0), 0.1) + 1e-6);
    EXPECT_GE(dt, 0.019);
}

TEST_F(WindowPlatform, DrawsIntoTheWindowAndHasSoundAndUrls) {
    engine::Renderer* renderer = platform_->renderer();
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(platform_->headless());
    EXPECT_FLOAT_EQ(platform_->dpi(), 96.0f);
    engine::ScreenDraw q;
    q.rect = {0, 0, 10, 10};
    q.colour = {1, 0, 0, 1};
    const std::vector<std::uint8_t> rgba = draw_and_read(*platform_, {0, 0.5f, 1, 1}, {q});
    ASSERT_FALSE(rgba.empty());
    const glm::ivec3 mid = centre_pixel(*platform_, rgba);
    EXPECT_EQ(mid.r, 0);
    EXPECT_NEAR(mid.g, 128, 1);
    EXPECT_EQ(mid.b, 255);
    EXPECT_EQ(rgba[0], 255);  // top-left: the red quad, so rows come top first
    EXPECT_EQ(rgba[2], 0);
    platform_->present();

    auto clip = std::make_shared<engine::AudioClip>();
    clip->samples.assign(4410, 1000);
    const engine::VoiceId v = platform_->audio().play(clip, false, 1.0f, "test");
    EXPECT_TRUE(platform_->audio().is_playing(v));
    platform_->audio().stop(v);

    engine::LogCapture log;
    EXPECT_FALSE(platform_->open_url(""));
    EXPECT_EQ(log.count("Cannot open"), 1);
}

TEST(WindowPlatformSetup, NoDisplayIsOneErrorLine) {
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", nullptr);
    EXPECT_FALSE(engine::display_available());
    engine::LogCapture log;
    EXPECT_EQ(engine::make_sdl_platform({}), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::error);
    EXPECT_TRUE(log.contains("Window: cannot open a window")) << log.lines()[0].text;
}

TEST(WindowPlatformSetup, FrameCapHoldsFramesBackWhereNoVsyncDoes) {
    std::optional<ScopedEnv> driver;
    if (!engine::display_available()) driver.emplace("SDL_VIDEODRIVER", "offscreen");
    engine::SdlOptions options;
    options.size = {64, 64};
    options.hidden = true;
    options.fps_cap = 25;
    auto platform = engine::make_sdl_platform(options);
    ASSERT_TRUE(platform);
    // Offscreen and Xvfb swaps do not wait for a refresh: only the cap keeps the beat. Eight
    // frames after the first take eight periods of 40 ms (less the vsync slack of 1.5 ms) at
    // least, however idle the machine.
    platform->present();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i)
        platform->present();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::microseconds(8 * (40000 - 1500)));
}

// The intervals between the frames a running window shows, until `frames` or a deadline.
std::vector<double> frame_intervals_ms(engine::Platform& platform, int frames) {
    std::vector<double> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    platform.present();
    auto last = std::chrono::steady_clock::now();
    while (int(out.size()) < frames && std::chrono::steady_clock::now() < deadline) {
        platform.present();
        const auto now = std::chrono::steady_clock::now();
        out.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    return out;
}

TEST(WindowPlatformSetup, TheSettingsCapChangesThePacingOfARunningWindowUnlessTheOptionFixedIt) {
    std::optional<ScopedEnv> driver;
    if (!engine::display_available()) driver.emplace("SDL_VIDEODRIVER", "offscreen");
    for (const bool fixed : {false, true}) {
        engine::SdlOptions options;
        options.size = {64, 64};
        options.hidden = true;
        options.fps_cap = 0;  // as --fps-cap 0 gives it, or an unlimited setting
        options.fps_cap_fixed = fixed;
        auto platform = engine::make_sdl_platform(options);
        ASSERT_TRUE(platform);
        platform->set_fps_cap(30);
        const std::vector<double> ms = frame_intervals_ms(*platform, 12);
        ASSERT_EQ(ms.size(), 12u) << "the window did not show 12 frames in 10 s";
        double total = 0.0;
        for (double m : ms)
            total += m;
        ::testing::Test::RecordProperty(fixed ? "fixed_total_ms" : "capped_total_ms",
                                        std::to_string(int(total)));
        if (!fixed) {
            // 30 a second: 33.3 ms a frame, never much less (the vsync slack is 1.5 ms).
            EXPECT_EQ(platform->fps_cap(), 30);
            EXPECT_GE(total, 12 * (33.3 - 1.5));
            std::vector<double> sorted = ms;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_LT(sorted[6], 2 * 33.3) << "the median frame is far slower than the cap";
        } else {
            // The command line's "no cap" stands: twelve empty frames take nothing like 0.4 s.
            EXPECT_EQ(platform->fps_cap(), 0);
            EXPECT_LT(total, 12 * 33.3 / 2);
        }
    }
}

// The screen stays on while the game runs, also where the system would let it sleep.
TEST(WindowPlatformSetup, TheScreenNeverSleepsWhileTheGameRuns) {
    std::optional<ScopedEnv> driver;
    if (!engine::display_available()) driver.emplace("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv allow("SDL_VIDEO_ALLOW_SCREENSAVER", "1");
    SDL_EnableScreenSaver();  // whatever an earlier window of this process left
    engine::SdlOptions options;
    options.size = {64, 64};
    options.hidden = true;
    auto platform = engine::make_sdl_platform(options);
    ASSERT_TRUE(platform);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
}

// The game's own road to its window loads the GL driver beside the display's start and lets
// go of that copy once the window is up: the window's GL must not go with it.
TEST(WindowPlatformSetup, TheGamesWindowDrawsAfterTheDriverPreloadIsGone) {
    if (!engine::display_available()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::SdlOptions options;
    options.size = {64, 48};
    options.hidden = true;
    bool no_display = true;
    auto platform = engine::make_sdl_platform_on_display(options, no_display);
    EXPECT_FALSE(no_display);
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->screen_size(), glm::ivec2(64, 48));
    for (int frame = 0; frame < 2; ++frame) {  // the second after a swap too
        const std::vector<std::uint8_t> rgba = draw_and_read(*platform, {1, 0.5f, 0, 1});
        ASSERT_FALSE(rgba.empty());
        const glm::ivec3 mid = centre_pixel(*platform, rgba);
        EXPECT_EQ(mid.r, 255);
        EXPECT_NEAR(mid.g, 128, 1);
        EXPECT_EQ(mid.b, 0);
        platform->present();
    }
}

TEST(WindowPlatformSetup, RealDisplayOpensARealWindow) {
    if (!engine::display_available()) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::SdlOptions options;
    options.size = {200, 100};
    options.hidden = true;
    auto platform = engine::make_sdl_platform(options);
    ASSERT_TRUE(platform);
    const std::string driver = SDL_GetCurrentVideoDriver();
    EXPECT_TRUE(driver == "x11" || driver == "wayland") << driver;
    EXPECT_EQ(platform->screen_size(), glm::ivec2(200, 100));
    // The offscreen renderer cannot share the process with a window.
    engine::LogCapture log;
    EXPECT_EQ(engine::make_offscreen_renderer({64, 64}), nullptr);
    EXPECT_EQ(log.count("Offscreen rendering: unavailable"), 1);
}

}  // namespace
