// A mission scene built as the game builds it, over a headless world, with the level, the
// loadout and the enemy count chosen by the test. Enemies are stood in for by the count that
// spawning would have made; kills go through the enemy-death hook.
#pragma once

#include <string>

#include "content/mission_scene.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/mission/kit_hooks/enemy_death_hook.h"
#include "game/state/keys.h"
#include "kit/player_health.h"
#include "support/game_test_world.h"

namespace testing_support {

struct MissionSetup {
    std::string scene = "My_Scene_Dust";
    int level = 4;
    int enemies = 3;  // regular enemies spawned
    float time_allowance = 300.0f;
};

class MissionFixture {
public:
    explicit MissionFixture(MissionSetup setup = {}) : setup_(setup) {
        game::Level_Selection::loadedLevelName = setup.scene;
        game::Game_Controller::timeCount = setup.time_allowance;
        set(prefs(), game::keys::SelectLevel, setup.level);
    }

    // Loads the mission scene; `before_start` runs after the scene is built, before mission start.
    void load(std::function<void(engine::Scene&)> before_start = {}) {
        const MissionSetup setup = setup_;
        t.world.register_scene(setup.scene, [this, setup, before_start](engine::Scene& s) {
            gc = &content::build_mission_scene(s, content::mission_look(setup.scene));
            game::Game_Controller::TotalEnemies = setup.enemies;  // as spawning counts them
            gc->spawnBoss = [this] { ++boss_calls; };
            if (before_start) before_start(s);
        });
        t.world.load_scene_now(setup.scene);
    }

    // A kill as the kit's enemy-death hook makes it.
    void kill() { game::OnEnemyKilled(*gc); }
    void kill_all() {
        while (game::Game_Controller::EnemyDie < game::Game_Controller::TotalEnemies)
            kill();
    }

    engine::Prefs& prefs() { return t.world.prefs(); }
    kit::PlayerHealth& player() { return *t.scene().find("FPS Player")->get<kit::PlayerHealth>(); }
    bool shown(const char* name) { return t.scene().find(name) != nullptr; }
    std::string text(const char* name) {
        return t.scene().find_any(name)->get<engine::Text>()->text;
    }
    float time_scale() { return t.world.time().time_scale; }

    GameTestWorld t;
    RecordingAnalytics& analytics = t.analytics;
    game::Game_Controller* gc = nullptr;
    int boss_calls = 0;

private:
    MissionSetup setup_;
};

}  // namespace testing_support
