// What a player hears in a fight: his own gun by its class, the click of a hit and the sound of a
// kill, reloads and the empty click, the grenade's burst, and the enemies, placed where they are:
// their fire, their call when they spot him, their footsteps when they are close.
#include "kit/sounds.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "kit/ai/enemy_ai.h"
#include "kit/ai/enemy_prefab.h"
#include "kit/grenade.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/player_health.h"
#include "kit/player_scene.h"

namespace {

using engine::PlayedSound;
using kit::WeaponClass;
using kit_testing::FakeTarget;
using kit_testing::PlayerScene;

constexpr int kRifle = kit::kFirstStoreWeaponPosition;
constexpr int kSniper = kit::kFirstStoreWeaponPosition + 5;

std::vector<const PlayedSound*> played(testing_support::TestWorld& t, std::string_view clip) {
    std::vector<const PlayedSound*> out;
    for (const PlayedSound& p : t.sounds().played())
        if (p.clip == clip) out.push_back(&p);
    return out;
}

// Sign changes a second over the first 0.1 s: how bright the attack is.
float brightness(const kit::sounds::Clip& c) {
    const std::size_t n = std::min(c->samples.size(), std::size_t(engine::kAudioRate / 10));
    int changes = 0;
    for (std::size_t i = 1; i < n; ++i)
        changes += (c->samples[i] < 0) != (c->samples[i - 1] < 0);
    return float(changes) * engine::kAudioRate / float(n);
}

TEST(WeaponSounds, EveryClassHasItsOwnReportAndTheEnemiesAnother) {
    const auto weapons = kit::default_weapons();
    const WeaponClass expected[kit::kWeaponPositions] = {
        WeaponClass::sidearm, WeaponClass::rifle,  WeaponClass::rifle,  WeaponClass::rifle,
        WeaponClass::rifle,   WeaponClass::rifle,  WeaponClass::rifle,  WeaponClass::sniper,
        WeaponClass::sniper,  WeaponClass::sniper, WeaponClass::grenade};
    for (int i = 0; i < kit::kWeaponPositions; ++i)
        EXPECT_EQ(weapons[std::size_t(i)].stats.weapon_class, expected[i]) << i;

    using kit::sounds::shot;
    const kit::sounds::Clip all[] = {shot(WeaponClass::sidearm), shot(WeaponClass::rifle),
                                     shot(WeaponClass::shotgun), shot(WeaponClass::sniper),
                                     shot(WeaponClass::grenade), kit::sounds::enemy_shot()};
    for (std::size_t a = 0; a < std::size(all); ++a)
        for (std::size_t b = a + 1; b < std::size(all); ++b) {
            EXPECT_NE(all[a]->name, all[b]->name);
            EXPECT_NE(all[a]->samples, all[b]->samples) << all[a]->name << " " << all[b]->name;
        }
    EXPECT_EQ(shot(WeaponClass::grenade), kit::sounds::grenade_burst());
    // A sidearm snaps, a shotgun booms, a sniper rolls on, a grenade rumbles longest.
    EXPECT_GT(brightness(all[0]), 2.0f * brightness(all[2]));
    EXPECT_GT(brightness(all[1]), 1.5f * brightness(all[3]));
    EXPECT_LT(all[0]->seconds(), all[1]->seconds());
    EXPECT_LT(all[1]->seconds(), all[2]->seconds());
    EXPECT_LT(all[2]->seconds(), all[3]->seconds());
    EXPECT_LT(all[3]->seconds(), all[4]->seconds());
    // Made once: the same clip every time it is asked for.
    EXPECT_EQ(shot(WeaponClass::rifle).get(), all[1].get());
}

// The player with a sidearm, a rifle and a sniper, and a target 10 m ahead at eye height.
struct Armed {
    PlayerScene p;
    FakeTarget* target = nullptr;
    explicit Armed(float target_hit_points = 1e6f) {
        p.load([this, target_hit_points](engine::Scene& s, engine::GameObject& player) {
            target = &p.add_target(s, {0, 0.6f, -10});
            target->hit_points = target_hit_points;
            auto* list = player.get<kit::WeaponList>();
            for (int i : {kRifle, kSniper}) {
                list->weapons[std::size_t(i)].carried = true;
                list->weapons[std::size_t(i)].stats.spread = 0.0f;
            }
            list->weapons[kit::kSidearmPosition].stats.spread = 0.0f;
        });
        p.t.step();
    }
    void take(int position) {
        ASSERT_TRUE(p.weapons->select(position));
        p.t.step_seconds(0.2);  // a fresh weapon fires only after a moment
    }
    void shoot_once() {
        p.press(&kit::PlayerCommand::fire);
        p.t.step_seconds(1.2);  // slower than the slowest gun
    }
};

TEST(WeaponSounds, TheGunInHandIsHeardByItsClassInBothEars) {
    Armed a;
    const std::pair<int, const char*> guns[] = {
        {kit::kSidearmPosition, "shot_sidearm"}, {kRifle, "shot_rifle"}, {kSniper, "shot_sniper"}};
    for (const auto& [position, clip] : guns) {
        a.take(position);
        a.p.t.sounds().clear();
        a.shoot_once();
        const auto shots = played(a.p.t, clip);
        ASSERT_EQ(shots.size(), 1u) << clip;
        EXPECT_FALSE(shots[0]->placed) << clip;  // his own gun is at his ears
        EXPECT_EQ(shots[0]->source, "FPS Player");
    }
}

TEST(WeaponSounds, AHitClicksAndTheKillingShotSoundsOtherwiseOnce) {
    Armed a(50.0f);  // the rifle takes it in three
    a.take(kRifle);
    for (int i = 0; i < 5; ++i)
        a.shoot_once();
    EXPECT_EQ(a.target->hits.size(), 3u);
    EXPECT_EQ(a.p.t.sounds().count("hit"), 2);
    EXPECT_EQ(a.p.t.sounds().count("kill"), 1);  // and nothing for the shots into the body
    EXPECT_EQ(a.p.t.sounds().count("shot_rifle"), 5);
}

TEST(WeaponSounds, AReloadIsHeardComingOutAndGoingInAndAnEmptyGunClicks) {
    Armed a;
    a.take(kRifle);
    kit::PlayerWeapon& rifle = a.p.weapons->weapons[kRifle];
    rifle.magazine = 3;
    a.p.press(&kit::PlayerCommand::reload);
    EXPECT_EQ(a.p.t.sounds().count("reload"), 1);
    EXPECT_EQ(a.p.t.sounds().count("reload_in"), 0);
    a.p.t.step_seconds(rifle.stats.reload_time - 0.5);
    EXPECT_EQ(a.p.t.sounds().count("reload_in"), 0);
    a.p.t.step_seconds(0.3);  // shortly before the rounds are in
    EXPECT_EQ(a.p.t.sounds().count("reload_in"), 1);
    EXPECT_TRUE(a.p.weapons->reloading());
    a.p.t.step_seconds(0.3);
    EXPECT_FALSE(a.p.weapons->reloading());
    EXPECT_EQ(a.p.t.sounds().count("reload_in"), 1);

    // A switch in the middle cuts the reload short: no magazine goes in.
    rifle.magazine = 3;
    a.p.press(&kit::PlayerCommand::reload);
    a.p.weapons->select(kSniper);
    a.p.t.step_seconds(rifle.stats.reload_time + 0.2);
    EXPECT_EQ(a.p.t.sounds().count("reload"), 2);
    EXPECT_EQ(a.p.t.sounds().count("reload_in"), 1);

    kit::PlayerWeapon& sniper = a.p.weapons->weapons[kSniper];
    sniper.magazine = sniper.reserve = 0;
    a.p.cmd.fire = true;
    a.p.t.step_seconds(0.5);  // held: one click for the press
    a.p.cmd.fire = false;
    a.p.t.step();
    a.p.press(&kit::PlayerCommand::fire);
    EXPECT_EQ(a.p.t.sounds().count("dry_fire"), 2);
    EXPECT_EQ(a.p.t.sounds().count("shot_sniper"), 0);
}

TEST(WeaponSounds, TheGrenadeBurstsWhereItLiesAndItsKillIsTheThrowers) {
    PlayerScene p;
    FakeTarget* target = nullptr;
    p.load([&](engine::Scene& s, engine::GameObject& player) {
        auto& g = player.get<kit::WeaponList>()->weapons[kit::kGrenadePosition];
        g.carried = true;
        g.reserve = 1;
        g.stats.throw_speed = 6.0f;
        target = &p.add_target(s, {0, 0, -5});
        target->hit_points = 10.0f;
    });
    p.t.step();
    p.press(&kit::PlayerCommand::grenade);
    EXPECT_EQ(p.t.sounds().count("grenade_throw"), 1);
    p.t.step_seconds(3.0);
    const auto bursts = played(p.t, "grenade_burst");
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_TRUE(bursts[0]->placed);
    EXPECT_EQ(bursts[0]->source, "Grenade");
    EXPECT_GT(bursts[0]->place.distance, 2.0f);  // out there, ahead
    EXPECT_TRUE(bursts[0]->mixer.angle < 30 || bursts[0]->mixer.angle > 330);
    EXPECT_FALSE(target->IsAlive());
    EXPECT_EQ(p.t.sounds().count("kill"), 1);
}

// The player at the origin looking along -z, and one enemy placed around him on a yard with its
// navigation mesh.
struct Squad {
    testing_support::TestWorld t;
    engine::GameObject* player = nullptr;
    engine::GameObject* enemy = nullptr;
    kit::EnemyAI* ai = nullptr;
    kit::FpsController* controller() { return player->get<kit::FpsController>(); }

