/*
 * Feeds fingers, keys and a mouse into a running test game and checks what comes out: the player's
 * commands, the shots fired and the turn of the view. Input becomes commands that collect in the
 * scene's seen list, and the weapons and the controller act on them, so a test can check either
 * end. Touches are given in screen units while the layout is measured in canvas units, and the
 * world converts between the two. Events take effect when the game steps, so the tests alternate
 * the two and the number of steps is part of what they check.
 */
#include "kit/touch_controls.h"

#include <gtest/gtest.h>

#include "engine/world.h"
#include "kit/player_scene.h"

namespace {

using kit_testing::PlayerScene;

// The names are the scene's own and must match it letter for letter, "cronch" included. Move and
// Rotate are the two zones that may lie under buttons; the other nine are buttons.
const char* const kControls[] = {"Move", "Rotate", "cronch", "jump", "shoot",  "reload",
                                 "pick", "switch", "zoom",   "run",  "grenade"};

// Scripted commands are switched off before loading, so what reaches the player comes from the
// input under test. The first step lets the scene start up, and its commands are then dropped, so
// seen begins with the test's own first frame.
struct TouchTest : ::testing::Test {
    PlayerScene p;
    void SetUp() override {
        p.scripted = false;
        p.load();
        p.t.step();
        p.seen.clear();
    }
    kit::TouchControls& controls() {
        return *p.t.scene().find("TouchControls")->get<kit::TouchControls>();
    }
    // A point of the look pad away from every button.
    glm::vec2 open_look_spot() { return p.t.world.canvas_to_screen({700, 200}); }
    // Looks through the whole record and not just the latest command, so a shot asked for in a
    // single frame on the way is caught too.
    bool any_fire() const {
        for (const auto& c : p.seen)
            if (c.fire) return true;
        return false;
    }
};

TEST_F(TouchTest, EveryControlIsOnScreenWithItsName) {
    for (const char* name : kControls)
        EXPECT_NE(p.t.world.ui().find_element(name), nullptr) << name;
    ASSERT_EQ(p.t.world.ui().hit_test(open_look_spot()).front()->game_object().name, "Rotate");
}

// The stick's and the look pad's zones lie under buttons; where a shown button is, the hit list
// names the button only (a tutorial that reads the whole list sees one control), and where a
// button is hidden, the zone under it takes the touch.
TEST_F(TouchTest, AButtonsSquareIsNotPartOfTheZoneUnderIt) {
    // Returns the full list in hit order, not just the front one. Comparing it with a list of one
    // name therefore fails also when the right button is on top but the zone still shows up
    // beneath it.
    auto names_at = [&](glm::vec2 screen) {
        std::vector<std::string> out;
        for (engine::UIElement* e : p.t.world.ui().hit_test(p.t.world.screen_to_canvas(screen)))
            out.push_back(e->game_object().name);
        return out;
    };
    for (const char* name : {"shoot", "cronch", "zoom", "pick"}) {
        const glm::vec2 at = p.centre_of(name);
        EXPECT_EQ(names_at(at), std::vector<std::string>{name}) << name;
    }
    // The centre is read while the button still shows; the same point is then probed again with
    // the button hidden.
    const glm::vec2 shoot = p.centre_of("shoot");
    p.t.scene().find_any("shoot")->set_active(false);
    EXPECT_EQ(names_at(shoot), std::vector<std::string>{"Rotate"});
}

// A finger belongs to the control it landed on until it lifts. This one starts on the look pad,
// crosses to the middle of shoot, rests there and lifts there, and at none of these moments may a
// shot come out.
TEST_F(TouchTest, AFingerThatLandedOnTheLookPadNeverFiresWhenItSlidesOverShoot) {
    const glm::vec2 start = open_look_spot(), shoot = p.centre_of("shoot");
    p.touch_down(1, start);
    p.t.step();
    // Counting from 1 to 10 over a float divisor moves the finger a tenth of the way each frame,
    // and the last step, mix(start, shoot, 1.0), puts it exactly on the button's centre.
    for (int i = 1; i <= 10; ++i) {
        p.touch_move(1, glm::mix(start, shoot, i / 10.0f));
        p.t.step();
    }
    p.t.step(10);  // resting on the button
    EXPECT_FALSE(any_fire());
    EXPECT_EQ(p.weapons->shots_fired(), 0);
    EXPECT_GT(p.controller->state().yaw, 1.0f);  // it turned the view all along
    p.touch_up(1, shoot);
    // Further frames after the lift would show a shot that was set off by the release.
    p.t.step(2);
    EXPECT_EQ(p.weapons->shots_fired(), 0);
}

// The reverse of the slide above: shoot keeps the finger it got, so firing goes on outside its
// square and the look pad never sees the drag. The view must stay at zero and not merely turn
// less.
TEST_F(TouchTest, AFingerOnShootFiresAndNeverTurns) {
    const glm::vec2 shoot = p.centre_of("shoot"), away = open_look_spot();
    p.touch_down(2, shoot);
    p.t.step();
    for (int i = 1; i <= 10; ++i) {
        p.touch_move(2, glm::mix(shoot, away, i / 10.0f));
        p.t.step();
    }
    EXPECT_GT(p.weapons->shots_fired(), 0);
    EXPECT_FLOAT_EQ(p.controller->state().yaw, 0.0f);
    EXPECT_FLOAT_EQ(p.controller->state().pitch, 0.0f);
    // The finger was down before the first step since seen was cleared and has not lifted, so a
    // single frame without fire means the button let go of it.
    for (const auto& c : p.seen)
        EXPECT_TRUE(c.fire);
}

// Two touch ids are down together, one per zone, and both must show in the same command. Neither
// finger may steal the other's movement or count as a shot.
TEST_F(TouchTest, TwoThumbsMoveAndLookAtOnce) {
    const glm::vec2 stick = p.t.world.canvas_to_screen({220, 560});
    const glm::vec2 look = open_look_spot();
    p.touch_down(1, stick);
    p.touch_down(2, look);
    p.t.step();
    // Screen y grows downwards, so a thumb pushed up has a negative offset, while the command's
    // move.y comes out positive for forward.
    p.touch_move(1, stick + glm::vec2(0, -60));  // thumb pushed up: forward
    p.touch_move(2, look + glm::vec2(40, 0));
    p.t.step();
    const kit::PlayerCommand both = p.seen.back();
    EXPECT_GT(both.move.y, 0.5f);
    EXPECT_GT(both.look.x, 0.0f);
    EXPECT_FALSE(both.fire);
    // Both fingers now rest. The stick keeps its push, so the player goes on walking, while the
    // view's turn comes from the drag already made.
    p.t.step_seconds(1.0);
    EXPECT_GT(glm::length(p.controller->state().feet), 2.0f);
    EXPECT_GT(p.controller->state().yaw, 1.0f);
    EXPECT_FALSE(p.seen.back().run);
}

// Walks the stick through its range: zero at the landing point, full at one ring radius, and at
// 1.5 radii still length 1 but with run set. The push is thus capped at 1, and running is told by
// the finger's distance, not by a larger value.
TEST_F(TouchTest, TheStickFloatsToTheThumbAndRunsPastItsRing) {
    kit::VirtualStick& stick = *controls().move;
    const glm::vec2 land = p.t.world.canvas_to_screen({400, 420});
    p.touch_down(1, land);
    p.t.step();
    EXPECT_EQ(stick.value(), glm::vec2(0.0f));  // centred where it landed
    p.touch_move(1, land + glm::vec2(0, -stick.ring_radius));
    p.t.step();
    EXPECT_NEAR(stick.value().y, 1.0f, 1e-4f);
    EXPECT_FALSE(p.seen.back().run);
    p.touch_move(1, land + glm::vec2(0, -stick.ring_radius * 1.5f));
    p.t.step();
    EXPECT_NEAR(glm::length(stick.value()), 1.0f, 1e-4f);
    EXPECT_TRUE(p.seen.back().run);
    p.touch_up(1, land);
    p.t.step(2);
    EXPECT_FALSE(stick.held());

    // Fixed by the setting: the same landing spot is a push away from the drawn centre.
    controls().settings.floating_stick = false;
    p.t.step();
    p.touch_down(3, land);
    p.t.step();
    EXPECT_GT(glm::length(stick.value()), 0.5f);
}

// The setting is doubled for the second drag and stays doubled for the third, which is why the
// zoomed turn is expected at twice the normal one times the weapon's zoom_look.
TEST_F(TouchTest, LookSpeedIsASettingAndSlowsWhileZoomed) {
    // Returns the yaw gained by one drag of 60 screen units, measured from the yaw before it, so
    // turns left by earlier drags do not matter. The finger lifts where the drag ended, so the
    // release adds no travel.
    auto turn_by_drag = [&](int id) {
        const float before = p.controller->state().yaw;
        const glm::vec2 at = open_look_spot();
        p.touch_down(id, at);
        p.t.step();
        p.touch_move(id, at + glm::vec2(60, 0));
        p.t.step();
        p.touch_up(id, at + glm::vec2(60, 0));
        p.t.step(2);
        return p.controller->state().yaw - before;
    };
    const float normal = turn_by_drag(1);
    // Look speed is yaw per dp, so the drag is first turned into dp. If one dp were 2 units, 60
    // units would be 30 dp, and the turn 30 times look_speed.
    EXPECT_NEAR(normal, 60.0f / p.t.world.dp_to_canvas(1.0f) * controls().settings.look_speed,
                1e-3f);
    controls().settings.look_speed *= 2.0f;
    EXPECT_NEAR(turn_by_drag(2), normal * 2.0f, 1e-3f);
    p.weapons->set_zoom(true);
    EXPECT_NEAR(turn_by_drag(3), normal * 2.0f * p.weapons->in_hand().stats.zoom_look, 1e-3f);
}

TEST_F(TouchTest, ButtonsActWhenPressedAndCrouchToggles) {
    // Gives the switch button somewhere to go: the player starts with the sidearm in hand, and the
    // rifle is the next weapon carried.
    p.weapons->weapons[kit::kFirstStoreWeaponPosition].carried = true;
    // Returns the command of the frame in which the finger landed, copied before the lift. A
    // button that acted only on release would fail the checks made on it.
    auto tap = [&](const char* name, int id) {
        const glm::vec2 at = p.centre_of(name);
        p.touch_down(id, at);
        p.t.step();
        const kit::PlayerCommand on_press = p.seen.back();
        p.touch_up(id, at);
        p.t.step(2);
        return on_press;
    };
    // Switch waits for the finger to lift, since a swipe on it goes the other way.
    tap("switch", 1);
    EXPECT_EQ(p.weapons->current(), kit::kFirstStoreWeaponPosition);
    EXPECT_TRUE(tap("zoom", 2).zoom);
    EXPECT_TRUE(p.weapons->zoomed());
    EXPECT_TRUE(tap("cronch", 3).crouch);
    EXPECT_TRUE(p.seen.back().crouch);  // stays down after the finger lifts
    EXPECT_TRUE(controls().cronch->lit);
    tap("cronch", 4);
    EXPECT_FALSE(p.seen.back().crouch);
    EXPECT_TRUE(tap("reload", 5).reload);
    EXPECT_TRUE(tap("jump", 6).jump);
}

// On the switch button a tap and a swipe right take the next weapon, a swipe left the one before;
// a finger that wobbles less than the swipe takes the next, once.
TEST_F(TouchTest, SwitchTapsAndSwipesGoBothWaysThroughTheWeapons) {
    p.weapons->weapons[kit::kFirstStoreWeaponPosition].carried = true;
    std::vector<int> in_hand;  // after each case
    // Both distances are set in dp, so they mean the same finger travel on any screen. The limit
    // that tells a swipe from a tap must lie between 10 and 40 dp.
    const float swipe = p.t.world.dp_to_canvas(40.0f), wobble = p.t.world.dp_to_canvas(10.0f);
    struct Case {
        const char* name;
        float dx;  // canvas units the finger slides before it lifts
        bool forward;
    };
    const Case cases[] = {{"tap", 0.0f, true},
                          {"wobble", wobble, true},
                          {"swipe right", swipe, true},
                          {"swipe left", -swipe, false}};
    // The cases share one game, and each starts with the weapon the last one left. With sidearm
    // and rifle carried, the hand goes rifle, sidearm, rifle, sidearm. Forward and back land on
    // the same weapon here, so it is the counted commands that prove the direction.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.seen.clear();
        const glm::vec2 at = p.centre_of("switch");
        // The slide is given in canvas units but touches take screen units, so the end point is
        // worked out on the canvas and converted back.
        const glm::vec2 to =
            p.t.world.canvas_to_screen(p.t.world.screen_to_canvas(at) + glm::vec2(c.dx, 0.0f));
        p.touch_down(7, at);
        p.t.step();
        for (int i = 1; i <= 4; ++i) {
            p.touch_move(7, glm::mix(at, to, i / 4.0f));
            p.t.step();
        }
        p.touch_up(7, to);
        p.t.step(2);
        // Counts the frames that carry each flag, over the whole touch. A button that repeated
        // while held, or acted both on press and on lift, would give 2 or more.
        int next = 0, back = 0;
        for (const auto& s : p.seen) {
            next += s.switch_weapon;
            back += s.switch_back;
        }
        EXPECT_EQ(next, c.forward ? 1 : 0);
        EXPECT_EQ(back, c.forward ? 0 : 1);
        in_hand.push_back(p.weapons->current());
    }
    EXPECT_NE(in_hand[2], in_hand[1]) << "the swipe right took another";
    EXPECT_EQ(in_hand[3], in_hand[1]) << "the swipe left took it back";
}

