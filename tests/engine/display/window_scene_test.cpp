// The engine's check scene in a real window: what is drawn is where it should be, and a finger
// and a mouse click on the button both press it. Then the same scene and input script give the
// same presses and log lines in the window and headless. Needs a display (Xvfb in the suite).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "content/engine_test_scene.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/world.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Opens a real window on the check scene, steps it and copies the drawn pixels back, so tests can
// compare screen positions with colours. Touches and clicks are pushed into SDL's event queue, and
// frames_until steps the world until their effect shows in the input or the log. SetUp waits for
// focus and a first picture before a test body runs. The last test leaves the fixture aside: it
// runs the game as a process, with and without a window, and compares the log lines.
class WindowScene : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no display";
        SdlOptions o;
        o.size = {1280, 720};
        o.fps_cap = 0;
        platform_ = make_sdl_platform(o);
        ASSERT_TRUE(platform_);
        world_ = std::make_unique<World>(*platform_);
        world_->register_scene("EngineTest", content::build_engine_test_scene);
        world_->load_scene_now("EngineTest");
        world_->on_drawn = [this](Renderer& r) { r.read_pixels(width_, height_, pixels_); };
        // SDL calls a watch as an event is queued and leaves the event there, so focus is noticed
        // without taking it from the platform.
        SDL_AddEventWatch(&WindowScene::watch_focus, this);
        // Let the display finish mapping and focusing the window first: a focus change that
        // arrives mid-press cancels the touch, as it must when a phone app leaves the screen.
        ASSERT_TRUE(frames_until([this] { return focused_ && !pixels_.empty(); }))
            << "the display never focused the window";
    }
    void TearDown() override {
        // The watch points at this fixture and goes first, so closing the window cannot call back
        // into it. The world goes before the platform it was built on. This also runs after a
        // skipped SetUp, when both pointers are null and reset does nothing.
        SDL_DelEventWatch(&WindowScene::watch_focus, this);
        world_.reset();
        platform_.reset();
    }
    static int watch_focus(void* self, SDL_Event* e) {
        if (e->type == SDL_WINDOWEVENT) {
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                static_cast<WindowScene*>(self)->focused_ = true;
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                static_cast<WindowScene*>(self)->focused_ = false;
        }
        return 0;
    }
    // Steps frames until `done` holds. The display answers in its own time, so this waits in
    // real time; a loaded machine may take a while, a display that never answers fails.
    template <class Done>
    bool frames_until(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is asked before stepping, so one that already holds costs no frame. The
        // world is handed a fixed 1/60 s each time, however long the wait really takes.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world_->frame(1.0 / 60.0);
            SDL_Delay(1);
        }
        return true;
    }
    glm::ivec4 pixel(int x, int y) const {
        // Four bytes a pixel, row after row: at width 1280, pixel (2, 1) starts at byte (1280 + 2)
        // * 4 = 5128. The point must lie inside the picture.
        const std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Rect button_rect() const {
        // Scaled from the UI's own units to window pixels, which pixel() and mouse events use.
        return world_->ui().find_element("TestButton")->rect().scaled(world_->ui_scale());
    }
    // SDL gives finger positions as fractions of the window, so a centre at x 640 of 1280 becomes
    // 0.5. Needs a drawn frame first: width_ and height_ start at 0.
    glm::vec2 button_centre_fraction() const {
        glm::vec2 c = button_rect().centre();
        return {c.x / float(width_), c.y / float(height_)};
    }
    // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it. A failed
    // ASSERT leaves this helper, not the calling test.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<World> world_;
    int width_ = 0, height_ = 0;
    bool focused_ = false;
    std::vector<std::uint8_t> pixels_;
};

TEST_F(WindowScene, BoxColourAtItsPlaceAndLabelPixelsOnTheButton) {
    ASSERT_EQ(width_, 1280);
    Scene& s = *world_->scene();
    const Camera* cam = s.find("Main Camera")->get<Camera>();
    glm::vec3 at = cam->world_to_screen(s.find("RedBox")->transform.position(), {width_, height_});
    glm::ivec4 box = pixel(int(at.x), int(at.y));
    EXPECT_NEAR(box.r, 220, 6);
    EXPECT_NEAR(box.g, 30, 6);
    EXPECT_NEAR(box.b, 30, 6);

    Rect b = button_rect();
    int label = 0, blue = 0;
    for (int y = int(b.y) + 2; y < int(b.y + b.h) - 2; ++y)
        for (int x = int(b.x) + 2; x < int(b.x + b.w) - 2; ++x) {
            glm::ivec4 p = pixel(x, y);
            // No pixel counts twice: white needs red above 200, while the button's blue has red
            // below 38. Smoothed letter edges may count as neither.
            if (p.r > 200 && p.g > 200 && p.b > 200) ++label;
            if (std::abs(p.r - 30) < 8 && std::abs(p.g - 110) < 8 && std::abs(p.b - 200) < 8)
                ++blue;
        }
    EXPECT_GT(label, 300);  // "Press" in white on the button
    EXPECT_GT(blue, int(b.w * b.h) / 2);
}

