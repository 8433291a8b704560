// An enemy's hit points and death: head hits, dead bodies that take no more hits, the game's hook
// points, the death steps (event, voice, slow motion, the body that stays) and the hit boxes.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/world.h"
#include "kit/ai/enemy_ai.h"
#include "kit/ai/enemy_prefab.h"
#include "kit/ai/hit_boxes.h"
#include "kit/enemy_damage.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_agent.h"
#include "support/test_world.h"

namespace {

using engine::GameObject;

// The tests build a scene of enemies from the prefab and hurt them directly through ApplyDamage,
// so no weapon takes part; rays into the collision world only check where the hit boxes are. The
// scene gets forwarding hooks that look up the fixture's own hooks at each call, so a test may set
// the damage hook after loading. The enable hook must be set before loading, because enemies are
// enabled while the scene is built. Deaths with slow motion also change the world's time scale,
// which is why the chance is zero unless a test asks for it.
kit::DamageInfo shot(float amount, kit::BodyPart part = kit::BodyPart::body) {
    kit::DamageInfo d;
    d.amount = amount;
    d.part = part;
    d.from_player = true;
    d.attacker_position = {0, 1.5f, -10};
    return d;
}

class DamageFixture : public ::testing::Test {
protected:
    // `count` enemies in a row along x, 3 m apart; the scene's hooks are the fixture's `hooks`,
    // as they stand at each call.
    void load(int count = 1, float slow_motion_chance = 0.0f) {
        // Call this once per test: enemies are appended and never cleared, and the pointers belong
        // to the scene loaded here.
        t.load("Range", [=, this](engine::Scene& s) {
            kit::EnemyDamage::Hooks forward;
            // With no hook set the answer is null, so the component gets no game link; calling an
            // empty std::function would throw instead.
            forward.on_enable = [this](kit::EnemyDamage& d) {
                return hooks.on_enable ? hooks.on_enable(d) : nullptr;
            };
            forward.after_damage = [this](kit::EnemyDamage& d, const kit::DamageInfo& hit) {
                if (hooks.after_damage) hooks.after_damage(d, hit);
            };
            // The hooks go in before the first enemy is made, because instantiating enables the
            // component and that already asks on_enable.
            kit::EnemyDamage::install_hooks(s, std::move(forward));
            level = &kit::LevelCollision::ensure(s).world;
            kit::EnemyDescription d;
            d.slow_motion_chance = slow_motion_chance;
            for (int i = 0; i < count; ++i)
                enemies.push_back(&s.instantiate(kit::enemy_prefab(d), {3.0f * i, 0, 0}));
        });
    }
    kit::EnemyDamage& damage(int i = 0) {
        return *enemies[std::size_t(i)]->get<kit::EnemyDamage>();
    }
    // What a shot straight along -z at height y hits, from in front of enemy i.
    kit::RayHit fire_at(int i, float y) {
        // A miss is reported through the untouched default hit, whose owner is null; the result of
        // raycast is therefore not looked at.
        kit::RayHit hit;
        const glm::vec3 at = enemies[std::size_t(i)]->transform.position();
        // The ray starts at z = 10 and reaches z = -40, so it crosses an enemy at z = 0 as well as
        // one moved to z = 5. Its x comes from the enemy's present position, and the layer mask
        // leaves out everything but characters.
        level->raycast({at.x, y, 10}, {0, 0, -1}, 50, hit, kit::kCharacterLayer);
        return hit;
    }

