// Enemy spawning by level (spawn set, templates, remembered set, time allowance), distinct routes,
// the boss call with its delays and points, the "go" cue and the music; the skins and the enemy
// behaviour add-on; the threat of the enemies by level, and a player standing in the open on a
// real location.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>

#include "content/mission_scene.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_behaviour.h"
#include "game/mission/enemies/enemy_spawning_manager.h"
#include "game/mission/enemies/enemy_template.h"
#include "game/mission/enemies/enemy_threat.h"
#include "game/mission/enemies/npc_texture.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "kit/ai/enemy_ai.h"
#include "kit/animator.h"
#include "kit/fps_controller.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_agent.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/player_health.h"
#include "kit/weapons.h"
#include "support/game_test_world.h"

namespace {

using engine::GameObject;
using game::EnemySpawningManager;
using game::Game_Controller;

// Where the fixture puts things: set s lies around x = 100 s.
glm::vec3 route_pos(int set, int r) {
    // Routes of a set lie 4 apart along x. Fourteen of them end at 52, well inside the set's band
    // of 100, so set_of can recover the set from a position. Route 3 of set 2, for example, is at
    // x = 212.
    return {100.0f * set + 4.0f * r, 0, 0};
}
// Boss points share the x band of their set but lie at z = 50, so that a boss position cannot be
// mistaken for a route, where z is 0, or a start point, where z is -30.
glm::vec3 boss_pos(int set, int b) {
    return {100.0f * set + 3.0f * b, 0, 50};
}
glm::vec3 start_pos(int set) {
    return {100.0f * set, 0, -30};
}
// Far outside the band of every set, so a player whom the spawner has not moved is recognised at
// once.
const glm::vec3 kSceneStart{-500, 0, -500};

// A template that leaves its index in the object's name.
engine::Prefab marker(const std::string& name, bool with_ai = true) {
    // The name is captured by value because the prefab runs long after this call has returned. Its
    // last character must be the template's index, as index_of reads it back. The arrival marker
    // goes without the AI, since it is no enemy.
    return [name, with_ai](engine::Scene& s) -> GameObject& {
        GameObject& o = s.create(name);
        if (with_ai) o.add<kit::EnemyAI>();
        return o;
    };
}

// What a test may vary about the scene. The defaults make a spawner on level 1 with more routes
// than enemies, no controller and the music off.
struct SpawnSetup {
    int level = 1;
    int enemies = 5;
    int routes = 14;  // in each of the four sets
    // The levels that do not remember a set must leave this value as it is, and the level table
    // checks them against this 1.
    int playerP = 1;  // the scene's configured values
    int boss_size = 2;
    // Without the controller nobody calls the boss, so a test calls SpawningEnemyBoss itself and
    // times it from there.
    bool controller = false;
    int music = 0;
};

// A bare scene with a spawner, four sets of routes, boss points and start points, and a player.
// The spawner does its work during the load, so the enemies can be checked as soon as the
// constructor returns. For a spawner that has done nothing yet, use a level outside 1 to 1000,
// such as 1001, and call its methods by hand.
class SpawnFixture {
public:
    // The prefs are set before the load because the spawner reads the level and the music setting
    // as it starts. The seed goes to the world, and tests run over several seeds to see the
    // different random choices.
    explicit SpawnFixture(SpawnSetup s = {}, std::uint64_t seed = 1) : t({}, seed) {
        set(t.world.prefs(), game::keys::SelectLevel, s.level);
        set(t.world.prefs(), game::keys::music, s.music);
        // levelEnemies and timeCount are static and outlive a fixture, so each one sets them anew;
        // otherwise the 500 given by a high level would reach the next test.
        game::LevelObjective::levelEnemies = s.enemies;
        Game_Controller::timeCount = 300;
        t.load("Spawn", [this, s](engine::Scene& scene) {
            player = &scene.create("FPS Player");
            player->tag = "Player";
            player->transform.set_local_position(kSceneStart);
            player->add<kit::PlayerHealth>();
            if (s.controller) gc = &scene.create("GameController").add<Game_Controller>();

            GameObject& o = scene.create("Spawner");
            sp = &o.add<EnemySpawningManager>();
            o.add<engine::AudioSource>();
            sp->player = player;
            sp->playerP = s.playerP;
            sp->RobotBossSize = s.boss_size;
            sp->go_Clip = engine::clips::beep();
            sp->music = &scene.create("Music").add<engine::AudioSource>();
            sp->music->clip = engine::clips::tone("music", 220, 2);
            sp->music->loop = true;
            // Three regular and three boss templates. The bosses are called "Chief" and not
            // "EnemyBoss", so that named("Enemy") does not count them.
            for (int k = 0; k < 3; ++k) {
                sp->enemyPref.push_back(marker("Enemy" + std::to_string(k)));
                sp->enemyBossPref.push_back(marker("Chief" + std::to_string(k)));
            }
            sp->bossJump = marker("Arrival", false);
            sp->bossAlert = &scene.create("BossAlert");
            // Hidden from the start, so that a test can see the boss call bring it up.
            sp->bossAlert->set_active(false);
            // The spawner keeps each set in a field of its own. The two tables put those fields in
            // order of set number, so that one loop can fill them all.
            std::vector<GameObject*>* routes[] = {&sp->enemiesWaypoints, &sp->enemiesWaypoints1,
                                                  &sp->enemiesWaypoints2, &sp->enemiesWaypoints3};
            std::vector<GameObject*>* bosses[] = {
                &sp->enemiesBossWaypoints, &sp->enemiesBossWaypoints1, &sp->enemiesBossWaypoints2,
                &sp->enemiesBossWaypoints3};
            for (int set = 0; set < 4; ++set) {
                for (int r = 0; r < s.routes; ++r) {
                    GameObject& route = scene.create("Route");
                    route.transform.set_local_position(route_pos(set, r));
                    // Two waypoints as children of the route: one at its origin, where the enemy
                    // is placed, and one 3 further along z.
                    scene.create("Waypoint", &route);
                    scene.create("Waypoint", &route).transform.set_local_position({0, 0, 3});
                    routes[set]->push_back(&route);
                }
                for (int b = 0; b < 3; ++b) {
                    GameObject& p = scene.create("BossPoint");
                    p.transform.set_local_position(boss_pos(set, b));
                    bosses[set]->push_back(&p);
                }
                GameObject& start = scene.create("PlayerStart");
                start.transform.set_local_position(start_pos(set));
                start.transform.set_local_euler(
                    {0, 90.0f * float(set), 0});  // each set faces its own way
                sp->playerPosition.push_back(&start);
            }
        });
    }

