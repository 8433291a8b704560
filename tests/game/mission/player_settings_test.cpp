// The player's settings on the kit's player: the look speeds scale the look exactly, invert
// turns it over, the keys move with their bindings, and a change holds from the next command.
#include "game/mission/kit_hooks/player_settings.h"

#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/render.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/mission/kit_hooks/player_hooks.h"
#include "game/state/keys.h"
#include "game/state/settings.h"
#include "kit/aim_assist.h"
#include "kit/fps_player.h"
#include "kit/level_collision.h"
#include "kit/player_input.h"
#include "kit/touch_controls.h"
#include "support/test_world.h"

namespace {

using engine::Key;

struct SettingsRig {
    testing_support::TestWorld t;
    engine::GameObject* player = nullptr;

    SettingsRig() {
        t.load("Settings", [this](engine::Scene& s) {
            kit::LevelCollision::ensure(s).world.add_box(
                {glm::vec3(-50, -1, -50), glm::vec3(50, 0, 50)});
            player = &kit::build_player(s, {0, 0, 0});
            game::install_player_hooks(*player);
        });
        t.step();
    }
    kit::PlayerInput& input() { return *player->get<kit::PlayerInput>(); }
    void write(const std::function<void(game::Settings&)>& edit) {
        game::Settings s = game::Settings::read(t.world.prefs());
        edit(s);
        s.write(t.world.prefs());
    }
    // The look of one frame in which the captured mouse moved by `rel` window pixels.
    glm::vec2 mouse_look(glm::vec2 rel) {
        input().set_mouse_captured(true);
        t.step();
        t.world.inject_input([rel](engine::Input& in) { in.mouse_motion({300, 300}, rel); });
        t.step();
        return input().command().look;
    }
    // The look of the frame in which a finger on the look pad moved `dx` canvas units right and
    // `dy` down.
    glm::vec2 pad_look(glm::vec2 d) {
        const glm::vec2 at = input().touch->rotate->rect().centre();
        auto screen = [this](glm::vec2 p) { return t.world.canvas_to_screen(p); };
        t.world.inject_input([=](engine::Input& in) { in.touch_down(7, screen(at)); });
        t.step();
        t.world.inject_input([=](engine::Input& in) { in.touch_move(7, screen(at + d)); });
        t.step();
        const glm::vec2 look = input().command().look;
        t.world.inject_input([=](engine::Input& in) { in.touch_up(7, screen(at + d)); });
        t.step();
        return look;
    }
};

TEST(PlayerSettingsTest, LookSpeedsScaleTheLookExactlyAndInvertTurnsItOver) {
    SettingsRig rig;
    // The defaults: 0.12 degrees a pixel; a mouse moved down looks down.
    glm::vec2 look = rig.mouse_look({100, 50});
    EXPECT_FLOAT_EQ(look.x, 100 * 0.12f);
    EXPECT_FLOAT_EQ(look.y, -50 * 0.12f);
    const glm::vec2 pad = rig.pad_look({60, 30});
    ASSERT_NE(pad.x, 0.0f);

    // Written while the player runs: the very next command has it.
    rig.write([](game::Settings& s) {
        s.look_speed_mouse = 0.3f;
        s.look_speed_touch = 0.6f;
        s.invert_look = true;
    });
    look = rig.mouse_look({100, 50});
    EXPECT_FLOAT_EQ(look.x, 100 * 0.3f);
    EXPECT_FLOAT_EQ(look.y, 50 * 0.3f);
    const glm::vec2 pad2 = rig.pad_look({60, 30});
    EXPECT_FLOAT_EQ(pad2.x, 2 * pad.x);
    EXPECT_FLOAT_EQ(pad2.y, -2 * pad.y);
}

// The right stick at full tilt turns by the pad's speed a second, and half of it by half as much
// along its curve: the setting scales both exactly.
TEST(PlayerSettingsTest, ThePadLookSpeedScalesTheStickLookExactly) {
    SettingsRig rig;
    auto stick_look = [&](float push) {
        rig.t.world.inject_input([push](engine::Input& in) {
            in.pad_attach();
            in.pad_axis_event(engine::PadAxis::right_x, push);
        });
        rig.t.step();
        const float yaw = rig.input().command().look.x;
        rig.t.world.inject_input(
            [](engine::Input& in) { in.pad_axis_event(engine::PadAxis::right_x, 0.0f); });
        rig.t.step();
        return yaw;
    };
    const float frame = float(engine::kFixedStepSeconds);
    EXPECT_NEAR(stick_look(1.0f), 180.0f * frame, 1e-4f);
    const float half = stick_look(0.5f);
    ASSERT_GT(half, 0.0f);
    rig.write([](game::Settings& s) { s.look_speed_pad = 450.0f; });
    EXPECT_NEAR(stick_look(1.0f), 450.0f * frame, 1e-4f);
    EXPECT_NEAR(stick_look(0.5f), half * 2.5f, 1e-5f);
    rig.write([](game::Settings& s) { s = game::Settings{}; });
    EXPECT_NEAR(stick_look(1.0f), 180.0f * frame, 1e-4f);
}

TEST(PlayerSettingsTest, AimAssistAndDrawDistanceFollowTheSettings) {
    SettingsRig rig;
    EXPECT_TRUE(kit::AimAssist::enabled());
    auto* cam = rig.player->find_child("Main Camera")->get<engine::Camera>();
    EXPECT_FLOAT_EQ(cam->far_clip, game::draw_distance(game::GraphicsQuality::high));
    rig.write([](game::Settings& s) {
        s.aim_assist = false;
        s.graphics = game::GraphicsQuality::low;
    });
    rig.t.step();
    EXPECT_FALSE(kit::AimAssist::enabled());
    EXPECT_LT(cam->far_clip, game::draw_distance(game::GraphicsQuality::high));
    rig.write([](game::Settings& s) { s = game::Settings{}; });
    rig.t.step();
    EXPECT_TRUE(kit::AimAssist::enabled());
}

TEST(PlayerSettingsTest, BoundKeysActAndASecondKeyServesOnlyWhileFree) {
    SettingsRig rig;
    auto held = [&](Key k) {
        rig.t.world.inject_input([k](engine::Input& in) { in.key_event(k, true); });
        rig.t.step();
        const kit::PlayerCommand c = rig.input().command();
        rig.t.world.inject_input([k](engine::Input& in) { in.key_event(k, false); });
        rig.t.step();
        return c;
    };
    EXPECT_TRUE(held(Key::f).fire);
    EXPECT_GT(held(Key::up).move.y, 0.0f);
    rig.write([](game::Settings& s) {
        s.keys[kit::KeyAction::fire] = Key::b;
        s.keys[kit::KeyAction::jump] = Key::up;  // the arrow now jumps, and moves no more
    });
    EXPECT_TRUE(held(Key::b).fire);
    EXPECT_FALSE(held(Key::f).fire);
    const kit::PlayerCommand up = held(Key::up);
    EXPECT_TRUE(up.jump);
    EXPECT_EQ(up.move.y, 0.0f);
}

}  // namespace
