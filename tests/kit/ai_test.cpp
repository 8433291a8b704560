// The enemy's mind in a small level: what it notices (sight in range and view and through the
// level, gunfire), how it hunts and shoots, and how it searches and goes back to its route; how
// it fights: strafing in the open, cover behind a crate, flinching, falling back. And which
// cover points the level's boxes give, and how a character's limbs hold a pose.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "kit/ai/enemy_ai.h"
#include "kit/ai/enemy_prefab.h"
#include "kit/animator.h"
#include "kit/enemy_damage.h"
#include "kit/level_collision.h"
#include "kit/nav/cover_points.h"
#include "kit/nav/nav_agent.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/player_health.h"
#include "support/test_world.h"

namespace {

using engine::GameObject;
using kit::AIState;

struct AiSetup {
    glm::vec3 player{0, 0, -12};  // the enemy stands at the origin facing -z
    bool wall_between = false;
    float accuracy = 1.0f;
    bool route = true;   // false: it guards its place, facing -z
    bool crate = false;  // a low crate between it and the player, 2 m ahead of it
};

// An enemy with a two-point route beside it, the player, and optionally a wall between them.
class AiFixture {
public:
    explicit AiFixture(AiSetup s = {}) {
        t.load("Range", [this, s](engine::Scene& scene) {
            auto& level = kit::LevelCollision::ensure(scene);
            kit::Box floor;  // the yard's ground
            floor.min = {-50, -0.2f, -50};
            floor.max = {50, 0, 50};
            level.world.add_box(floor);
            if (s.wall_between) {
                kit::Box w;
                w.min = {-6, 0, -6.5f};
                w.max = {6, 4, -5.5f};
                level.world.add_box(w);
            }
            if (s.crate) {
                kit::Box c;
                c.min = {-1.5f, 0, -2.8f};
                c.max = {1.5f, 1.2f, -2.0f};
                level.world.add_box(c);
            }
            scene.create("Navigation").add<kit::NavMeshSurface>();
            player = &scene.create("FPS Player");
            player->tag = "Player";
            player->transform.set_local_position(s.player);
            health = &player->add<kit::PlayerHealth>();

            route = &scene.create("Route");
            for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(8, 0, 0)})
                scene.create("Waypoint", route).transform.set_local_position(p);

            kit::EnemyDescription d;
            d.accuracy = s.accuracy;
            d.slow_motion_chance = 0;
            d.gunfire_heard = [this] { return gunfire; };
            enemy = &scene.instantiate(kit::enemy_prefab(d), {0, 0, 0});
            ai = enemy->get<kit::EnemyAI>();
            if (s.route) ai->set_patrol_route(route);
            ai->patrol_pause = 0.5f;
            ai->search_seconds = 2.0f;
        });
    }
    void hit(float amount) {
        kit::DamageInfo info;
        info.amount = amount;
        info.from_player = true;
        info.attacker_position = player->transform.position();
        enemy->get<kit::EnemyDamage>()->ApplyDamage(info);
    }
    float distance() const {
        return glm::distance(enemy->transform.position(), player->transform.position());
    }
    int anim_state() const { return enemy->get<kit::Animator>()->get_int("AnimState"); }
    bool attack() const { return enemy->get<kit::Animator>()->get_bool("Attack"); }

    testing_support::TestWorld t;
    GameObject* player = nullptr;
    GameObject* route = nullptr;
    GameObject* enemy = nullptr;
    kit::PlayerHealth* health = nullptr;
    kit::EnemyAI* ai = nullptr;
    bool gunfire = false;
};