    // Finds objects whose name begins with the prefix, in the order the scene lists them;
    // destroyed ones that are still listed are left out. An enemy's name is its template's name,
    // so "Chief" finds every boss and "Chief0" just those of template 0.
    std::vector<GameObject*> named(const std::string& prefix) {
        std::vector<GameObject*> out;
        for (const auto& o : t.scene().objects())
            if (o->name.rfind(prefix, 0) == 0 && !o->destroyed()) out.push_back(o.get());
        return out;
    }
    // Floor, and not a plain cast, keeps negative positions out of set 0: x = -50 gives -1, where
    // a cast would give 0. A boss at x = 203 gives 2.
    int set_of(const GameObject& o) { return int(std::floor(o.transform.position().x / 100.0f)); }
    // Works for a single digit, which the three templates stay within.
    int index_of(const GameObject& o) { return o.name.back() - '0'; }

    engine::LogCapture log;  // made before the scene, so it sees the start-up's lines
    testing_support::GameTestWorld t;
    GameObject* player = nullptr;
    EnemySpawningManager* sp = nullptr;
    Game_Controller* gc = nullptr;
};

TEST(EnemySpawning, LevelTable) {
    // One level with everything that may come out of its draws. The sets are compared for equality
    // after all the seeds, so a value outside a row fails, and so does a listed value that never
    // turned up.
    struct Row {
        int level;
        std::set<int> sets, templates, boss_sizes;
        bool remembers_set;  // playerP drawn and used
        float time_count;
    };
    // The rows stand on both sides of the points where the rules change: 2 and 3, 3 and 4, 10 and
    // 11, 50 and 51, 100 and 101, and 1000 as the last level that spawns.
    const Row rows[] = {
        {1, {0}, {0, 1}, {2}, false, 300},
        {2, {0}, {0, 1}, {2}, false, 300},
        {3, {0, 1}, {0, 1, 2}, {0}, false, 300},
        {4, {0, 1, 2}, {0, 1, 2}, {1}, false, 300},
        {10, {0, 1, 2}, {0, 1, 2}, {1}, false, 300},
        {11, {0, 1, 2}, {0, 1, 2}, {2}, true, 300},
        {50, {0, 1, 2}, {0, 1, 2}, {2}, true, 300},
        {51, {0, 1, 2}, {0, 1, 2}, {0, 1}, true, 300},
        {100, {0, 1, 2}, {0, 1, 2}, {0, 1}, true, 300},
        {101, {0, 1, 2}, {0, 1, 2}, {0, 1}, true, 500},
        {150, {0, 1, 2}, {0, 1, 2}, {0, 1}, true, 500},
        {1000, {0, 1, 2}, {0, 1, 2}, {0, 1}, true, 500},
    };
    for (const Row& row : rows) {
        std::set<int> sets, templates, boss_sizes;
        // Thirty seeds are enough to see every choice. If three sets are equally likely, one of
        // them is missing after 30 draws about 1.6 times in 100,000, and as the seeds are fixed
        // the outcome does not change from run to run.
        for (std::uint64_t seed = 1; seed <= 30; ++seed) {
            SpawnFixture f({.level = row.level}, seed);
            const auto enemies = f.named("Enemy");
            ASSERT_EQ(enemies.size(), 5u) << row.level;
            EXPECT_EQ(Game_Controller::TotalEnemies, 5) << row.level;
            // The first enemy gives the set and template that all the others, the player's start
            // and the spawner's own fields are compared with.
            const int set = f.set_of(*enemies[0]), tmpl = f.index_of(*enemies[0]);
            for (GameObject* e : enemies) {  // one set, one template for the whole mission
                EXPECT_EQ(f.set_of(*e), set) << row.level;
                EXPECT_EQ(f.index_of(*e), tmpl) << row.level;
            }
            EXPECT_EQ(f.player->transform.position(), start_pos(set)) << row.level;
            // Compares directions and not angles, so a full turn makes no difference. Forward is
            // -z: set 1 starts turned by 90 degrees about y, which takes (0, 0, -1) to (-1, 0, 0).
            EXPECT_LT(
                glm::distance(f.player->transform.forward(),
                              glm::angleAxis(glm::radians(90.0f * float(set)), glm::vec3(0, 1, 0)) *
                                  glm::vec3(0, 0, -1)),
                1e-4f)
                << row.level;  // facing the way its start point faces
            // Where no set is remembered, playerP must still be the fixture's 1, even when the
            // enemies stand in set 0 or 2.
            EXPECT_EQ(f.sp->playerP, row.remembers_set ? set : 1) << row.level;
            EXPECT_EQ(f.sp->enemyChange, tmpl) << row.level;
            // The fixture starts the clock at 300, so the rows up to level 100 show it left alone
            // and those from 101 on show it raised to 500.
            EXPECT_FLOAT_EQ(Game_Controller::timeCount, row.time_count) << row.level;
            sets.insert(set);
            templates.insert(tmpl);
            boss_sizes.insert(f.sp->RobotBossSize);
        }
        EXPECT_EQ(sets, row.sets) << row.level;
        EXPECT_EQ(templates, row.templates) << row.level;
        EXPECT_EQ(boss_sizes, row.boss_sizes) << row.level;
    }
}

TEST(EnemySpawning, LevelsOutsideTheTableSpawnNothingAndLeaveThePlayer) {
    // 0 and -3 lie below the table and 1001 is one past its end. The count is 0, the player and
    // the clock stay as they were, and the line with the asked number is logged even so.
    for (int level : {0, -3, 1001}) {
        SpawnFixture f({.level = level});
        EXPECT_TRUE(f.named("Enemy").empty()) << level;
        EXPECT_EQ(Game_Controller::TotalEnemies, 0) << level;
        EXPECT_EQ(f.player->transform.position(), kSceneStart) << level;
        EXPECT_FLOAT_EQ(Game_Controller::timeCount, 300) << level;
        EXPECT_TRUE(f.log.contains("levelEnemies 5")) << level;
    }
}

TEST(EnemySpawning, AsManyEnemiesAsRoutesPutsOneOnEveryRouteEachPatrollingItsOwn) {
    SpawnFixture f({.level = 1, .enemies = 14});
    const auto enemies = f.named("Enemy");
    ASSERT_EQ(enemies.size(), 14u);
    EXPECT_EQ(Game_Controller::TotalEnemies, 14);
    // Fourteen enemies filling a set of fourteen different routes means that no route was used
    // twice.
    std::set<GameObject*> routes;
    for (GameObject* e : enemies) {
        GameObject* route = e->get<kit::EnemyAI>()->patrol_route();
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(e->transform.position(), route->transform.position());
        // Enemies come out unturned; the route gives them a position and no rotation.
        EXPECT_EQ(e->transform.rotation(), glm::quat(1, 0, 0, 0));
        routes.insert(route);
    }
    EXPECT_EQ(routes,
              std::set<GameObject*>(f.sp->enemiesWaypoints.begin(), f.sp->enemiesWaypoints.end()));
    EXPECT_TRUE(f.log.contains("levelEnemies 14"));
}

TEST(EnemySpawning, NoEnemiesForALevelOfNone) {
    // Unlike a level outside the table, a level with no enemies still runs its spawning: the
    // player is moved to the start of set 0.
    SpawnFixture f({.level = 2, .enemies = 0});
    EXPECT_TRUE(f.named("Enemy").empty());
    EXPECT_EQ(Game_Controller::TotalEnemies, 0);
    EXPECT_EQ(f.sp->randomNumbers.size(), 14u);  // the permutation is drawn all the same
    EXPECT_EQ(f.player->transform.position(), start_pos(0));
}

TEST(EnemySpawning, MoreEnemiesThanRoutesFillsEveryRouteOnceAndSaysSo) {
    // Nine are asked for and there are six routes. No route is used twice, so the number is cut to
    // six, and TotalEnemies must count those really made, or the mission would wait for three that
    // do not exist.
    SpawnFixture f({.level = 1, .enemies = 9, .routes = 6});
    EXPECT_EQ(f.named("Enemy").size(), 6u);
    EXPECT_EQ(Game_Controller::TotalEnemies, 6);
    EXPECT_TRUE(f.log.contains("9 enemies asked for but only 6 routes"));
}

TEST(EnemySpawning, DecimalRandomGenerateDrawsAPermutation) {
    // Level 1001 keeps the start-up from spawning, so the lists seen here come from the calls
    // below.
    SpawnFixture f({.level = 1001});
    std::set<std::vector<int>> orders;
    for (int n : {0, 1, 2, 9, 14}) {
        std::vector<int> expected(static_cast<std::size_t>(n));
        std::iota(expected.begin(), expected.end(), 0);
        // Repeated calls show that each one replaces the list. If it were added to, the second
        // call with n = 2 would leave four numbers.
        for (int k = 0; k < 6; ++k) {
            f.sp->DecimalRandomGenerate(n);
            std::vector<int> got = f.sp->randomNumbers;
            // The order is kept before sorting destroys it, and just for n = 9, where 362,880
            // orders make repeats unlikely; sizes 0 and 1 have a single order each.
            if (n == 9) orders.insert(got);
            // Sorted, the list must be exactly 0 to n - 1, which rules out gaps, repeats and
            // numbers past the last route. For n = 0 it is empty.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << n;
        }
    }
    EXPECT_GT(orders.size(), 3u);  // random order, not the same one each time
}

TEST(EnemySpawning, ASetNumberOutsideZeroToThreeSpawnsNothing) {
    SpawnFixture f({.level = 1001});
    // The first argument is the number of enemies and the second the set. 4 and -1 are the nearest
    // numbers outside 0 to 3.
    f.sp->SpawningEnemy(3, 4);
    f.sp->SpawningEnemy(3, -1);
    EXPECT_TRUE(f.named("Enemy").empty());
    // The calls turned away leave the spawner in working order: a valid set afterwards spawns its
    // two enemies.
    f.sp->SpawningEnemy(2, 3);
    ASSERT_EQ(f.named("Enemy").size(), 2u);
    EXPECT_EQ(f.set_of(*f.named("Enemy")[0]), 3);
}

TEST(EnemySpawning, SpawningEnemyInitFillsRoutesOfSetZeroInOrder) {
    SpawnFixture f({.level = 1001});
    // The range is half open: 2 to 5 takes routes 2, 3 and 4, at x = 8, 12 and 16, and leaves
    // route 5 empty.
    f.sp->SpawningEnemyInit(2, 5);
    const auto enemies = f.named("Enemy");
    ASSERT_EQ(enemies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(enemies[std::size_t(i)]->transform.position(), route_pos(0, 2 + i));
        EXPECT_EQ(enemies[std::size_t(i)]->get<kit::EnemyAI>()->patrol_route(),
                  f.sp->enemiesWaypoints[std::size_t(2 + i)]);
    }
}

TEST(EnemySpawning, LevelThreeBossShowsTheWarningAndComesAfterFivePointTwoSeconds) {
    // On level 3 the enemies may stand in set 0 or 1 depending on the seed, while the boss comes
    // to point 0 of set 0 each time.
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SpawnFixture f({.level = 3}, seed);
        const int total = Game_Controller::TotalEnemies;
        f.sp->SpawningEnemyBoss();
        EXPECT_TRUE(f.sp->bossAlert->active_self());
        ASSERT_EQ(f.named("Arrival").size(), 1u);
        EXPECT_EQ(f.named("Arrival")[0]->transform.position(), boss_pos(0, 0));
        // 5.1 s and then 5.3 s in all close in on the delay of 5.2 s from both sides, with room
        // for the length of a frame.
        f.t.step_seconds(5.1);
        EXPECT_TRUE(f.named("Chief").empty());  // no boss yet
        f.t.step_seconds(0.2);
        const auto bosses = f.named("Chief0");
        ASSERT_EQ(bosses.size(), 1u);
        EXPECT_EQ(bosses[0]->transform.position(), boss_pos(0, 0));
        EXPECT_EQ(bosses[0]->get<kit::EnemyAI>()->patrol_route(), nullptr);
        EXPECT_EQ(Game_Controller::TotalEnemies, total);  // counted by the controller, not here
    }
}