// Each screen gets a game of its own, and 48 dp is converted anew for it, since the canvas scale
// differs from phone to phone. The small slack in the comparisons allows for float rounding at the
// edges.
TEST(TouchLayoutTest, EveryControlIsAtLeast48DpAndNoButtonsOverlapOnPhoneScreens) {
    const engine::HeadlessOptions phones[] = {
        {{2400, 1080}, 1.0 / 60.0, 420.0f},  // a tall modern phone
        {{1280, 720}, 1.0 / 60.0, 320.0f},
        {{800, 480}, 1.0 / 60.0, 240.0f},  // small and dense
        {{1334, 750}, 1.0 / 60.0, 326.0f},
    };
    for (const auto& phone : phones) {
        PlayerScene p(phone);
        p.load();
        p.t.step();
        const float min_side = p.t.world.dp_to_canvas(48.0f);
        const glm::vec2 canvas = p.t.world.canvas_size();
        std::vector<engine::Rect> buttons;
        for (const char* name : kControls) {
            const engine::Rect r = p.t.world.ui().find_element(name)->rect();
            EXPECT_GE(r.w, min_side - 1e-3f) << name << " at " << phone.size.x;
            EXPECT_GE(r.h, min_side - 1e-3f) << name << " at " << phone.size.x;
            EXPECT_GE(r.x, -1e-3f) << name;
            EXPECT_GE(r.y, -1e-3f) << name;
            EXPECT_LE(r.x + r.w, canvas.x + 1e-3f) << name << " at " << phone.size.x;
            EXPECT_LE(r.y + r.h, canvas.y + 1e-3f) << name << " at " << phone.size.x;
            // The zones are held to the size and the screen's edges like the rest, but they lie
            // under buttons by design and so stay out of the overlap check.
            if (std::string_view(name) != "Move" && std::string_view(name) != "Rotate")
                buttons.push_back(r);
        }
        // Takes each pair once: nine buttons make 36 pairs.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const engine::Rect &a = buttons[i], &b = buttons[j];
                // Two rectangles are apart if one ends before the other begins on either axis.
                // Shared edges count as apart: one that spans 0 to 100 and one that starts at 100
                // pass.
                const bool apart =
                    a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << i << " and " << j << " at " << phone.size.x;
            }
    }
}

