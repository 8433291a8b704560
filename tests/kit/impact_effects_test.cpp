// Hits the player can see: sparks, dust and a fading mark where a shot strikes the level, blood
// on a body, a bigger spray on a head, and a grenade's fire, smoke and debris, all from pools.
#include "kit/impact_effects.h"

#include <gtest/gtest.h>

#include "engine/world.h"
#include "kit/grenade.h"
#include "kit/player_scene.h"

namespace {

using kit_testing::make_box;
using kit_testing::PlayerScene;

// A rifle or a grenade is set off in a real player scene, and the results are read from what the
// world last drew and from the effects' count of marks. Particles are told apart by colour and
// size alone. Range prepares the scene, so load() must come before shoot_once() and before `fx` is
// used. Puffs, marks and smoke have different lifetimes, and the tests step past each in turn to
// see that it ends.
constexpr int kRifle = kit::kFirstStoreWeaponPosition;

// What is on screen this frame: particles by their redness, and the marks shown.
struct Seen {
    int reddish = 0, other = 0;
};

Seen particles(const PlayerScene& p) {
    Seen s;
    // The condition picks which counter goes up. A colour of (0.5, 0.05, 0.05) counts as reddish;
    // an orange with green at 0.4 goes to the others.
    for (const engine::ParticleDraw& d : p.t.world.last_draw().particles)
        ++(d.colour.r > 0.3f && d.colour.g < 0.1f && d.colour.b < 0.1f ? s.reddish : s.other);
    return s;
}

// A straight-shooting rifle facing a wall 8 m ahead, or a target's body or head at eye height.
struct Range {
    PlayerScene p;
    kit::ImpactEffects* fx = nullptr;