// The arrival marker and the boss use the same point number but not the same set. With playerP 2
// and point 1, the marker appears at x = 3 and the boss at x = 203.
TEST(EnemySpawning, LaterBossesComeAfterOnePointEightSecondsAtAPointOfTheRememberedSet) {
    std::set<std::pair<int, int>> seen;  // set, point
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SpawnFixture f({.level = 12}, seed);
        const int p = f.sp->playerP;
        f.sp->SpawningEnemyBoss();
        EXPECT_FALSE(f.sp->bossAlert->active_self());
        const int point = f.sp->RobotBossP;
        EXPECT_GE(point, 0);
        // The highest point depends on the remembered set: set 0 offers points 0 and 1, the others
        // 0 to 2. That makes 2 + 3 + 3 = 8 pairs, all of which must turn up within the 40 seeds.
        EXPECT_LE(point, p == 0 ? 1 : 2);
        ASSERT_EQ(f.named("Arrival").size(), 1u);
        EXPECT_EQ(f.named("Arrival")[0]->transform.position(), boss_pos(0, point));  // set 0's
        // 1.7 s and then 1.9 s in all lie on either side of the 1.8 s delay.
        f.t.step_seconds(1.7);
        EXPECT_TRUE(f.named("Chief2").empty());
        f.t.step_seconds(0.2);
        const auto bosses = f.named("Chief2");
        ASSERT_EQ(bosses.size(), 1u);
        EXPECT_EQ(bosses[0]->transform.position(), boss_pos(p, point));
        seen.insert({p, point});
    }
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{
                        {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
}

TEST(EnemySpawning, LevelSixBossUsesSetZeroWhereverTheEnemiesStood) {
    std::set<int> enemy_sets;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        // Level 6 draws a set for its enemies but does not store it, so the boss goes by the
        // configured playerP, here 0.
        SpawnFixture f({.level = 6, .playerP = 0}, seed);
        enemy_sets.insert(f.set_of(*f.named("Enemy")[0]));
        f.sp->SpawningEnemyBoss();
        f.t.step_seconds(2.0);
        const auto bosses = f.named("Chief1");
        ASSERT_EQ(bosses.size(), 1u);
        EXPECT_EQ(f.set_of(*bosses[0]), 0);
        EXPECT_LE(f.sp->RobotBossP, 1);
    }
    // Without this the test could pass on enemies that had stood in set 0 all along and would
    // prove nothing about the boss ignoring their set.
    EXPECT_GT(enemy_sets.size(), 1u);
}

