// The enemy-death hook as the kit runs it: real enemies of the kit shot dead in a scene with the
// mission controller count their kills and ask for the kill points their level gives.
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "engine/world.h"
#include "game/mission/game_controller.h"
#include "game/mission/kit_hooks/enemy_hooks.h"
#include "game/state/keys.h"
#include "kit/ai/enemy_prefab.h"
#include "kit/enemy_damage.h"
#include "kit/player_health.h"
#include "support/game_test_world.h"

namespace {

using engine::GameObject;
using game::Game_Controller;

kit::DamageInfo lethal() {
    kit::DamageInfo d;
    d.amount = 1000;
    d.from_player = true;
    return d;
}

class HookFixture {
public:
    // `enemies` regular enemies spawned; a boss level's boss is one more enemy of the kit.
    HookFixture(int level, int enemies, bool controller = true) {
        set(t.world.prefs(), game::keys::SelectLevel, level);
        t.load("Mission", [=, this](engine::Scene& s) {
            game::InstallEnemyHooks(s);  // as the mission scene is built
            s.create("FPS Player").add<kit::PlayerHealth>();
            if (controller) {
                gc = &s.create("GameController").add<Game_Controller>();
                popup = &s.create("KillPoints");
                popup->set_active(false);
                gc->killPoints = popup;
                gc->killPointText = &s.create("KillPointText").add<engine::Text>();
            }
            kit::EnemyDescription d;
            d.slow_motion_chance = 0;
            prefab = kit::enemy_prefab(d);
            for (int i = 0; i < enemies; ++i)
                this->enemies.push_back(&s.instantiate(prefab, {3.0f * i, 0, 20}));
            Game_Controller::TotalEnemies = enemies;  // as spawning counts them
        });
    }

    // Kills enemy `i` and tells which popup it asked for: "" none, else the last figure shown.
    std::string kill(GameObject& e) {
        if (popup) popup->set_active(false);
        e.get<kit::EnemyDamage>()->ApplyDamage(lethal());
        const bool asked = popup && popup->active_self();
        t.step_seconds(2.5);  // long enough for either popup to count to its end
        return asked ? gc->killPointText->text : "";
    }

    testing_support::GameTestWorld t;
    Game_Controller* gc = nullptr;
    GameObject* popup = nullptr;
    engine::Prefab prefab;
    std::vector<GameObject*> enemies;
};

TEST(EnemyDeathHook, LevelFourEveryKillEarnsRegularPoints) {
    HookFixture f(4, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.kill(*f.enemies[std::size_t(i)]), "+25") << "kill " << i + 1;
        EXPECT_EQ(Game_Controller::EnemyDie, i + 1);
    }
    EXPECT_TRUE(f.gc->missionComplete);
}

TEST(EnemyDeathHook, LevelSixOnlyTheLastRegularKillAndTheBossEarnPoints) {
    HookFixture f(6, 5);
    ASSERT_EQ(Game_Controller::TotalEnemies, 6);  // the controller counted the boss
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.kill(*f.enemies[std::size_t(i)]), "") << "kill " << i + 1;
    EXPECT_EQ(f.kill(*f.enemies[4]), "+25");
    EXPECT_EQ(Game_Controller::EnemyDie, 5);
    EXPECT_TRUE(f.gc->isBossSpawn);
    // The boss arrives while the mission runs and finds the controller the same way.
    GameObject& boss = f.t.scene().instantiate(f.prefab, {0, 0, 40});
    EXPECT_EQ(game::MissionControllerOf(*boss.get<kit::EnemyDamage>()), f.gc);
    EXPECT_EQ(f.kill(boss), "+100");
    EXPECT_EQ(Game_Controller::EnemyDie, 6);
    EXPECT_TRUE(f.gc->missionComplete);
}

TEST(EnemyDeathHook, ADeadEnemyHitAgainCountsNothingMore) {
    HookFixture f(4, 2);
    EXPECT_EQ(f.kill(*f.enemies[0]), "+25");
    EXPECT_EQ(f.kill(*f.enemies[0]), "");
    EXPECT_EQ(Game_Controller::EnemyDie, 1);
}

TEST(EnemyDeathHook, AHitThatDoesNotKillCountsNothing) {
    HookFixture f(4, 1);
    kit::DamageInfo graze;
    graze.amount = 10;
    f.enemies[0]->get<kit::EnemyDamage>()->ApplyDamage(graze);
    EXPECT_EQ(Game_Controller::EnemyDie, 0);
    EXPECT_FALSE(f.popup->active_self());
}

TEST(EnemyDeathHook, OutsideAMissionADeathCountsForNothing) {
    Game_Controller::EnemyDie = 0;
    HookFixture f(4, 1, false);
    EXPECT_EQ(game::MissionControllerOf(*f.enemies[0]->get<kit::EnemyDamage>()), nullptr);
    f.kill(*f.enemies[0]);
    EXPECT_EQ(Game_Controller::EnemyDie, 0);
    EXPECT_EQ(f.enemies[0]->tag, "Dead");  // the kit's own death steps still run
}

}  // namespace