    // `wall`: a wall between the enemy's route and the player, so it walks without seeing him.
    Squad(glm::vec3 enemy_at, float enemy_yaw_degrees, glm::vec3 player_at = {0, 0, 0},
          bool route = false, bool wall = false) {
        t.load("Squad", [=, this](engine::Scene& s) {
            auto& level = kit::LevelCollision::ensure(s);
            level.world.add_box(kit_testing::make_box({-60, -0.2f, -60}, {60, 0, 60}));
            if (wall) level.world.add_box(kit_testing::make_box({-10, 0, 2.5f}, {20, 4, 3.5f}));
            s.create("Navigation").add<kit::NavMeshSurface>();
            kit::PlayerOptions po;
            po.hud = false;
            po.touch_controls = false;
            player = &kit::build_player(s, player_at, po);
            kit::EnemyDescription d;
            d.accuracy = 1.0f;
            d.slow_motion_chance = 0;
            enemy = &s.instantiate(kit::enemy_prefab(d), enemy_at);
            enemy->transform.set_local_rotation(
                glm::angleAxis(glm::radians(enemy_yaw_degrees), glm::vec3(0, 1, 0)));
            ai = enemy->get<kit::EnemyAI>();
            if (route) {
                auto& r = s.create("Route");
                for (glm::vec3 p : {enemy_at, enemy_at + glm::vec3(8, 0, 0)})
                    s.create("Waypoint", &r).transform.set_local_position(p);
                ai->set_patrol_route(&r);
                ai->patrol_pause = 0.5f;
            }
        });
    }
};

TEST(EnemySounds, AnEnemyOnTheLeftCallsOutOnceAndIsHeardFiringFromTheLeft) {
    Squad sq({-10, 0, 0}, -90.0f);  // 10 m to the player's left, facing him
    sq.ai->bark_interval = 0.5f;    // only the sighting, not the time, makes it call
    sq.ai->walk_speed = 0.0f;       // it shoots from where it stands, not strafing
    sq.t.step_seconds(4.0);
    ASSERT_EQ(sq.ai->state(), kit::AIState::hunt);
    const auto barks = played(sq.t, "bark");
    ASSERT_EQ(barks.size(), 1u);  // not once a frame while it keeps seeing him
    EXPECT_TRUE(barks[0]->placed);
    EXPECT_NEAR(barks[0]->mixer.angle, 270, 3);
    const auto shots = played(sq.t, "enemy_shot");
    ASSERT_GE(shots.size(), 3u);
    for (const PlayedSound* s : shots) {
        EXPECT_NEAR(s->mixer.angle, 270, 3);
        EXPECT_NEAR(s->place.distance, 10.0f, 0.5f);
        EXPECT_GT(s->place.gain, 0.2f);  // gunfire carries: 10 m is close
    }
    EXPECT_EQ(sq.t.sounds().count("shot_rifle") + sq.t.sounds().count("shot_sidearm"), 0);
    // Each hit on the player is a grunt of his own, in both ears, never more than one at a time.
    const auto hurts = played(sq.t, "hurt");
    ASSERT_GE(hurts.size(), 1u);
    EXPECT_FALSE(hurts[0]->placed);
    for (std::size_t i = 1; i < hurts.size(); ++i)
        EXPECT_GE(hurts[i]->time - hurts[i - 1]->time, 0.29);
}

TEST(EnemySounds, ALostAndFoundPlayerIsCalledOutAgainOnlyAfterAWhile) {
    Squad sq({0, 0, -10}, 0.0f);  // ahead, facing away: it does not see him yet
    sq.ai->bark_interval = 3.0f;
    sq.t.step_seconds(1.0);
    EXPECT_EQ(sq.t.sounds().count("bark"), 0);
    sq.enemy->transform.set_local_rotation(
        glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    sq.t.step_seconds(1.0);
    EXPECT_EQ(sq.t.sounds().count("bark"), 1);
    for (int round = 0; round < 2; ++round) {
        // Out of its sight long enough to give up the hunt, then in front of it again.
        sq.controller()->teleport({0, 0, 40});
        sq.t.step_seconds(2.0);
        ASSERT_NE(sq.ai->state(), kit::AIState::hunt);
        sq.controller()->teleport(sq.enemy->transform.position() +
                                  sq.enemy->transform.forward() * 6.0f);
        sq.t.step_seconds(0.5);
        ASSERT_EQ(sq.ai->state(), kit::AIState::hunt);
    }
    // Found again 2 s after the first call: too soon; again 4.5 s after it: called out.
    EXPECT_EQ(sq.t.sounds().count("bark"), 2);
}

TEST(EnemySounds, FootstepsAreHeardOnlyWithinEarshot) {
    struct Case {
        const char* what;
        glm::vec3 player;
        bool heard;
    } cases[] = {
        {"behind the wall, a few metres off", {4, 0, 6}, true},
        {"far off", {4, 0, 30}, false},
    };
    for (const Case& c : cases) {
        Squad sq({0, 0, 0}, -90.0f, c.player, true, true);
        sq.t.step_seconds(6.0);
        ASSERT_EQ(sq.ai->state(), kit::AIState::patrol) << c.what;  // it never saw him
        const auto steps = played(sq.t, "footstep");
        if (!c.heard) {
            EXPECT_TRUE(steps.empty()) << c.what;
            continue;
        }
        // About two steps a second while it walks, placed where it walks.
        EXPECT_GE(steps.size(), 5u) << c.what;
        EXPECT_LE(steps.size(), 16u) << c.what;
        for (const PlayedSound* s : steps) {
            EXPECT_TRUE(s->placed);
            EXPECT_LE(s->place.distance, kit::sounds::kFootsteps.max);
            EXPECT_TRUE(s->mixer.angle > 270 || s->mixer.angle < 90) << s->mixer.angle;  // ahead
        }
    }
}

}  // namespace