    testing_support::TestWorld t;
    kit::EnemyDamage::Hooks hooks;
    kit::CollisionWorld* level = nullptr;
    std::vector<GameObject*> enemies;
};

TEST_F(DamageFixture, HeadHitsHurtMoreThanBodyHits) {
    load(2);
    damage(0).ApplyDamage(shot(20));
    damage(1).ApplyDamage(shot(20, kit::BodyPart::head));
    EXPECT_FLOAT_EQ(damage(0).hit_points, 80.0f);
    // The multiplier is read from the component, so the test still holds when the head damage is
    // tuned.
    EXPECT_FLOAT_EQ(damage(1).hit_points, 100.0f - 20.0f * damage(1).head_multiplier);
}

TEST_F(DamageFixture, ADeadEnemyIgnoresFurtherHits) {
    load();
    int hooked = 0, deaths = 0;
    hooks.after_damage = [&](kit::EnemyDamage& d, const kit::DamageInfo&) {
        // Only calls with no hit points left are counted, so a total of 1 means the lethal hit ran
        // the hook and the two later hits did not.
        if (d.hit_points <= 0) ++hooked;
    };
    damage().on_death = [&](kit::EnemyDamage&, const kit::DamageInfo&) { ++deaths; };
    damage().ApplyDamage(shot(150));
    // The first hit leaves 100 - 150 = -50. The value is kept because a dead enemy's hit points
    // must not move at all, not merely stay below zero.
    const float left = damage().hit_points;
    damage().ApplyDamage(shot(150));
    damage().ApplyDamage(shot(10, kit::BodyPart::head));
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(damage().hit_points, left);
    EXPECT_FALSE(damage().IsAlive());
}

TEST_F(DamageFixture, TheGameHookRunsInEveryHitAfterTheHitPointsFellAndBeforeTheDeathSteps) {
    load();
    std::vector<std::pair<float, std::string>> seen;  // hit points and the root's tag, at the hook
    hooks.after_damage = [&](kit::EnemyDamage& d, const kit::DamageInfo&) {
        // The tag is copied at the moment of the hook; looked up after the hit it would already
        // read "Dead".
        seen.emplace_back(d.hit_points, d.game_object().tag);
    };
    // Two hits of 60 take 100 to 40 and then to -20: the hit points are not held at zero, and the
    // hook sees the overshoot.
    damage().ApplyDamage(shot(60));
    damage().ApplyDamage(shot(60));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0].first, 40.0f);
    EXPECT_FLOAT_EQ(seen[1].first, -20.0f);
    EXPECT_EQ(seen[1].second, "Enemy");  // the death steps (retagging) come after the hook
    EXPECT_EQ(enemies[0]->tag, "Dead");
}

TEST_F(DamageFixture, TheEnableHookIsAskedEachTimeTheComponentIsEnabled) {
    int asked = 0;
    // Set before load(), or the first enabling would go by unasked and the count would start at 0.
    hooks.on_enable = [&](kit::EnemyDamage& d) -> engine::Component* {
        ++asked;
        return &d;
    };
    load();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(damage().game_link, &damage());
    // Switching the root off and on disables and enables its components. Only the second half asks
    // the hook, so the count goes from 1 to 2, not 3.
    enemies[0]->set_active(false);
    enemies[0]->set_active(true);
    EXPECT_EQ(asked, 2);
}

