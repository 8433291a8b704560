// The gamepad in the player's hands: buttons, triggers and sticks to the player's command, the
// on-screen controls giving way to it, and the pad shaking on a hit or a burst nearby.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/world.h"
#include "kit/grenade.h"
#include "kit/player_health.h"
#include "kit/touch_controls.h"
#include "player_scene.h"

namespace {

using engine::Input;
using engine::PadAxis;
using engine::PadButton;
using kit::PlayerCommand;
using kit_testing::PlayerScene;

// The tests feed raw pad events to the engine and read back the commands the player received. The
// scene runs unscripted, so those commands come from the real input path, and `seen` records them
// frame by frame. Each feed injects its events and then steps once, which makes the last entry of
// `seen` the answer to the event just sent. Setup attaches a pad and clears the record, so a test
// starts with a pad that is plugged in but untouched. An axis keeps its value until the next event
// for it, so a test must let go of a stick it no longer wants.
struct PadTest : ::testing::Test {
    PlayerScene p;
    void SetUp() override {
        p.scripted = false;
        p.load();
        feed([](Input& in) { in.pad_attach(); });
        p.seen.clear();
    }
    void feed(std::function<void(Input&)> fn) {
        p.t.world.inject_input(std::move(fn));
        p.t.step();
    }
    void axis(PadAxis a, float v) {
        feed([a, v](Input& in) { in.pad_axis_event(a, v); });
    }
    kit::TouchControls& controls() {
        return *p.t.scene().find("TouchControls")->get<kit::TouchControls>();
    }
};

TEST_F(PadTest, ButtonsAndTriggersActOnceAPressAndFireWhileHeld) {
    struct Case {
        const char* what;
        std::function<void(Input&)> press, release;
        // A pointer to the one command flag this case counts, so a single loop can check every
        // control.
        bool PlayerCommand::*field;
        int frames_expected;  // of the eight frames that follow the press
    };
    auto button = [](PadButton b, bool down) {
        // Captured by value, because the returned function is called long after these parameters
        // are gone.
        return [=](Input& in) { in.pad_button_event(b, down); };
    };
    auto trigger = [](PadAxis a, float v) { return [=](Input& in) { in.pad_axis_event(a, v); }; };
    // A press that acts once shows in 1 of the 8 frames; firing and crouching show in all 8. The
    // right trigger fires at 0.8 and not at 0.3, so its threshold lies between the two.
    const Case cases[] = {
        {"A jumps", button(PadButton::a, true), button(PadButton::a, false), &PlayerCommand::jump,
         1},
        {"X reloads", button(PadButton::x, true), button(PadButton::x, false),
         &PlayerCommand::reload, 1},
        {"Y throws", button(PadButton::y, true), button(PadButton::y, false),
         &PlayerCommand::grenade, 1},
        {"RB next weapon", button(PadButton::right_shoulder, true),
         button(PadButton::right_shoulder, false), &PlayerCommand::switch_weapon, 1},
        {"LB weapon before", button(PadButton::left_shoulder, true),
         button(PadButton::left_shoulder, false), &PlayerCommand::switch_back, 1},
        {"B crouches and stays", button(PadButton::b, true), button(PadButton::b, false),
         &PlayerCommand::crouch, 8},
        {"RT fires while pulled", trigger(PadAxis::right_trigger, 0.8f),
         trigger(PadAxis::right_trigger, 0.0f), &PlayerCommand::fire, 8},
        {"RT lightly touched does not", trigger(PadAxis::right_trigger, 0.3f),
         trigger(PadAxis::right_trigger, 0.0f), &PlayerCommand::fire, 0},
        {"LT zooms once a pull", trigger(PadAxis::left_trigger, 1.0f),
         trigger(PadAxis::left_trigger, 0.0f), &PlayerCommand::zoom, 1},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so a crouch that stays on or a switched weapon cannot leak
        // into the next count.
        PlayerScene fresh;
        fresh.scripted = false;
        fresh.load();
        fresh.t.world.inject_input([&](Input& in) {
            in.pad_attach();
            c.press(in);
        });
        fresh.t.step(8);
        int frames = 0;
        // Adding the bool through the member pointer counts the frames in which the flag was set.
        for (const PlayerCommand& cmd : fresh.seen)
            frames += cmd.*c.field;
        EXPECT_EQ(frames, c.frames_expected) << c.what;
        fresh.t.world.inject_input(c.release);
        fresh.t.step();
    }
}

TEST_F(PadTest, TheLeftStickMovesAndRunsPastNinetyPerCent) {
    struct Case {
        float push;  // forward (the stick's y is down)
        bool moves, runs;
    };
    // The pushes fall in the dead zone, in the walking range and above the running threshold.
    for (const Case c :
         {Case{0.1f, false, false}, Case{0.6f, true, false}, Case{0.95f, true, true}}) {
        // Cleared so that the check below proves this very frame gave a command, and not an
        // earlier one.
        p.seen.clear();
        axis(PadAxis::left_y, -c.push);
        ASSERT_FALSE(p.seen.empty());
        EXPECT_EQ(p.seen.back().move.y > 0.0f, c.moves) << c.push;
        EXPECT_EQ(p.seen.back().move.x, 0.0f);
        EXPECT_EQ(p.seen.back().run, c.runs) << c.push;
        EXPECT_LE(glm::length(p.seen.back().move), 1.0f);
    }
    // The last case left the stick at 0.95, and no event will ever centre it once the pad is gone;
    // detaching must zero it or the player would keep running.
    feed([](Input& in) { in.pad_detach(); });  // let go with the pad: no walking on
    EXPECT_EQ(p.seen.back().move, glm::vec2(0.0f));
}

TEST_F(PadTest, TheRightStickLooksAtItsOwnSpeedAlongItsCurve) {
    // The look speed is in degrees per second, so a full push turns by the speed times the length
    // of one fixed step.
    const float per_frame = p.input->pad_look_speed * float(engine::kFixedStepSeconds);
    const float dz = p.input->pad_dead_zone;
    struct Case {
        float push;
        float yaw;  // degrees this frame
    };
    // What lies past the dead zone is stretched back to 0..1, so the turn starts from nothing at
    // its edge. With a dead zone of 0.2, half a push becomes 0.3 / 0.8 = 0.375.
    const float half = (0.5f - dz) / (1.0f - dz);
    // The default curve squares the push: 0.375 would give about 0.14 of full speed. The sign
    // survives the curve, as the full push to the left shows.
    for (const Case c : {Case{1.0f, per_frame}, Case{0.5f, half * half * per_frame},
                         Case{0.1f, 0.0f}, Case{-1.0f, -per_frame}}) {
        axis(PadAxis::right_x, c.push);
        EXPECT_NEAR(p.seen.back().look.x, c.yaw, 1e-4f) << c.push;
        EXPECT_EQ(p.seen.back().look.y, 0.0f);
    }
    // The x axis is let go first, so the vertical checks measure a push along one axis alone.
    axis(PadAxis::right_x, 0.0f);
    axis(PadAxis::right_y, -1.0f);  // pushed up looks up
    EXPECT_NEAR(p.seen.back().look.y, per_frame, 1e-4f);
    // A curve of 1 is a straight line, so half a push now gives `half` itself and no longer its
    // square.
    p.input->pad_look_curve = 1.0f;
    axis(PadAxis::right_y, -0.5f);
    EXPECT_NEAR(p.seen.back().look.y, half * per_frame, 1e-4f);
    p.input->invert_look = true;  // the player's setting turns the stick over too
    axis(PadAxis::right_y, -1.0f);
    EXPECT_NEAR(p.seen.back().look.y, -per_frame, 1e-4f);
}

TEST_F(PadTest, OnScreenControlsHideWhileThePadPlaysAndComeBackOnTheNextTouch) {
    // Looked up afresh each time: the element cannot be found while the controls are hidden, so a
    // pointer kept from before would not tell.
    auto shown = [&] { return p.t.world.ui().find_element("shoot") != nullptr; };
    EXPECT_TRUE(shown());         // a pad plugged in but untouched hides nothing
    // A stick at rest may report a small value; it must not count as playing and take the controls
    // away from a touch player.
    axis(PadAxis::left_x, 0.2f);  // drift
    EXPECT_TRUE(shown());
    feed([](Input& in) { in.pad_button_event(PadButton::a, true); });
    // Gives the controls one more frame to react to the press before they are checked.
    p.t.step();
    EXPECT_TRUE(controls().hidden());
    EXPECT_FALSE(shown());
    // The mouse is no touch of the screen; a finger is.
    feed([](Input& in) { in.mouse_press(0, true, {600, 300}); });
    feed([](Input& in) { in.mouse_press(0, false, {600, 300}); });
    EXPECT_FALSE(shown());
    // The same spot as the mouse click above, so only the kind of input differs.
    feed([](Input& in) { in.touch_down(3, {600, 300}); });
    p.t.step();
    EXPECT_TRUE(shown());
    EXPECT_FALSE(controls().hidden());
}

TEST_F(PadTest, AHitTakenAndABurstNearbyShakeThePadAndNothingShakesWithoutOne) {
    auto* health = p.player->get<kit::PlayerHealth>();
    ASSERT_NE(health, nullptr);
    health->apply_damage(10.0f);
    health->apply_damage(80.0f);
    // A reference to the platform's growing record, so the later size checks see new entries
    // without asking again.
    const auto& rumbles = p.t.platform.rumbles();
    ASSERT_EQ(rumbles.size(), 2u);
    EXPECT_LT(rumbles[0].strength, rumbles[1].strength);  // the heavier hit shakes harder
    EXPECT_EQ(rumbles[1].strength, 1.0f);

    const glm::vec3 at = p.player->transform.position();
    auto burst = [&](glm::vec3 where) {
        kit::Blast blast;
        // With no damage the player is not hurt, so any new shake comes from the burst itself and
        // not from a hit taken.
        blast.damage = 0.0f;
        // Thrown with no speed and no delay, it goes off where it was put, within the three steps.
        kit::throw_grenade(p.t.scene(), where, {0, 0, 0}, 0.0f, blast, p.collision);
        p.t.step(3);
    };
    burst(at + glm::vec3(3, 0.2f, 0));
    ASSERT_EQ(rumbles.size(), 3u);
    burst(at + glm::vec3(60, 0.2f, 0));  // far off: heard, not felt
    EXPECT_EQ(rumbles.size(), 3u);

    // The same hit of 10 that shook the pad at the start must add nothing once the pad is gone.
    feed([](Input& in) { in.pad_detach(); });
    health->apply_damage(10.0f);
    EXPECT_EQ(rumbles.size(), 3u);
}

}  // namespace