TEST(EnemySpawning, ABrokenRememberedSetCallsNoBoss) {
    SpawnFixture f({.level = 6});
    // Changed after the start-up, so the enemies are already in place and only the boss call meets
    // the bad number.
    f.sp->playerP = 7;
    f.sp->SpawningEnemyBoss();
    // Longer than the longest boss delay, 5.2 s, so a boss merely on its way would have arrived.
    f.t.step_seconds(6.0);
    EXPECT_TRUE(f.named("Chief").empty());    // neither the boss
    EXPECT_TRUE(f.named("Arrival").empty());  // nor its arrival
}

TEST(EnemySpawning, TheBossNeverComesOnceTheSceneIsLeft) {
    SpawnFixture f({.level = 9});
    f.sp->SpawningEnemyBoss();
    // The scene is changed while the boss is still on its delay. From here on sp and player belong
    // to the scene left behind and must not be used; the check asks the new scene instead.
    f.t.load("Elsewhere", [](engine::Scene&) {});
    f.t.step_seconds(3.0);
    EXPECT_EQ(f.t.scene().find("Chief1"), nullptr);
}

TEST(EnemySpawning, GoCuePlaysOneSecondAfterStartWhateverTheSettings) {
    SpawnFixture f({.level = 1, .music = 0});
    set(f.t.world.prefs(), game::keys::sound, 0);
    // Both settings are off by now, the sound one since the line above, and the cue plays even so.
    // 0.9 s and 1.1 s lie on either side of its one second.
    f.t.step_seconds(0.9);
    EXPECT_EQ(f.t.sounds().count("beep"), 0);
    f.t.step_seconds(0.2);
    EXPECT_EQ(f.t.sounds().count("beep"), 1);
    EXPECT_FALSE(f.sp->music->is_playing());
}

