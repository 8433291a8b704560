// The mission's enemy spawner. At scene start it picks one of the scene's four spawn sets for the
// stored level, creates every regular enemy of the level on distinct random patrol routes of that
// set, moves the player to the set's start point, counts the enemies and starts the music; one
// second later it plays the "go" cue. On a boss level the mission controller calls the boss once
// only the boss is left: the arrival effect shows at a boss point and the boss follows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/scene.h"

namespace game {

class Game_Controller;

class EnemySpawningManager : public engine::Component {
public:
    // --- scene configuration
    std::vector<engine::Prefab> enemyPref;      // regular templates; index enemyChange (0..2)
    std::vector<engine::Prefab> enemyBossPref;  // boss templates; index RobotBossSize (0..2)
    engine::Prefab bossJump;                    // the boss arrival effect
    engine::GameObject* bossAlert = nullptr;    // the warning shown on level 3
    // Patrol routes of spawn sets 0..3: objects whose children are the waypoints, in order.
    std::vector<engine::GameObject*> enemiesWaypoints, enemiesWaypoints1, enemiesWaypoints2,
        enemiesWaypoints3;
    // Boss points of spawn sets 0..3; set 0's list also places the arrival effect.
    std::vector<engine::GameObject*> enemiesBossWaypoints, enemiesBossWaypoints1,
        enemiesBossWaypoints2, enemiesBossWaypoints3;
    std::vector<engine::GameObject*> playerPosition;  // player start point of each spawn set
    engine::GameObject* player = nullptr;
    engine::AudioSource* music = nullptr;
    std::shared_ptr<const engine::AudioClip> go_Clip;

    // --- run-time state
    engine::AudioSource* audioSound = nullptr;  // own source; the "go" cue plays on it
    std::vector<std::int32_t> randomNumbers;    // the last permutation drawn
    std::int32_t playerP = 0;                   // remembered spawn set: levels 11 to 1000 draw it
    std::int32_t RobotBossP = 0;                // chosen boss point
    std::int32_t RobotBossSize = 0;             // boss template
    std::int32_t enemyChange = 0;               // regular template

    void awake() override;      // start-up: before any component's first frame
    void on_enable() override;  // "go" one second later
    void on_destroy() override;

    void SpawningEnemy(int levelEnemy, int playerP);
    void DecimalRandomGenerate(int genPos);
    void SpawningEnemyBoss();
    void Go_Go_Go();
    // One enemy on each route min..max-1 of set 0, in order (placing a scene by hand).
    void SpawningEnemyInit(int min, int max);

private:
    void EnemyBossAppear();
    const std::vector<engine::GameObject*>* routes(int set) const;
    const std::vector<engine::GameObject*>* boss_points(int set) const;
    int draw(int lo, int hi);  // lo..hi inclusive
    bool create_enemy(engine::GameObject* route);
    int level() const;

    Game_Controller* controller_ = nullptr;  // whose boss call this spawner answers
};

}  // namespace game