TEST_F(TouchTest, DesktopKeysMoveAndACapturedMouseLooksAndFires) {
    p.t.world.inject_input([](engine::Input& in) { in.key_event(engine::Key::w, true); });
    p.t.step_seconds(0.5);
    EXPECT_LT(p.controller->state().feet.z, -1.0f);
    p.t.world.inject_input([](engine::Input& in) { in.key_event(engine::Key::w, false); });

    // A click on the open view takes the mouse; that click is not a shot.
    const glm::vec2 view = p.t.world.canvas_to_screen({300, 100});
    // A mouse press arrives as a button event and as a touch with the mouse's own id, so the test
    // sends both, and both again on release.
    p.t.world.inject_input([=](engine::Input& in) {
        in.mouse_button_event(0, true);
        in.touch_down(engine::kMouseTouchId, view);
    });
    p.t.step();
    EXPECT_TRUE(p.input->mouse_captured());
    p.t.world.inject_input([=](engine::Input& in) {
        in.mouse_button_event(0, false);
        in.touch_up(engine::kMouseTouchId, view);
    });
    p.t.step(2);
    EXPECT_EQ(p.weapons->shots_fired(), 0);

    p.t.world.inject_input([](engine::Input& in) { in.mouse_motion({0, 0}, {100, 0}); });
    p.t.step();
    // The exact product holds only because the yaw was still zero, so this also shows that the
    // capturing click did not turn the view.
    EXPECT_NEAR(p.controller->state().yaw, 100 * p.input->mouse_sensitivity, 1e-3f);
    // While captured, the mouse button fires even where a control lies under the hidden cursor.
    const glm::vec2 on_switch = p.centre_of("switch");
    p.t.world.inject_input([=](engine::Input& in) {
        in.mouse_button_event(0, true);
        in.touch_down(engine::kMouseTouchId, on_switch);
    });
    p.t.step();
    EXPECT_EQ(p.weapons->shots_fired(), 1);
    EXPECT_FALSE(p.seen.back().switch_weapon);

    p.t.world.inject_input([](engine::Input& in) { in.key_event(engine::Key::back, true); });
    p.t.step();
    EXPECT_FALSE(p.input->mouse_captured());
}