TEST(EnemySpawning, MusicStartsOnlyWhenTheMusicSettingIsOn) {
    SpawnFixture on({.level = 1, .music = 1});
    EXPECT_TRUE(on.sp->music->is_playing());
    // The value 2 shows that the setting must be exactly 1; it does not count as on merely by not
    // being 0.
    SpawnFixture two({.level = 1, .music = 2});
    EXPECT_FALSE(two.sp->music->is_playing());
}

TEST(EnemySpawning, TheControllersBossCallReachesTheSpawner) {
    // A boss level without regular enemies: the boss is called on the first frame.
    SpawnFixture f({.level = 3, .enemies = 0, .controller = true});
    ASSERT_NE(f.gc, nullptr);
    // With no regular enemies the one counted is the boss, added by the controller before the boss
    // has appeared.
    EXPECT_EQ(Game_Controller::TotalEnemies, 1);
    f.t.step();
    EXPECT_TRUE(f.gc->isBossSpawn);
    EXPECT_EQ(f.named("Arrival").size(), 1u);
    // Level 3 has the long delay of 5.2 s, so the boss is there after 5.3 s.
    f.t.step_seconds(5.3);
    EXPECT_EQ(f.named("Chief0").size(), 1u);
}

// --- skins and the behaviour add-on, on templates made as a location makes them

game::EnemyTemplate soldier(std::vector<engine::TextureId> skins) {
    // A template with slow motion ruled out and the given skins; everything else stays at the
    // template's defaults. An empty list means that the model keeps its own look.
    game::EnemyTemplate t;
    t.look.slow_motion_chance = 0;
    t.skins = std::move(skins);
    return t;
}