    void load(const char* facing) {
        const std::string what = facing;
        p.load([&, what](engine::Scene& s, engine::GameObject& player) {
            auto* list = player.get<kit::WeaponList>();
            kit::WeaponStats& rifle = list->weapons[kRifle].stats;
            // Ten shots a second, so a trigger held for a single frame gives one shot.
            rifle.fire_rate = 10.0f;
            // Without spread each shot goes exactly where the player looks, which the checks on
            // the wall's face and on the head depend on.
            rifle.spread = rifle.zoom_spread = 0.0f;
            list->weapons[kRifle].carried = true;
            list->weapons[kRifle].reserve = 200;
            list->first_weapon = kRifle;
            // The wall's near face is at z = -8. The body target stands 0.6 higher than the head
            // target, so the same level shot strikes below its head. The huge hit points keep
            // either target alive.
            if (what == "wall")
                kit::LevelCollision::ensure(s).world.add_box(make_box({-5, 0, -9}, {5, 4, -8}));
            else if (what == "body")
                p.add_target(s, {0, 0.6f, -8}).hit_points = 1e6f;
            else
                p.add_target(s, {0, 0, -8}).hit_points = 1e6f;  // its head at eye height
        });
        p.t.step();
        fx = kit::ImpactEffects::find(p.t.scene());
        // A failed EXPECT does not end the test, so tests that go on to use `fx` assert it again
        // themselves.
        EXPECT_NE(fx, nullptr);
    }
    // The trigger is down for one step and up for the next, so the weapon sees a full press and
    // release.
    void shoot_once() {
        p.cmd.fire = true;
        p.t.step();
        p.cmd.fire = false;
        p.t.step();
    }
};

TEST(ImpactTest, AShotIntoAWallThrowsSparksAndDustAndLeavesAMarkThatFades) {
    Range r;
    auto& p = r.p;
    r.load("wall");
    auto* fx = r.fx;
    ASSERT_NE(fx, nullptr);
    r.shoot_once();
    EXPECT_GE(particles(p).other, 8);
    EXPECT_EQ(particles(p).reddish, 0);
    EXPECT_EQ(fx->marks_shown(), 1);
    const engine::GameObject* mark = p.t.scene().find("ImpactMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->transform.position().z, -8.0f, 0.05f) << "on the wall's face";
    // Longer than the puff lives but shorter than the mark, which separates the two lifetimes.
    p.t.step_seconds(1.5);
    EXPECT_EQ(particles(p).other, 0) << "the puff is gone";
    EXPECT_EQ(fx->marks_shown(), 1) << "the mark stays";
    // The mark's whole life is added to the 1.5 s already gone, so it is well past its fade.
    p.t.step_seconds(fx->mark_seconds + fx->mark_fade_seconds);
    EXPECT_EQ(fx->marks_shown(), 0);
    EXPECT_EQ(p.t.scene().find("ImpactMark"), nullptr);
}

TEST(ImpactTest, MarksComeFromAPoolTheOldestGoingFirst) {
    Range r;
    auto& p = r.p;
    r.load("wall");
    auto* fx = r.fx;
    ASSERT_NE(fx, nullptr);
    p.cmd.fire = true;
    p.t.step_seconds(7.0);  // about 70 shots, reloads between
    p.cmd.fire = false;
    // More shots than the pool has marks, otherwise the count below would not show any mark being
    // reused.
    EXPECT_GT(p.weapons->shots_fired(), kit::ImpactEffects::kMarks);
    EXPECT_EQ(fx->marks_shown(), kit::ImpactEffects::kMarks);
}

TEST(ImpactTest, ABodyBleedsAndAHeadSpraysMore) {
    Range body_range, head_range;
    body_range.load("body");
    body_range.shoot_once();
    // Each range has its own scene, so blood from the body shot cannot add to the head's count.
    const int body = particles(body_range.p).reddish;
    ASSERT_NE(body_range.fx, nullptr);
    EXPECT_EQ(body_range.fx->marks_shown(), 0) << "no mark on a body";
    EXPECT_FALSE(body_range.p.weapons->last_hit_head());
    head_range.load("head");
    head_range.shoot_once();
    ASSERT_TRUE(head_range.p.weapons->last_hit_head());
    const int head = particles(head_range.p).reddish;
    EXPECT_GE(body, 5);
    EXPECT_GT(head, 2 * body);
}

TEST(ImpactTest, AGrenadeBurstsInFireSmokeAndDebris) {
    Range r;
    auto& p = r.p;
    r.load("wall");
    auto* fx = r.fx;
    ASSERT_NE(fx, nullptr);
    kit::Blast blast;
    blast.radius = 6.0f;
    kit::throw_grenade(p.t.scene(), {0, 0.2f, -3}, {0, 0, 0}, 0.05f, blast, p.collision);
    p.t.step_seconds(0.2);
    const auto& drawn = p.t.world.last_draw().particles;
    int fire = 0, smoke = 0, debris = 0;
    float highest = 0.0f;
    // Colour is tested first, so a bright flame of any size counts as fire. The rest go by size:
    // above 0.9 smoke, below 0.15 debris, and those between are not counted.
    for (const engine::ParticleDraw& d : drawn) {
        if (d.colour.r > 0.7f && d.colour.g > 0.2f && d.colour.b < 0.5f)
            ++fire;
        else if (d.size > 0.9f)
            ++smoke;
        else if (d.size < 0.15f)
            ++debris;
        highest = std::max(highest, d.position.y);
    }
    EXPECT_GE(fire, 20);
    EXPECT_GE(smoke, 10);
    EXPECT_GE(debris, 10);
    EXPECT_GT(highest, 1.0f) << "thrown up";
    // About 2.2 s after the throw smoke is still drawn; three seconds later the list must be
    // empty, so no particle outstays its life.
    p.t.step_seconds(2.0);
    EXPECT_GT(p.t.world.last_draw().particles.size(), 0u) << "smoke hangs on";
    p.t.step_seconds(3.0);
    EXPECT_EQ(p.t.world.last_draw().particles.size(), 0u);
}

}  // namespace