TEST(EnemyAI, NoticesThePlayerOnlyInRangeInViewAndInTheOpen) {
    struct Case {
        const char* what;
        AiSetup setup;
        bool hunts;
    } cases[] = {
        {"ahead, in range, in the open", {{0, 0, -12}, false, 1, false}, true},
        {"a wall in between", {{0, 0, -12}, true, 1, false}, false},
        {"behind it", {{0, 0, 12}, false, 1, false}, false},
        {"beyond sight range", {{0, 0, -40}, false, 1, false}, false},
        {"at the edge of the view cone", {{10, 0, -7}, false, 1, false}, true},
        {"just outside the view cone", {{10, 0, -5}, false, 1, false}, false},
    };
    for (const Case& c : cases) {
        AiFixture f(c.setup);
        f.t.step_seconds(1.0);
        EXPECT_EQ(f.ai->state() == AIState::hunt, c.hunts) << c.what;
        EXPECT_EQ(f.ai->sees_target(), c.hunts) << c.what;
        f.t.step_seconds(2.0);
        EXPECT_EQ(f.health->hit_points < 100.0f, c.hunts) << c.what;  // only a hunter shoots
    }
}

TEST(EnemyAI, StrafesWhileItShootsInTheOpen) {
    AiFixture f;
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::hunt);
    float widest = 0.0f, nearest = 1e9f, furthest = 0.0f;
    for (int i = 0; i < 60 * 3; ++i) {
        f.t.step();
        widest = std::max(widest, std::abs(f.enemy->transform.position().x));
        nearest = std::min(nearest, f.distance());
        furthest = std::max(furthest, f.distance());
    }
    EXPECT_EQ(f.anim_state(), kit::kAnimShoot);
    EXPECT_TRUE(f.attack());
    EXPECT_EQ(f.ai->tactic(), kit::Tactic::open);  // nobody shoots at it: no need for cover
    EXPECT_GT(widest, 0.5f);                       // stepped aside ...
    EXPECT_GT(nearest, 10.5f);                     // ... not at the player
    EXPECT_LT(furthest, 13.5f);
    // Every shot hits at full accuracy this close: about one a fire interval.
    const int shots = int(std::lround((100.0f - f.health->hit_points) / f.ai->damage));
    EXPECT_GE(shots, 3);
    EXPECT_LE(shots, 5);
}

TEST(EnemyAI, ReactionTimeComesBeforeTheFirstShot) {
    for (float reaction : {0.3f, 1.5f}) {
        AiFixture f;
        f.ai->reaction_seconds = reaction;
        f.ai->start_delay = 0.0f;
        double first_shot = -1.0;
        for (int i = 0; i < 60 * 3 && first_shot < 0.0; ++i) {
            f.t.step();
            if (f.health->hit_points < 100.0f) first_shot = f.t.world.time().time();
        }
        EXPECT_GE(first_shot, reaction) << reaction;
        EXPECT_LT(first_shot, reaction + 0.2) << reaction;
    }
}

TEST(EnemyAI, UnderFireItTakesCoverBehindTheCrateThenRisesToShoot) {
    AiFixture f({{0, 0, -12}, false, 1, false, true});
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::hunt);
    f.hit(10.0f);
    f.t.step();
    EXPECT_TRUE(f.ai->flinching());
    EXPECT_TRUE(f.ai->under_fire());
    EXPECT_EQ(f.ai->tactic(), kit::Tactic::to_cover);
    ASSERT_GE(f.ai->cover_point(), 0);

    // Crouched behind the crate, the player cannot see it and it does not shoot.
    bool hid = false, peeked_and_shot = false;
    float health_when_hidden = 0.0f;
    for (int i = 0; i < 60 * 6; ++i) {
        f.t.step();
        if (!hid && f.ai->tactic() == kit::Tactic::in_cover) {
            hid = true;
            health_when_hidden = f.health->hit_points;
            EXPECT_TRUE(f.ai->crouched());
            EXPECT_GT(f.enemy->transform.position().z, -2.0f);  // the crate is between them
            auto* level = kit::LevelCollision::find(f.t.scene());
            const glm::vec3 eye = f.enemy->transform.position() + glm::vec3(0, 1.0f, 0);
            EXPECT_FALSE(
                level->line_of_sight(f.player->transform.position() + glm::vec3(0, 1.5f, 0), eye));
        }
        if (hid && f.ai->tactic() == kit::Tactic::peek && !f.ai->crouched() &&
            f.health->hit_points < health_when_hidden)
            peeked_and_shot = true;
    }
    EXPECT_TRUE(hid);
    EXPECT_TRUE(peeked_and_shot);
}