TEST(EnemyLook, EnemiesOfOneTemplateDrawTheirOwnSkinsAndKeepThem) {
    testing_support::TestWorld t;
    engine::LogCapture log;
    std::vector<GameObject*> enemies;
    std::vector<engine::TextureId> skins;
    t.load("Skins", [&](engine::Scene& s) {
        for (int i = 0; i < 3; ++i)
            skins.push_back(kit::make_camouflage(t.world.textures(), "skin" + std::to_string(i),
                                                 engine::rgb(90, 100, 60), engine::rgb(40, 50, 30),
                                                 std::uint32_t(i)));
        // One prefab serves all twelve enemies, so a difference between them must come from a draw
        // made by each enemy and not from the template.
        const engine::Prefab prefab = game::make_enemy_prefab(soldier(skins));
        for (int i = 0; i < 12; ++i)
            enemies.push_back(&s.instantiate(prefab, {2.0f * i, 0, 0}));
    });
    // One frame for the skins to be drawn and put on before the textures are read.
    t.step();
    std::set<engine::TextureId> shown;
    std::vector<engine::TextureId> first;
    for (GameObject* e : enemies) {
        const auto* r = e->find_child("Body")->get<engine::MeshRenderer>();
        EXPECT_NE(std::find(skins.begin(), skins.end(), r->texture), skins.end());
        shown.insert(r->texture);
        first.push_back(r->texture);
    }
    EXPECT_GT(shown.size(), 1u);
    // One line per enemy, so each has drawn just once.
    EXPECT_EQ(log.count("Texture "), 12);
    // A skin drawn again in some later frame would show up as a change from the first list.
    t.step_seconds(2.0);
    for (std::size_t i = 0; i < enemies.size(); ++i)
        EXPECT_EQ(enemies[i]->find_child("Body")->get<engine::MeshRenderer>()->texture, first[i]);
}

TEST(EnemyLook, OneSkinIsAlwaysThatSkinAndNoSkinsKeepTheLook) {
    testing_support::TestWorld t;
    engine::LogCapture log;
    GameObject *one = nullptr, *none = nullptr;
    engine::TextureId skin = engine::kNoTexture;
    t.load("Skins", [&](engine::Scene& s) {
        skin = kit::make_camouflage(t.world.textures(), "only", engine::rgb(200, 0, 0),
                                    engine::rgb(0, 0, 200), 7);
        one = &s.instantiate(game::make_enemy_prefab(soldier({skin})), {0, 0, 0});
        none = &s.instantiate(game::make_enemy_prefab(soldier({})), {3, 0, 0});
        none->find_child("Body")->add<game::NPCTexture>();  // an authoring slip: an empty list
    });
    t.step();
    EXPECT_EQ(one->find_child("Body")->get<engine::MeshRenderer>()->texture, skin);
    // With a single skin the draw can give only index 0.
    EXPECT_TRUE(log.contains("Texture 0"));
    // An empty list must leave the renderer as it was and be reported, with no attempt to draw an
    // index from nothing.
    EXPECT_EQ(none->find_child("Body")->get<engine::MeshRenderer>()->texture, engine::kNoTexture);
    EXPECT_TRUE(log.contains("no skins to draw from"));
}

TEST(EnemyBehaviourTest, BindsOnEnableResetsSittingAndRunsForTheShootingPointOnGunfire) {
    testing_support::TestWorld t;
    GameObject* enemy = nullptr;
    GameObject* point = nullptr;
    bool fired = false;
    // Raised on purpose before the load. The flag is static, so finding it down afterwards shows
    // that enabling the enemy resets it.
    game::EnemyBehaviour::isSitting = true;
    t.load("Behaviour", [&](engine::Scene& s) {
        point = &s.create("FPS Player");  // the default run-to point
        point->transform.set_local_position({0, 0, 30});
        enemy = &s.instantiate(game::make_enemy_prefab(soldier({})), {0, 0, 0});
    });
    auto* b = enemy->get<game::EnemyBehaviour>();
    // The test supplies its own answer to whether a weapon was fired, so a shot is made by setting
    // a local variable and needs no player with a gun.
    b->weaponFired = [&] { return fired; };
    EXPECT_FALSE(game::EnemyBehaviour::isSitting);
    EXPECT_EQ(b->ai, enemy->get<kit::EnemyAI>());
    EXPECT_EQ(b->anim, enemy->get<kit::Animator>());
    EXPECT_EQ(b->agent, enemy->get<kit::NavAgent>());
    EXPECT_EQ(b->shooting_Point, point);

    // A quiet second first; the gunfire is then noticed within a single frame.
    t.step_seconds(1.0);
    fired = true;
    t.step();
    EXPECT_FLOAT_EQ(b->agent->speed, 6.0f);
    EXPECT_EQ(b->anim->get_int("AnimState"), kit::kAnimRun);
    EXPECT_FALSE(b->anim->get_bool("Attack"));
    EXPECT_EQ(b->agent->destination(), point->transform.position());
    t.step_seconds(1.0);
    // The point is 30 away along z and the speed is 6, so a second of running could cover up to 6.
    // Asking for 2 leaves time to turn and gather speed.
    EXPECT_GT(enemy->transform.position().z, 2.0f);  // running for it

    // sitting() acts only while the static flag is up, so the flag is raised by hand before the
    // call.
    game::EnemyBehaviour::isSitting = true;
    b->sitting();
    EXPECT_EQ(b->anim->get_int("AnimState"), kit::kAnimStand);
    // Lowered again, because the flag would otherwise stay up for the tests that follow in the
    // same process.
    game::EnemyBehaviour::isSitting = false;
}

