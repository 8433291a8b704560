/*
 * Drives kit::step_movement, which takes a state, a command, settings, a collision world and a
 * time step and returns the next state. Walker holds those inputs and feeds each result back in,
 * so successive runs continue from where the last one ended. The tests check position, view angles
 * and the grounded, jumped and crouched flags after a run of fixed steps.
 */
#include "kit/movement.h"

#include <gtest/gtest.h>

namespace {

using kit::MoveSettings;
using kit::MoveState;
using kit::PlayerCommand;

constexpr float kDt = 1.0f / 60.0f;

// The slab's top face is at y = 0, so feet.y reads directly as height above the floor.
kit::CollisionWorld floor_world() {
    kit::CollisionWorld w;
    kit::Box b;
    b.min = {-100, -1, -100};
    b.max = {100, 0, 100};
    w.add_box(b);
    return w;
}

struct Walker {
    kit::CollisionWorld world = floor_world();
    MoveSettings settings;
    MoveState state;
    Walker() {
        state.grounded = true;
        state.eye = settings.stand_eye;
    }
    void run(const PlayerCommand& c, float seconds) {
        // Adding 0.5 rounds to the nearest whole step, so a quotient that lands just under 6 for
        // 0.1 seconds still gives 6 steps, not 5.
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i)
            state = kit::step_movement(state, c, settings, world, kDt);
    }
};

PlayerCommand forward(bool run = false, bool crouch = false) {
    PlayerCommand c;
    c.move = {0, 1};
    c.run = run;
    c.crouch = crouch;
    return c;
}

TEST(MovementTest, WalkRunAndCrouchMoveAtTheirSpeeds) {
    const struct {
        bool run, crouch;
        float speed;
    } cases[] = {{false, false, 4.0f},
                 {true, false, 7.0f},
                 {false, true, 2.0f},
                 {true, true, 2.0f}};  // crouching overrules running
    for (const auto& c : cases) {
        Walker w;
        w.run(forward(c.run, c.crouch), 1.0f);
        // Forward is -Z here, so one second at speed 7 should end near z = -7.
        EXPECT_NEAR(w.state.feet.z, -c.speed, 0.1f) << c.run << c.crouch;
        EXPECT_NEAR(w.state.feet.x, 0.0f, 1e-3f);
        EXPECT_TRUE(w.state.grounded);
    }
}

TEST(MovementTest, MovesAlongTheHeadingAndStickPushIsCapped) {
    Walker w;
    w.state.yaw = 90.0f;  // turned right: forward is +X
    PlayerCommand c;
    c.move = {0, 3};  // a bot's over-long push walks no faster
    w.run(c, 1.0f);
    EXPECT_NEAR(w.state.feet.x, 4.0f, 0.1f);
    EXPECT_NEAR(w.state.feet.z, 0.0f, 1e-3f);
}

TEST(MovementTest, LookTurnsAndPitchStopsShortOfStraightUp) {
    Walker w;
    PlayerCommand c;
    c.look = {30, 50};
    // Look is added once per step: three steps of 30 turn to yaw 90, while three of 50 would reach
    // 150 and are held at 85.
    w.run(c, 3 * kDt);
    EXPECT_NEAR(w.state.yaw, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(w.state.pitch, 85.0f);
    c.look = {-100, -400};
    // Yaw wraps, so 90 - 100 = -10 reads as 350, but pitch clamps, so 85 - 400 stops at -85.
    w.run(c, kDt);
    EXPECT_NEAR(w.state.yaw, 350.0f, 1e-3f);
    EXPECT_FLOAT_EQ(w.state.pitch, -85.0f);
}

TEST(MovementTest, JumpRisesFromTheGroundAndLandsAgain) {
    Walker w;
    PlayerCommand jump;
    jump.jump = true;
    w.state = kit::step_movement(w.state, jump, w.settings, w.world, kDt);
    EXPECT_TRUE(w.state.jumped);
    EXPECT_FALSE(w.state.grounded);
    float peak = 0.0f;
    PlayerCommand still;
    // 120 steps are two seconds, enough to rise and land; a second jump taking hold at step 10
    // would lift the peak out of tolerance.
    for (int i = 0; i < 120; ++i) {
        // Pressing jump in the air does nothing more.
        w.state = kit::step_movement(w.state, i == 10 ? jump : still, w.settings, w.world, kDt);
        peak = std::max(peak, w.state.feet.y);
    }
    EXPECT_NEAR(peak, 0.84f, 0.06f);
    EXPECT_TRUE(w.state.grounded);
    EXPECT_NEAR(w.state.feet.y, 0.0f, 1e-4f);
}

TEST(MovementTest, CrouchLowersTheEyeAndStandsOnlyWithHeadroom) {
    Walker w;
    w.run(forward(false, true), 0.5f);
    EXPECT_TRUE(w.state.crouched);
    EXPECT_FLOAT_EQ(w.state.eye, w.settings.crouch_eye);
    EXPECT_FLOAT_EQ(w.state.height(w.settings), w.settings.crouch_height);

    // Crawl under a low roof and let go of crouch: still crouched until out from under it.
    kit::Box roof;
    roof.min = {-2, 1.3f, -10};
    roof.max = {2, 2, -2};
    w.world.add_box(roof);
    w.run(forward(false, true), 2.0f);  // now at about z = -5, under the roof
    ASSERT_LT(w.state.feet.z, -3.0f);
    w.run(PlayerCommand{}, 0.2f);
    EXPECT_TRUE(w.state.crouched);
    PlayerCommand jump;
    jump.jump = true;
    w.run(jump, 0.1f);  // no jump from a crouch
    EXPECT_NEAR(w.state.feet.y, 0.0f, 1e-4f);
    w.run(forward(), 3.0f);  // walks out of the far end and stands
    EXPECT_FALSE(w.state.crouched);
    EXPECT_FLOAT_EQ(w.state.eye, w.settings.stand_eye);
}

TEST(MovementTest, WalksOffALedgeAndFalls) {
    Walker w;
    // The floor must go first, or it would catch the walker at y = 0 beyond the ledge.
    w.world.clear();
    kit::Box ledge;
    ledge.min = {-1, -1, -1};
    ledge.max = {1, 0, 1};
    w.world.add_box(ledge);
    w.run(forward(), 1.0f);
    EXPECT_FALSE(w.state.grounded);
    EXPECT_LT(w.state.feet.y, -0.5f);
}

TEST(MovementTest, FrozenTimeOnlyLooks) {
    Walker w;
    PlayerCommand c = forward(true);
    c.look = {10, 0};
    c.jump = true;
    // A zero time step leaves the feet in place and ignores the jump, yet the full 10 degrees of
    // look apply, because look is an amount and not a rate.
    MoveState n = kit::step_movement(w.state, c, w.settings, w.world, 0.0f);
    EXPECT_EQ(n.feet, w.state.feet);
    EXPECT_FALSE(n.jumped);
    EXPECT_FLOAT_EQ(n.yaw, 10.0f);
}

}  // namespace
