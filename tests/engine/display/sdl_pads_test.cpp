// Gamepads through SDL: controller events, pushed by hand or made by SDL's virtual controller,
// come out as the engine's pad, without a window and in one. Plugging in and out while running.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "engine/backend/sdl/sdl_backend.h"
#include "engine/backend/sdl/sdl_pads.h"
#include "engine/log.h"

namespace {

using engine::Input;
using engine::PadAxis;
using engine::PadButton;

// A controller that exists only in SDL, whose buttons and axes the test sets.
class VirtualPad {
public:
    VirtualPad() {
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                            SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (device_ >= 0) joystick_ = SDL_JoystickOpen(device_);
    }
    ~VirtualPad() { detach(); }
    bool ok() const { return joystick_ != nullptr; }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    void detach() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(device_);
    }

private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Frames until `seen` holds, with a deadline: SDL delivers a virtual pad's changes on its own
// event pump.
bool frames_until(const std::function<void()>& frame, const std::function<bool()>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        frame();
        if (seen()) return true;
        SDL_Delay(1);
    }
    return false;
}

// The pads alone, as the game starts them: SDL's events without video.
class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        pads_.emplace();
        ASSERT_TRUE(pads_->started());
    }
    void TearDown() override {
        pads_.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    void frame() {
        input_.begin_frame();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            pads_->handle(e, input_);
    }
    bool until(const std::function<bool()>& seen) {
        return frames_until([this] { frame(); }, seen);
    }
    std::optional<engine::SdlPads> pads_;
    Input input_;
};

TEST_F(Pads, AVirtualControllerPlugsInPlaysAndUnplugs) {
    engine::LogCapture logs;
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->ok()) << SDL_GetError();
    ASSERT_TRUE(until([&] { return input_.pad_connected(); }));
    EXPECT_EQ(logs.count("plugged in"), 1);

    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ASSERT_TRUE(until([&] { return input_.pad_button(PadButton::a); }));
    EXPECT_TRUE(until([&] { return input_.pad_axis(PadAxis::right_trigger) == 1.0f; }));
    EXPECT_EQ(input_.pad_axis(PadAxis::left_x), -1.0f);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_TRUE(until([&] { return input_.pad_button_down(PadButton::dpad_left); }));

    // Pulled out mid-press: nothing stays held, and no release acts as a press let go.
    pad.reset();
    ASSERT_TRUE(until([&] { return !input_.pad_connected(); }));
    EXPECT_FALSE(input_.pad_button(PadButton::a));
    EXPECT_FALSE(input_.pad_button_up(PadButton::a));
    EXPECT_EQ(input_.pad_axis(PadAxis::right_trigger), 0.0f);

    // Plugged in again while the game runs.
    VirtualPad again;
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(until([&] { return input_.pad_connected(); }));
}

TEST_F(Pads, SyntheticEventsOfThePadInUseMapAndOthersAreIgnored) {
    VirtualPad first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(until([&] { return input_.pad_connected(); }));
    frame();
    // The instance ids of the two pads: the first plugged in is the one in use.
    SDL_JoystickID ids[2] = {-1, -1};
    for (int i = 0, n = 0; i < SDL_NumJoysticks() && n < 2; ++i)
        if (SDL_JoystickIsVirtual(i)) ids[n++] = SDL_JoystickGetDeviceInstanceID(i);
    ASSERT_NE(ids[1], -1);
    auto push_button = [](SDL_JoystickID which, Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = which;
        e.cbutton.button = button;
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    auto push_axis = [](SDL_JoystickID which, Uint8 axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = which;
        e.caxis.axis = axis;
        e.caxis.value = value;
        SDL_PushEvent(&e);
    };
    struct Case {
        Uint8 sdl;
        PadButton button;
    };
    for (const Case c : {Case{SDL_CONTROLLER_BUTTON_B, PadButton::b},
                         Case{SDL_CONTROLLER_BUTTON_START, PadButton::start},
                         Case{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::left_shoulder},
                         Case{SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::dpad_down}}) {
        push_button(ids[1], c.sdl, true);  // the other pad
        frame();
        EXPECT_FALSE(input_.pad_button(c.button)) << int(c.sdl);
        push_button(ids[0], c.sdl, true);
        frame();
        EXPECT_TRUE(input_.pad_button_down(c.button)) << int(c.sdl);
        push_button(ids[0], c.sdl, false);
        frame();
        EXPECT_TRUE(input_.pad_button_up(c.button)) << int(c.sdl);
    }
    push_axis(ids[0], SDL_CONTROLLER_AXIS_RIGHTY, -16384);
    push_button(ids[0], SDL_CONTROLLER_BUTTON_MAX + 3, true);  // a button we do not know
    frame();
    EXPECT_NEAR(input_.pad_axis(PadAxis::right_y), -0.5f, 1e-4f);

    // The pad in use unplugged: the other one takes over.
    first.detach();
    ASSERT_TRUE(
        until([&] { return !input_.pad_connected() || input_.pad_axis(PadAxis::right_y) == 0; }));
    EXPECT_TRUE(until([&] { return input_.pad_connected(); }));
    push_button(ids[1], SDL_CONTROLLER_BUTTON_Y, true);
    frame();
    EXPECT_TRUE(input_.pad_button_down(PadButton::y));
}

// The same pad through the game's window: its events arrive with the window's.
TEST(WindowPads, AVirtualControllerReachesTheGameThroughTheWindow) {
    if (!engine::display_available()) GTEST_SKIP() << "no display to open the window on";
    // The test's window is hidden, so it never has the focus a pad's events wait for.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    struct ResetHint {
        ~ResetHint() { SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS); }
    } reset_hint;
    engine::SdlOptions options;
    options.size = {320, 240};
    options.title = "Zone Breach pad test";
    options.fps_cap = 0;
    options.hidden = true;
    auto platform = engine::make_sdl_platform(options);
    ASSERT_TRUE(platform);
    Input input;
    engine::PlatformEvents events;
    auto frame = [&] {
        input.begin_frame();
        events = {};
        platform->poll(input, events);
    };
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    ASSERT_TRUE(frames_until(frame, [&] { return input.pad_connected(); }));
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    EXPECT_TRUE(frames_until(frame, [&] { return input.pad_button(PadButton::x); }));
    EXPECT_TRUE(frames_until(frame, [&] { return input.pad_axis(PadAxis::right_x) == 1.0f; }));
    platform->rumble(0.5f, 0.1);  // a virtual pad has no motors: nothing happens, nothing fails

    // Focus lost lets go of the pad with the fingers; a release after it is no press let go.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    frame();
    EXPECT_TRUE(events.entered_background);
    EXPECT_FALSE(input.pad_button(PadButton::x));
    EXPECT_EQ(input.pad_axis(PadAxis::right_x), 0.0f);
    pad.button(SDL_CONTROLLER_BUTTON_X, false);
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_FALSE(input.pad_button_up(PadButton::x));
    }
}

}  // namespace