TEST(EnemyBehaviourTest, SittingDoesNothingWhileTheFlagIsDown) {
    testing_support::TestWorld t;
    GameObject* enemy = nullptr;
    t.load("Behaviour", [&](engine::Scene& s) {
        enemy = &s.instantiate(game::make_enemy_prefab(soldier({})), {});
    });
    auto* b = enemy->get<game::EnemyBehaviour>();
    // A state that sitting() would change if it acted, so finding both values untouched shows that
    // it did nothing.
    b->anim->set_int("AnimState", kit::kAnimWalk);
    b->anim->set_bool("Attack", true);
    b->sitting();
    EXPECT_EQ(b->anim->get_int("AnimState"), kit::kAnimWalk);
    EXPECT_TRUE(b->anim->get_bool("Attack"));
}

// --- the threat by level

TEST(EnemyThreatTest, TheTableRisesAndTheCurveRunsThroughItsRows) {
    const auto table = game::enemy_threat_table();
    ASSERT_GE(table.size(), 3u);
    EXPECT_EQ(table.front().level, 1);
    // Each row must be strictly harder than the one before: a higher level, a shorter reaction and
    // a better aim. The checks between the rows below rely on this strict order.
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_GT(table[i].level, table[i - 1].level);
        EXPECT_LT(table[i].reaction_seconds, table[i - 1].reaction_seconds) << table[i].level;
        EXPECT_GT(table[i].accuracy, table[i - 1].accuracy) << table[i].level;
    }
    // Asked for a level that has a row, the curve must give that row's own numbers.
    for (const game::EnemyThreat& row : table) {
        const game::EnemyThreat at = game::enemy_threat(row.level);
        EXPECT_FLOAT_EQ(at.reaction_seconds, row.reaction_seconds) << row.level;
        EXPECT_FLOAT_EQ(at.accuracy, row.accuracy) << row.level;
    }
    // Between two rows it lies between them; before the first and after the last it stays put.
    for (std::size_t i = 1; i < table.size(); ++i) {
        const int mid = (table[i - 1].level + table[i].level) / 2;
        // Neighbouring levels have no whole level between them: for 10 and 11 the middle, 21 / 2,
        // comes out as 10, which is the lower row itself and would fail the strict comparisons.
        if (mid == table[i - 1].level) continue;
        const game::EnemyThreat m = game::enemy_threat(mid);
        EXPECT_LT(m.reaction_seconds, table[i - 1].reaction_seconds) << mid;
        EXPECT_GT(m.reaction_seconds, table[i].reaction_seconds) << mid;
        EXPECT_GT(m.accuracy, table[i - 1].accuracy) << mid;
        EXPECT_LT(m.accuracy, table[i].accuracy) << mid;
    }
    EXPECT_FLOAT_EQ(game::enemy_threat(0).accuracy, table.front().accuracy);
    EXPECT_FLOAT_EQ(game::enemy_threat(5000).accuracy, table.back().accuracy);
    // Level 1 forgives; level 100 does not.
    EXPECT_GE(game::enemy_threat(1).reaction_seconds, 1.0f);
    EXPECT_LE(game::enemy_threat(100).reaction_seconds, 0.5f);
    // Accuracy is a factor on the template's own aim, so it is the ratio between the two levels
    // that says how much better the enemies shoot.
    EXPECT_GE(game::enemy_threat(100).accuracy / game::enemy_threat(1).accuracy, 1.5f);
}

TEST(EnemyThreatTest, EnemiesOfALevelGetItsReactionAndAim) {
    for (int level : {1, 100}) {
        testing_support::TestWorld t;
        set(t.world.prefs(), game::keys::SelectLevel, level);
        GameObject* enemy = nullptr;
        game::EnemyTemplate look = soldier({});
        look.look.accuracy = 0.5f;
        t.load("Threat", [&](engine::Scene& s) {
            enemy = &s.instantiate(game::make_enemy_prefab(look), {});
        });
        // Read straight after the load with no step between, so the threat has to be in place once
        // the enemy has been made.
        const auto* ai = enemy->get<kit::EnemyAI>();
        const game::EnemyThreat want = game::enemy_threat(level);
        EXPECT_FLOAT_EQ(ai->reaction_seconds, want.reaction_seconds) << level;
        // The level's factor multiplies the template's 0.5 and the result is capped at 0.95. A
        // factor of 1.2 gives 0.6, and from 1.9 on the cap holds, so no enemy hits every time by
        // its level alone.
        EXPECT_FLOAT_EQ(ai->accuracy, std::min(0.95f, 0.5f * want.accuracy)) << level;
    }
}