TEST(EnemyAI, FlinchesWhenHitAndStandsUpAgain) {
    AiFixture f;
    f.t.step_seconds(1.0);
    f.hit(5.0f);
    f.t.step();
    EXPECT_TRUE(f.ai->flinching());
    EXPECT_GT(std::abs(f.enemy->transform.forward().y), 0.05f);  // rocked back
    f.t.step_seconds(f.ai->flinch_seconds + 0.05);
    EXPECT_FALSE(f.ai->flinching());
    EXPECT_LT(std::abs(f.enemy->transform.forward().y), 1e-3f);
}

TEST(EnemyAI, BadlyHurtItFallsBack) {
    AiFixture f({{0, 0, -10}});  // open yard: no cover, it backs off
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::hunt);
    const float before = f.distance();
    f.hit(70.0f);
    EXPECT_FALSE(f.ai->fell_back());
    f.t.step();
    EXPECT_TRUE(f.ai->fell_back());
    f.t.step_seconds(1.5);
    EXPECT_GT(f.distance(), before + 2.0f);
}

TEST(EnemyAI, RunsAtAPlayerBeyondAttackRange) {
    AiFixture f({{0, 0, -30}});
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::hunt);
    EXPECT_EQ(f.anim_state(), kit::kAnimRun);
    EXPECT_FALSE(f.attack());
    f.t.step_seconds(2.0);
    EXPECT_LT(f.enemy->transform.position().z, -5.0f);  // closed in
}

TEST(EnemyAI, AimWorsensWithDistance) {
    AiFixture f;
    kit::EnemyAI& ai = *f.ai;
    ai.accuracy = 0.8f;
    EXPECT_FLOAT_EQ(ai.hit_chance(1.0f), 0.8f);
    EXPECT_FLOAT_EQ(ai.hit_chance(ai.close_range), 0.8f);
    EXPECT_LT(ai.hit_chance(12.0f), ai.hit_chance(6.0f));
    EXPECT_FLOAT_EQ(ai.hit_chance(ai.attack_range), 0.8f * ai.far_accuracy_factor);
    EXPECT_FLOAT_EQ(ai.hit_chance(100.0f), 0.8f * ai.far_accuracy_factor);
}

TEST(EnemyAI, PatrolsItsRouteWalking) {
    AiFixture f({{0, 0, 30}});  // far behind: never seen
    f.t.step_seconds(0.3);
    EXPECT_EQ(f.anim_state(), kit::kAnimStand);  // the start-up wait
    f.t.step_seconds(1.5);
    EXPECT_EQ(f.ai->state(), AIState::patrol);
    EXPECT_EQ(f.ai->waypoint(), 1);
    EXPECT_EQ(f.anim_state(), kit::kAnimWalk);
    float furthest = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        f.t.step();
        furthest = std::max(furthest, f.enemy->transform.position().x);
    }
    EXPECT_GT(furthest, 7.4f);       // reached the second waypoint
    EXPECT_EQ(f.ai->waypoint(), 0);  // and walks the route round again
}

TEST(EnemyAI, HearsGunfireSearchesThenGoesBackToItsRoute) {
    AiFixture f({{0, 0, -12}, true});  // behind the wall: heard, not seen
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::patrol);
    f.gunfire = true;
    f.t.step();
    f.gunfire = false;
    EXPECT_EQ(f.ai->state(), AIState::search);
    EXPECT_EQ(f.ai->last_known_position(), glm::vec3(0, 0, -12));
    f.t.step();
    EXPECT_EQ(f.anim_state(), kit::kAnimRun);
    f.t.step_seconds(1.0);
    EXPECT_NE(f.enemy->transform.position(), glm::vec3(0, 0, 0));  // on its way round the wall

    // Where it finds the player it hunts; with the player gone it looks around and gives up.
    f.player->set_active(false);
    f.t.step_seconds(10.0);
    EXPECT_EQ(f.ai->state(), AIState::patrol);
}

