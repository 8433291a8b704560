// The enemy's mind in a small level: what it notices (sight in range and view and through the
// level, gunfire), how it hunts and shoots, and how it searches and goes back to its route.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "kit/ai/enemy_ai.h"
#include "kit/ai/enemy_prefab.h"
#include "kit/animator.h"
#include "kit/level_collision.h"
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
    bool route = true;  // false: it guards its place, facing -z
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
            scene.create("Navigation").add<kit::NavMeshSurface>();
            player = &scene.create("FPS Player");
            player->tag = "Player";
            player->transform.local_position = s.player;
            health = &player->add<kit::PlayerHealth>();

            route = &scene.create("Route");
            for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(8, 0, 0)})
                scene.create("Waypoint", route).transform.local_position = p;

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

TEST(EnemyAI, ShootsStandingWithShootAnimationAndAttack) {
    AiFixture f;
    f.t.step_seconds(1.0);
    ASSERT_EQ(f.ai->state(), AIState::hunt);
    const glm::vec3 at = f.enemy->transform.position();
    f.t.step_seconds(3.0);
    EXPECT_EQ(f.anim_state(), kit::kAnimShoot);
    EXPECT_TRUE(f.attack());
    EXPECT_LT(glm::distance(f.enemy->transform.position(), at), 0.01f);  // stands to shoot
    // Every shot hits at full accuracy this close: about one a fire interval.
    const int shots = int(std::lround((100.0f - f.health->hit_points) / f.ai->damage));
    EXPECT_GE(shots, 3);
    EXPECT_LE(shots, 5);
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

}  // namespace