// The hooks belong to the scene the game installed them in: the next scene, built without them,
// has characters that live and die by the kit alone.
TEST_F(DamageFixture, ASceneWithoutHooksLetsItsCharactersDieByTheKitAlone) {
    int asked = 0, hooked = 0;
    hooks.on_enable = [&](kit::EnemyDamage& d) -> engine::Component* {
        ++asked;
        return &d;
    };
    hooks.after_damage = [&](kit::EnemyDamage&, const kit::DamageInfo&) { ++hooked; };
    load();
    // Shows that the hooks do work in the first scene; without this, counts that stay unchanged
    // later would prove nothing.
    ASSERT_EQ(asked, 1);
    ASSERT_NE(kit::EnemyDamage::hooks_of(t.scene()), nullptr);

    GameObject* bare = nullptr;
    // Loading replaces the scene, so from here on `enemies` and `level` point into the old one and
    // only `bare` may be used.
    t.load("Bare", [&](engine::Scene& s) {
        kit::LevelCollision::ensure(s);
        bare = &s.instantiate(kit::enemy_prefab(kit::EnemyDescription{}), {0, 0, 0});
    });
    EXPECT_EQ(kit::EnemyDamage::hooks_of(t.scene()), nullptr);
    auto& damage = *bare->get<kit::EnemyDamage>();
    int deaths = 0;
    damage.on_death = [&](kit::EnemyDamage&, const kit::DamageInfo&) { ++deaths; };
    // Set by hand, since this enemy does not come from load() with its zero chance; a slowed clock
    // would disturb the second stepped below.
    damage.slow_motion_chance = 0.0f;
    damage.ApplyDamage(shot(500));
    t.step_seconds(1.0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(hooked, 0);
    EXPECT_EQ(damage.game_link, nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(bare->tag, "Dead");
}

TEST_F(DamageFixture, DeathLeavesABodyTaggedDeadThatStaysAndStopsEverything) {
    load();
    t.step_seconds(1.0);
    GameObject& body = *enemies[0];
    // The living body must be hit first, so that the same shot finding nothing after death shows
    // the boxes are gone and not that the aim was off.
    ASSERT_EQ(fire_at(0, 1.0f).owner, &body);
    damage().ApplyDamage(shot(500));
    t.step_seconds(3.0);
    EXPECT_EQ(t.scene().find_with_tag("Dead"), &body);
    EXPECT_EQ(t.scene().find_with_tag("Enemy"), nullptr);
    EXPECT_EQ(body.find_child("Body")->tag, "Untagged");  // no longer marked as living
    EXPECT_EQ(body.get<kit::EnemyAI>()->state(), kit::AIState::dead);
    EXPECT_FALSE(body.get<kit::NavAgent>()->enabled());
    EXPECT_FALSE(body.get<engine::AudioSource>()->enabled());  // the voice is silenced
    EXPECT_EQ(fire_at(0, 1.0f).owner, nullptr);                // shots pass the body
    // The up vector's y is 1 when standing and 0 when flat; below 0.2 the body has tipped by more
    // than about 78 degrees.
    EXPECT_LT(body.transform.up().y, 0.2f);                    // it lies on the ground
    EXPECT_FALSE(body.destroyed());
}

TEST_F(DamageFixture, SomeDeathsSlowTimeForAMomentOfRealTime) {
    // A chance of 1 makes the slow motion certain, so the test does not hang on a random draw.
    load(1, 1.0f);
    engine::Time& time = t.world.time();
    damage().ApplyDamage(shot(500));
    EXPECT_FLOAT_EQ(time.time_scale, damage().slow_motion_scale);
    // Checked 0.1 s before the end and then 0.1 s after it, in real time. Were the length counted
    // on the slowed clock, the scale would still be low at the second check.
    t.step_seconds(damage().slow_motion_seconds - 0.1);
    EXPECT_FLOAT_EQ(time.time_scale, damage().slow_motion_scale);
    t.step_seconds(0.2);
    EXPECT_FLOAT_EQ(time.time_scale, 1.0f);
}

TEST_F(DamageFixture, SlowMotionGivesWayToAPauseAndNeverOutlivesItsScene) {
    // Two enemies, because a dead one ignores hits and the second half needs another death.
    load(2, 1.0f);
    engine::Time& time = t.world.time();
    damage(0).ApplyDamage(shot(500));
    time.time_scale = 0.0f;  // the game paused meanwhile
    // While the slow motion runs on, it must leave the pause's 0 alone; writing its own scale or 1
    // here would set a paused game going.
    t.step_seconds(1.0);
    EXPECT_FLOAT_EQ(time.time_scale, 0.0f);

    // Ends the pause by hand, so the second death starts from normal speed.
    time.time_scale = 1.0f;
    damage(1).ApplyDamage(shot(500));
    ASSERT_LT(time.time_scale, 1.0f);
    // The scene goes away before the slow motion has run out, so nothing in it can count down to
    // the end; the scale has to be restored as it is torn down.
    t.load("Next", [](engine::Scene&) {});
    EXPECT_FLOAT_EQ(time.time_scale, 1.0f);
}

TEST_F(DamageFixture, NoSlowMotionWhenTheChanceIsZero) {
    load(1, 0.0f);
    damage().ApplyDamage(shot(500));
    EXPECT_FLOAT_EQ(t.world.time().time_scale, 1.0f);
}

TEST_F(DamageFixture, HitBoxesFollowTheEnemyAndMarkTheHead) {
    load();
    // One step puts the hit boxes in place before the first ray.
    t.step();
    EXPECT_EQ(fire_at(0, 1.65f).owner, enemies[0]);
    // The hit carries an index into the level's list of boxes, and the body part is stored there.
    EXPECT_EQ(level->boxes()[std::size_t(fire_at(0, 1.65f).box)].part, kit::BodyPart::head);
    EXPECT_EQ(level->boxes()[std::size_t(fire_at(0, 1.0f).box)].part, kit::BodyPart::body);
    EXPECT_EQ(fire_at(0, 2.2f).owner, nullptr);  // over its head

    // Copied before the move, as the old spot is tested again below.
    const glm::vec3 old = enemies[0]->transform.position();
    enemies[0]->transform.set_position({20, 0, 5});
    t.step();
    EXPECT_EQ(fire_at(0, 1.0f).owner, enemies[0]);
    kit::RayHit hit;
    // A ray at the old x finds nothing, so the boxes were moved along and no copy stayed behind.
    EXPECT_FALSE(level->raycast({old.x, 1.0f, 10}, {0, 0, -1}, 50, hit, kit::kCharacterLayer));
}

}  // namespace