TEST(EnemyAI, GunfireBeyondHearingRangeIsNotHeard) {
    AiFixture f({{0, 0, 60}});
    f.t.step_seconds(1.0);
    f.gunfire = true;
    f.t.step();
    EXPECT_EQ(f.ai->state(), AIState::patrol);
}

TEST(EnemyAI, LosingSightTurnsTheHuntIntoASearch) {
    AiFixture f;
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::hunt);
    f.player->transform.set_position({0, 0, 30});  // suddenly behind it and far
    f.t.step_seconds(f.ai->memory_seconds + 0.2);
    EXPECT_EQ(f.ai->state(), AIState::search);
    EXPECT_EQ(f.ai->last_known_position(), glm::vec3(0, 0, -12));
}

// --- cover points

struct CoverLevel {
    kit::CollisionWorld level;
    kit::NavMesh mesh;
    kit::CoverPoints cover;
    CoverLevel() {
        auto box = [this](glm::vec3 lo, glm::vec3 hi) {
            kit::Box b;
            b.min = lo;
            b.max = hi;
            level.add_box(b);
        };
        box({-30, -0.2f, -30}, {30, 0, 30});
        box({-2, 0, -0.5f}, {2, 3, 0.5f});         // a wall across z = 0
        box({10, 0, -0.4f}, {11.5f, 1.2f, 0.4f});  // a crate at x = 10
        EXPECT_TRUE(mesh.build(level.boxes()));
        cover.build(level, mesh);
    }
};

// A body with one arm on its animator.
class Animator : public testing::Test {
protected:
    Animator() {
        t.load("Range", [&](engine::Scene& scene) {
            GameObject& body = scene.create("Body");
            arm = &scene.create("Arm", &body);
            anim = &body.add<kit::Animator>();
            anim->add_limb(*arm, true, 0);
        });
    }
    testing_support::TestWorld t;
    GameObject* arm = nullptr;
    kit::Animator* anim = nullptr;
};

// An arm held up to aim stays put frame after frame, and a turn from elsewhere (a hit's jolt,
// a script) is undone on the next frame rather than kept because the pose had not changed.
TEST_F(Animator, AHeldPoseIsPutBackAfterSomethingElseTurnedTheLimb) {
    anim->set_int("AnimState", kit::kAnimShoot);
    bool settled = false;
    for (int frame = 0; frame < 600 && !settled; ++frame) {  // ten seconds at most
        const glm::quat before = arm->transform.local_rotation();
        t.step();
        settled = arm->transform.local_rotation() == before;
    }
    ASSERT_TRUE(settled);
    const glm::quat held = arm->transform.local_rotation();
    EXPECT_GT(glm::degrees(glm::angle(held)), 79.0f);
    arm->transform.set_local_rotation(glm::quat(1, 0, 0, 0));
    t.step();
    EXPECT_EQ(arm->transform.local_rotation(), held);
}

// The limbs follow whichever parameter drives them, set by name or by its number, also after
// the driving parameter is changed to another one.
TEST_F(Animator, LimbsFollowTheDrivingParameterByNameOrNumber) {
    auto arm_degrees_after_a_second = [&] {
        t.step(60);
        return glm::degrees(glm::angle(arm->transform.local_rotation()));
    };
    const int state = anim->id("AnimState");
    EXPECT_EQ(anim->id("AnimState"), state);
    anim->set_int(state, kit::kAnimShoot);
    EXPECT_EQ(anim->get_int("AnimState"), kit::kAnimShoot);
    EXPECT_GT(arm_degrees_after_a_second(), 79.0f);
    anim->state_parameter = "Pose";  // not set yet: reads as standing
    EXPECT_LT(arm_degrees_after_a_second(), 1.0f);
    anim->set_int("Pose", kit::kAnimShoot);
    EXPECT_GT(arm_degrees_after_a_second(), 79.0f);
    anim->set_int(state, kit::kAnimStand);  // no longer the one that drives
    EXPECT_GT(arm_degrees_after_a_second(), 79.0f);
    anim->state_parameter = "AnimState";
    EXPECT_LT(arm_degrees_after_a_second(), 1.0f);
}

