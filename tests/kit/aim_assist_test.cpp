#include "kit/aim_assist.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/world.h"
#include "kit/fps_controller.h"
#include "kit/player_scene.h"
#include "kit/weapons.h"

namespace {

using kit_testing::FakeTarget;
using kit_testing::PlayerScene;

constexpr int kSniper = kit::kFirstStoreWeaponPosition + 5;

// A player on the real touch controls and a living enemy 20 m ahead, `off` degrees to the left
// of the crosshair.
struct Field {
    PlayerScene p;
    FakeTarget* enemy = nullptr;

    void load(float off_degrees) {
        p.scripted = false;
        p.load([&](engine::Scene& s, engine::GameObject& player) {
            const float x = -20.0f * std::tan(glm::radians(off_degrees));
            enemy = &p.add_target(s, {x, 0.9f, -20.0f});
            enemy->hit_points = 1e6f;
            auto& w = player.get<kit::WeaponList>()->weapons;
            w[kSniper].carried = true;
        });
        p.t.step(2);
    }
    ~Field() { kit::AimAssist::set_enabled(true); }

    // Yaw turned by a 40 px drag to the right on the look pad.
    float drag() {
        const float before = p.controller->state().yaw;
        const glm::vec2 at = p.t.world.canvas_to_screen({700, 200});
        p.touch_down(1, at);
        p.t.step();
        p.touch_move(1, at + glm::vec2(40, 0));
        p.t.step();
        p.touch_up(1, at + glm::vec2(40, 0));
        p.t.step(2);
        return std::remainder(p.controller->state().yaw - before, 360.0f);
    }
    // Degrees the view turns toward the enemy while a finger holds Shoot for `seconds`.
    float pull_while_firing(double seconds) {
        const float before = p.controller->state().yaw;
        const glm::vec2 at = p.centre_of("shoot");
        p.touch_down(2, at);
        p.t.step_seconds(seconds);
        p.touch_up(2, at);
        p.t.step();
        // The enemy is to the left; the heading wraps at 360.
        return -std::remainder(p.controller->state().yaw - before, 360.0f);
    }
};

struct AimAssistTest : ::testing::Test, Field {};

TEST_F(AimAssistTest, TheTouchLookSlowsOnlyNearALivingEnemyAndOnlyWhenSwitchedOn) {
    const struct {
        float off;
        bool on;
        bool alive;
        bool slowed;
    } cases[] = {
        {2.0f, true, true, true},    // near: slowed
        {2.0f, false, true, false},  // the switch off
        {30.0f, true, true, false},  // far from the crosshair
        {2.0f, true, false, false},  // dead
    };
    float free_turn = 0.0f;
    {
        Field far;
        far.load(80.0f);
        free_turn = far.drag();
    }
    ASSERT_GT(free_turn, 0.5f);
    for (const auto& c : cases) {
        Field t;
        t.load(c.off);
        kit::AimAssist::set_enabled(c.on);
        if (!c.alive) t.enemy->hit_points = 0.0f;
        const float turn = t.drag();
        if (c.slowed)
            EXPECT_LT(turn, free_turn * 0.8f) << c.off;
        else
            EXPECT_NEAR(turn, free_turn, 1e-3f) << c.off << c.on << c.alive;
        kit::AimAssist::set_enabled(true);
    }
}

TEST_F(AimAssistTest, FiringPullsTowardTheEnemyHarderThroughAScope) {
    load(1.0f);
    const float hip = pull_while_firing(0.25);
    EXPECT_GT(hip, 0.05f);
    EXPECT_LT(hip, 1.0f);  // a light pull, never a snap past him

    Field scoped;
    scoped.load(1.0f);
    scoped.p.weapons->select(kSniper);
    scoped.p.weapons->set_zoom(true);
    ASSERT_TRUE(scoped.p.weapons->scoped());
    EXPECT_GT(scoped.pull_while_firing(0.25), hip * 1.3f);
}

TEST_F(AimAssistTest, TheMouseLookIsNeverTouched) {
    load(2.0f);
    const glm::vec2 view = p.t.world.canvas_to_screen({300, 100});
    p.t.world.inject_input([=](engine::Input& in) {
        in.mouse_button_event(0, true);
        in.touch_down(engine::kMouseTouchId, view);
    });
    p.t.step();
    p.t.world.inject_input([=](engine::Input& in) {
        in.mouse_button_event(0, false);
        in.touch_up(engine::kMouseTouchId, view);
    });
    p.t.step(2);
    ASSERT_TRUE(p.input->mouse_captured());
    const float before = p.controller->state().yaw;
    p.t.world.inject_input([](engine::Input& in) { in.mouse_motion({0, 0}, {20, 0}); });
    p.t.step();
    EXPECT_NEAR(p.controller->state().yaw - before, 20 * p.input->mouse_sensitivity, 1e-4f);
    // Held fire with the mouse pulls nothing either.
    p.t.world.inject_input([](engine::Input& in) { in.mouse_button_event(0, true); });
    p.t.step_seconds(0.3);
    EXPECT_NEAR(p.controller->state().yaw - before, 20 * p.input->mouse_sensitivity, 1e-4f);
}

}  // namespace