// A location of the game at `level`, its objective dismissed, with the player standing still in
// the open 20 m from an enemy that faces him, his guns empty. Returns the seconds of game time
// until he is defeated (hit points 5 or less), or -1 when he still stands after `limit`.
double seconds_to_fall(const std::string& scene, int level, double limit) {
    testing_support::GameTestWorld t;
    t.launch.asset_dir = ZB_ASSET_DIR;
    // These statics and the level pref are the mission's input, and the scene is built from them,
    // so they must be set before the load.
    game::Level_Selection::loadedLevelName = scene;
    game::LevelObjective::levelEnemies = 2;
    // More than the 60 s that the callers allow, so the mission clock does not run out before the
    // measurement ends.
    Game_Controller::timeCount = 300;
    set(t.world.prefs(), game::keys::SelectLevel, level);
    t.load(scene, [scene](engine::Scene& s) { content::build_location_scene(s, scene); });
    // The objective panel does not have to be up in the first frame, so up to 600 frames are given
    // for its button to appear. If it never does, the tap below records the failure.
    for (int i = 0; i < 600 && !t.scene().find(game::names::Start); ++i)
        t.step();
    EXPECT_TRUE(t.tap(game::names::Start)) << scene;
    t.step_seconds(0.6);  // past the enemies' own start-up wait

    GameObject* player = t.scene().find("FPS Player");
    auto enemies = t.scene().find_all_with_tag("Enemy");
    if (!player || enemies.empty()) {
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // -1 is returned; the caller's check for more than 0 fails on it as well.
        ADD_FAILURE() << scene << ": no player or no enemy";
        return -1;
    }
    GameObject* enemy = enemies.front();
    const kit::CollisionWorld* level_boxes = kit::LevelCollision::find(t.scene());
    const kit::NavMesh& mesh = kit::NavMeshSurface::find(t.scene())->mesh();
    const glm::vec3 at = enemy->transform.position();
    glm::vec3 spot{0.0f};
    bool found = false;
    // Tries 32 directions around the enemy, 11.25 degrees apart, and stops at the first that
    // offers both ground to stand on and a clear view.
    for (int k = 0; k < 32 && !found; ++k) {
        const float a = 6.2831853f * float(k) / 32.0f;
        const glm::vec3 want = at + 20.0f * glm::vec3(std::sin(a), 0, std::cos(a));
        glm::vec3 on;
        // The small search box, 0.3 to each side, keeps the spot close to the 20 m asked for. The
        // sight line goes from 1.6 above the enemy's position to 1.5 above the ground found. It is
        // tested second because "on" has no value until nearest() has succeeded.
        found = mesh.nearest(want, on, nullptr, {0.3f, 1.0f, 0.3f}) &&
                level_boxes->line_of_sight(at + glm::vec3(0, 1.6f, 0), on + glm::vec3(0, 1.5f, 0));
        if (found) spot = on;
    }
    if (!found) {
        ADD_FAILURE() << scene << ": no open ground 20 m from the enemy";
        return -1;
    }
    const glm::vec3 d = at - spot;
    // d runs from the player to the enemy. The yaw is 0 when the enemy lies along -z and 90 when
    // it lies along +x, so the player looks straight at it.
    player->get<kit::FpsController>()->teleport(spot, glm::degrees(std::atan2(d.x, -d.z)));
    // Forward is -z here too, so turning by atan2(d.x, d.z) points it along -d. With d = (20, 0,
    // 0) the angle is 90 degrees and the enemy looks towards -x, where the player stands.
    enemy->transform.set_rotation(
        glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)));  // it faces the player
    // Both counts are emptied, as a reserve would let the player reload.
    for (kit::PlayerWeapon& w : player->get<kit::WeaponList>()->weapons)
        w.magazine = w.reserve = 0;

    const auto* health = player->get<kit::PlayerHealth>();
    // Measured on the game clock and not in frames, so time during which the clock stands still
    // does not count towards the result.
    const double from = t.world.time().time();
    // A frozen clock (a panel left up) must not hang the test: at most twice the limit in frames.
    for (int frame = 0; frame < int(limit * 120.0) && t.world.time().time() - from < limit;
         ++frame) {
        // The offers of more health or more time are turned down as soon as they are up, so that
        // neither holds up the run or prolongs it.
        if (t.scene().find(game::names::HealthRewardedPanel)) t.tap(game::names::NoThanksHealth);
        if (t.scene().find(game::names::TimeRewardedPanel)) t.tap(game::names::NoThanksTime);
        t.step();
        if (health->hit_points <= 5.0f) return t.world.time().time() - from;
    }
    // Reached only when the player is still standing. The time scale in the output tells a clock
    // that stood still from enemies that did too little harm.
    std::printf("%s level %d: %.1f s of game time, %.0f hit points left, time scale %.1f\n",
                scene.c_str(), level, t.world.time().time() - from, health->hit_points,
                t.world.time().time_scale);
    return -1;
}

TEST(EnemyThreatTest, OnLevelOneAPlayerStandingInTheOpenFallsWithinAMinute) {
    for (const char* scene : game::kLocations) {
        // Each location is played twice from the start, in a world of its own, with only the level
        // different.
        const double level_1 = seconds_to_fall(scene, 1, 60.0);
        EXPECT_GT(level_1, 0.0) << scene << ": still standing after 60 s";
        const double level_100 = seconds_to_fall(scene, 100, 60.0);
        // Needed beside the comparison below: a player still standing on level 100 gives -1, which
        // is less than any real time and would pass as the quicker fall.
        EXPECT_GT(level_100, 0.0) << scene;
        EXPECT_LT(level_100, level_1) << scene << ": level 100 forgives more than level 1";
        std::printf("%s: falls after %.1f s on level 1, %.1f s on level 100\n", scene, level_1,
                    level_100);
    }
}

}  // namespace