TEST_F(WindowScene, FingerAndMouseClickBothPressTheButton) {
    LogCapture logs;
    const Input& input = world_->input();
    glm::vec2 f = button_centre_fraction();
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 1;
    e.tfinger.x = f.x;
    e.tfinger.y = f.y;
    e.tfinger.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    push(e);
    // The release is pushed only after a frame has shown the touch, so press and release arrive in
    // different frames.
    ASSERT_TRUE(frames_until([&] { return !input.touches().empty(); })) << "finger never landed";
    e.type = SDL_FINGERUP;
    push(e);
    ASSERT_TRUE(frames_until([&] { return logs.count("TestButton pressed") > 0; }));
    EXPECT_EQ(logs.count("TestButton pressed 1 time"), 1);

    glm::vec2 c = button_rect().centre();
    // The display's own pointer moves the mouse touch too: put it where the click will be.
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), int(c.x), int(c.y));
    // The pointer was sent to whole pixels, so the wait compares with the truncated centre: 640.5
    // becomes 640.
    ASSERT_TRUE(frames_until([&] {
        return input.mouse_position() == glm::vec2(int(c.x), int(c.y));
    })) << "the pointer never reached the button";
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.windowID = e.tfinger.windowID;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.state = SDL_PRESSED;
    m.button.x = int(c.x);
    m.button.y = int(c.y);
    push(m);
    ASSERT_TRUE(frames_until([&] { return input.touch(kMouseTouchId) != nullptr; }))
        << "mouse press never arrived";
    m.type = SDL_MOUSEBUTTONUP;
    m.button.state = SDL_RELEASED;
    push(m);
    ASSERT_TRUE(frames_until([&] { return logs.count("TestButton pressed 2 times") > 0; }));
    EXPECT_EQ(logs.count("TestButton pressed 2 times"), 1);
}

std::vector<std::string> test_scene_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // Cuts from the marker to the end of the line, dropping anything logged in front of it. A last
    // line without a newline gives end = npos: substr takes the rest, and the next find from npos
    // ends the loop.
    while ((pos = out.find("Test scene: ", pos)) != std::string::npos) {
        std::size_t end = out.find('\n', pos);
        lines.push_back(out.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

TEST(WindowAndHeadless, SameScriptGivesTheSamePressesAndLogLines) {
    if (!display_available()) GTEST_SKIP() << "no display";
    testing_support::TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is written out
    // before the game starts. It makes three presses: the taps at 0.3 and 1.3, and touch 0, lifted
    // where it landed.
    std::ofstream(dir / "presses.txt") << "at 0.3 tap TestButton\n"
                                          "at 0.6 touch 0 down 1080 360\n"
                                          "at 0.7 touch 0 up\n"
                                          "at 0.9 touch 1 down 1080 360\n"
                                          "at 1.0 touch 1 move 100 100\n"  // slid off: no press
                                          "at 1.1 touch 1 up\n"
                                          "at 1.3 tap TestButton\n"
                                          "at 1.6 quit\n";
    auto run = [&](const std::string& mode) {
        std::string cmd = "SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 " + std::string(ZB_EXE) + " " +
                          mode + " --scene EngineTest --data-dir " + dir.path().string() +
                          " --input " + (dir / "presses.txt").string() + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[1024];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        EXPECT_EQ(pclose(p), 0) << out;
        return out;
    };
    std::string window = run("");
    std::string headless = run("--headless");
    // A window run that fell back to headless would only compare headless with itself.
    EXPECT_EQ(window.find("running headless"), std::string::npos) << window;
    auto lines = test_scene_lines(headless);
    // Checked against a fixed list first, so two equally empty logs cannot pass as the same.
    EXPECT_EQ(lines, (std::vector<std::string>{"Test scene: TestButton pressed 1 time",
                                               "Test scene: TestButton pressed 2 times",
                                               "Test scene: TestButton pressed 3 times"}));
    EXPECT_EQ(test_scene_lines(window), lines);
}

}  // namespace