// A walk ended, the arm eases down and is at rest within a second, not creeping on for long
// after: from then on nothing turns it.
TEST_F(Animator, ALimbEasedToRestStopsTurning) {
    anim->set_int("AnimState", kit::kAnimWalk);
    t.step(90);
    EXPECT_GT(glm::degrees(glm::angle(arm->transform.local_rotation())), 1.0f);
    anim->set_int("AnimState", kit::kAnimStand);
    t.step(60);
    EXPECT_EQ(arm->transform.local_rotation(), glm::angleAxis(0.0f, glm::vec3(1, 0, 0)));
}

TEST(CoverPoints, SitBesideTallAndLowBoxesOnTheMesh) {
    CoverLevel c;
    int tall = 0, low = 0;
    for (const kit::CoverPoint& p : c.cover.points()) {
        glm::vec3 on;
        EXPECT_TRUE(c.mesh.nearest(p.position, on, nullptr, {0.05f, 0.5f, 0.05f}));
        (p.low ? low : tall) += 1;
        if (p.low) {
            EXPECT_GT(p.position.x, 9.0f);  // only the crate is low
        }
    }
    EXPECT_GE(tall, 4);  // both sides and both ends of the wall
    EXPECT_GE(low, 2);
}

TEST(CoverPoints, ChoosesAPointTheBoxHidesFromTheThreat) {
    CoverLevel c;
    struct Case {
        const char* what;
        glm::vec3 self, threat;
        bool retreat;
        float side;  // the z side of the wall the point must be on
    } cases[] = {
        {"threat to the north", {3, 0, 3}, {0, 1.6f, -14}, false, 1},
        {"threat to the south", {3, 0, -3}, {0, 1.6f, 14}, false, -1},
        {"falling back from a threat close by", {-1, 0, -5}, {0, 1.6f, -12}, true, 1},
    };
    for (const Case& k : cases) {
        kit::CoverQuery q;
        q.self = k.self;
        q.threat = k.threat;
        q.retreat = k.retreat;
        const int i = c.cover.choose(q, c.level);
        ASSERT_GE(i, 0) << k.what;
        const kit::CoverPoint& p = c.cover.points()[std::size_t(i)];
        EXPECT_GT(p.position.z * k.side, 0.0f) << k.what;
        EXPECT_TRUE(c.cover.hides(p, k.threat, c.level, q)) << k.what;
        const float eye = p.low ? q.crouch_eye : q.stand_eye;
        EXPECT_FALSE(c.level.line_of_sight(k.threat, p.position + glm::vec3(0, eye, 0))) << k.what;
        if (!k.retreat) {
            EXPECT_GE(c.cover.firing_spot(p, k.threat, c.level, q), 0) << k.what;
        }
    }
}

TEST(CoverPoints, TakenPointsGoToNobodyElseAndNothingNearMeansNone) {
    CoverLevel c;
    kit::CoverQuery q;
    q.self = {3, 0, 3};
    q.threat = {0, 1.6f, -14};
    int first_holder = 0, second_holder = 0;
    const int first = c.cover.choose(q, c.level);
    ASSERT_GE(first, 0);
    c.cover.take(first, &first_holder);
    q.who = &second_holder;
    const int second = c.cover.choose(q, c.level);
    EXPECT_NE(second, first);
    c.cover.release(&first_holder);
    EXPECT_EQ(c.cover.choose(q, c.level), first);

    q.self = {-25, 0, 25};  // nothing within reach
    EXPECT_EQ(c.cover.choose(q, c.level), -1);
}

TEST(CoverPoints, OverLowCoverItRisesToShoot) {
    CoverLevel c;
    kit::CoverQuery q;
    q.self = {10.5f, 0, 2.5f};
    q.threat = {10.5f, 1.6f, -15};
    const int i = c.cover.choose(q, c.level);
    ASSERT_GE(i, 0);
    const kit::CoverPoint& p = c.cover.points()[std::size_t(i)];
    EXPECT_TRUE(p.low);
    EXPECT_EQ(c.cover.firing_spot(p, q.threat, c.level, q), 2);
}

}  // namespace