// The travel that arrives with a capturing click is dropped, at the first capture and again after
// a pause has freed the mouse. The checks are against a yaw of zero, so motion leaking in at
// either point would show.
TEST_F(TouchTest, TheClickThatCapturesTheMouseTurnsNothingAlsoAfterAPause) {
    const glm::vec2 view = p.t.world.canvas_to_screen({300, 100});
    // The pointer travels to the view and clicks in one frame: that travel is no look.
    auto capture_click = [&] {
        p.t.world.inject_input([=](engine::Input& in) {
            in.mouse_motion(view, {210, -40});
            in.mouse_button_event(0, true);
            in.touch_down(engine::kMouseTouchId, view);
        });
        p.t.step();
        p.t.world.inject_input([=](engine::Input& in) {
            in.mouse_button_event(0, false);
            in.touch_up(engine::kMouseTouchId, view);
        });
        p.t.step(2);
    };
    capture_click();
    ASSERT_TRUE(p.input->mouse_captured());
    EXPECT_FLOAT_EQ(p.controller->state().yaw, 0.0f);
    EXPECT_FLOAT_EQ(p.controller->state().pitch, 0.0f);

    // A pause frees the mouse; the pointer wanders to a button and back; play goes on.
    p.t.world.time().time_scale = 0.0f;
    p.t.step();
    ASSERT_FALSE(p.input->mouse_captured());
    p.t.world.inject_input([](engine::Input& in) { in.mouse_motion({900, 500}, {-300, 120}); });
    p.t.step();
    // Play runs for a frame before the second click, so that click is made in a running game with
    // the mouse free.
    p.t.world.time().time_scale = 1.0f;
    p.t.step();
    capture_click();
    ASSERT_TRUE(p.input->mouse_captured());
    EXPECT_FLOAT_EQ(p.controller->state().yaw, 0.0f);

    // Captured, the mouse looks as before.
    p.t.world.inject_input([](engine::Input& in) { in.mouse_motion({0, 0}, {50, 0}); });
    p.t.step();
    EXPECT_NEAR(p.controller->state().yaw, 50 * p.input->mouse_sensitivity, 1e-3f);
}

}  // namespace
