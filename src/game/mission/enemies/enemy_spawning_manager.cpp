/*
 * Populates a mission: awake() turns the stored level into a spawn set, enemy template and boss
 * size, then creates the enemies and places the player. Each enemy really created raises
 * Game_Controller::TotalEnemies, which the controller compares with the kills to end the mission.
 * The boss comes later, through a callback awake() installs in the controller: SpawningEnemyBoss()
 * picks the point and shows the effect, and EnemyBossAppear() creates the boss after a delay. The
 * choices made in awake() stay in members, because the boss steps read them again.
 */
#include "game/mission/enemies/enemy_spawning_manager.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "kit/ai/enemy_ai.h"

namespace game {

namespace {

// Yields null for an index outside the list as well as for an empty entry, so callers need a
// single null check for both.
template <typename T>
T* at(const std::vector<T*>& list, int i) {
    return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)] : nullptr;
}

}  // namespace

int EnemySpawningManager::draw(int lo, int hi) {
    // The generator's upper bound is exclusive, hence the + 1: draw(0, 2) asks for range(0, 3) and
    // yields 0, 1 or 2.
    return world().random().range(lo, hi + 1);
}

int EnemySpawningManager::level() const {
    return get(world().prefs(), keys::SelectLevel);
}

const std::vector<engine::GameObject*>* EnemySpawningManager::routes(int set) const {
    switch (set) {
        case 0:
            return &enemiesWaypoints;
        case 1:
            return &enemiesWaypoints1;
        case 2:
            return &enemiesWaypoints2;
        case 3:
            return &enemiesWaypoints3;
        default:
            return nullptr;
    }
}

const std::vector<engine::GameObject*>* EnemySpawningManager::boss_points(int set) const {
    switch (set) {
        case 0:
            return &enemiesBossWaypoints;
        case 1:
            return &enemiesBossWaypoints1;
        case 2:
            return &enemiesBossWaypoints2;
        case 3:
            return &enemiesBossWaypoints3;
        default:
            return nullptr;
    }
}

void EnemySpawningManager::awake() {
    // The controller's boss call reaches us (the kills reach it through the scene's enemy hooks).
    // A scene that wired the call itself (a test's stand-in) keeps its own.
    if (auto found = scene().find_components<Game_Controller>();
        !found.empty() && !found.front()->spawnBoss) {
        controller_ = found.front();
        controller_->spawnBoss = [this] { SpawningEnemyBoss(); };
    }

    // Zeroed before SpawningEnemy() counts into it. Game_Controller::start() adds the boss to this
    // sum later, so the count has to be complete by the end of awake().
    Game_Controller::TotalEnemies = 0;
    if (get(world().prefs(), keys::music) == 1 && music) music->play();

    const int L = level();
    int s = -1;  // no row: nobody is spawned and the player stays put
    if (L == 1 || L == 2) {
        s = 0;
        enemyChange = draw(0, 1);
    } else if (L == 3) {
        s = draw(0, 1);
        RobotBossSize = 0;
        enemyChange = draw(0, 2);
    } else if (L >= 4 && L <= 10) {
        s = draw(0, 2);
        RobotBossSize = 1;
        enemyChange = draw(0, 2);
    } else if (L >= 11 && L <= 50) {
        // The set is kept in playerP because the boss has to appear later in the same set as the
        // enemies.
        playerP = draw(0, 2);
        s = playerP;
        RobotBossSize = 2;
        enemyChange = draw(0, 2);
    } else if (L >= 51 && L <= 1000) {
        // Must happen in awake(): Game_Controller::start() copies timeCount into gameTime, and the
        // time bonus is worked out from that copy.
        if (L >= 101) Game_Controller::timeCount = 500;
        playerP = draw(0, 2);
        s = playerP;
        RobotBossSize = draw(0, 1);
        enemyChange = draw(0, 2);
    }
    if (s >= 0) {
        SpawningEnemy(LevelObjective::levelEnemies, s);
        if (engine::GameObject* start = at(playerPosition, s); start && player) {
            // The start point's heading too: the player faces into the level from every set.
            player->transform.set_position(start->transform.position());
            player->transform.set_rotation(start->transform.rotation());
        } else
            engine::log::warning("Enemies: [spawn set {}] no player start point, player stays put",
                                 s);
    }
    engine::log::info("levelEnemies {}", LevelObjective::levelEnemies);
    audioSound = game_object().get<engine::AudioSource>();
}

void EnemySpawningManager::on_enable() {
    invoke(1.0, [this] { Go_Go_Go(); });
}

void EnemySpawningManager::on_destroy() {
    // The installed callback captures this spawner, so it is removed before the spawner goes.
    // controller_ is set only if awake() installed the callback, so one wired by somebody else
    // stays.
    if (controller_) controller_->spawnBoss = nullptr;
    controller_ = nullptr;
}

// Fills randomNumbers with a permutation of 0..genPos-1 by drawing again on a repeat. With genPos
// 4 and 2, 0 already placed, a drawn 2 is rejected and a 3 is kept. The loop can end because fewer
// than genPos values are taken when a slot is filled. Zero or less leaves the list empty.
void EnemySpawningManager::DecimalRandomGenerate(int genPos) {
    randomNumbers.assign(std::size_t(std::max(genPos, 0)), 0);
    for (int i = 0; i < genPos; ++i) {
        bool repeated = true;
        while (repeated) {
            randomNumbers[std::size_t(i)] = draw(0, genPos - 1);
            repeated = false;
            for (int j = 0; j < i; ++j)
                if (randomNumbers[std::size_t(j)] == randomNumbers[std::size_t(i)]) repeated = true;
        }
    }
}

// The result tells the caller whether to count the enemy. Counting one that was not made would
// leave a total the kills cannot reach.
bool EnemySpawningManager::create_enemy(engine::GameObject* route) {
    const engine::Prefab* prefab = enemyChange >= 0 && std::size_t(enemyChange) < enemyPref.size()
                                       ? &enemyPref[std::size_t(enemyChange)]
                                       : nullptr;
    if (!prefab || !*prefab || !route) {
        engine::log::warning("Enemies: [template {}] no such enemy template or route, none made",
                             enemyChange);
        return false;
    }
    engine::GameObject& enemy = scene().instantiate(*prefab, route->transform.position());
    // Set before the enemy's first frame; its AI reads the route after its own start-up wait.
    if (auto* ai = enemy.get_in_children<kit::EnemyAI>()) ai->set_patrol_route(route);
    return true;
}

void EnemySpawningManager::SpawningEnemy(int levelEnemy, int p) {
    const std::vector<engine::GameObject*>* R = routes(p);
    if (!R) return;
    // All routes are shuffled and the first levelEnemy of them used: five routes shuffled to 3, 0,
    // 4, 1, 2 with three enemies asked for fill routes 3, 0 and 4.
    DecimalRandomGenerate(int(R->size()));
    if (levelEnemy > int(R->size())) {
        // Two enemies never share a route: a short set gets as many as it has routes.
        engine::log::warning(
            "Enemies: [spawn set {}] {} enemies asked for but only {} routes, spawning {}", p,
            levelEnemy, R->size(), R->size());
        levelEnemy = int(R->size());
    }
    for (int i = 0; i < levelEnemy; ++i) {
        engine::log::info("{}", randomNumbers[std::size_t(i)]);
        engine::GameObject* g = (*R)[std::size_t(randomNumbers[std::size_t(i)])];
        if (create_enemy(g)) Game_Controller::TotalEnemies += 1;
    }
}

void EnemySpawningManager::SpawningEnemyInit(int min, int max) {
    for (int i = std::max(min, 0); i < max && std::size_t(i) < enemiesWaypoints.size(); ++i)
        if (create_enemy(enemiesWaypoints[std::size_t(i)])) Game_Controller::TotalEnemies += 1;
}

void EnemySpawningManager::SpawningEnemyBoss() {
    auto arrival = [this](engine::GameObject* point) {
        if (!point) {
            engine::log::warning("Enemies: [boss point {}] missing in set 0, no arrival effect",
                                 RobotBossP);
            return;
        }
        if (bossJump)
            scene().instantiate(bossJump, point->transform.position(), point->transform.rotation());
    };
    // Level 3 does not depend on the drawn set: it uses boss point 0 of set 0, and the longer
    // delay goes with the alert shown here.
    if (level() == 3) {
        RobotBossP = 0;
        if (bossAlert) bossAlert->set_active(true);
        arrival(at(enemiesBossWaypoints, 0));
        invoke(5.2, [this] { EnemyBossAppear(); });
        return;
    }
    const int p = playerP;
    if (p < 0 || p > 3) return;
    // Set 0 draws among two boss points, the other sets among three. The index is kept in
    // RobotBossP, so the effect and the boss use the same position number, each in its own list.
    const int n = p == 0 ? 2 : 3;
    RobotBossP = draw(0, n - 1);
    arrival(at(enemiesBossWaypoints, RobotBossP));
    invoke(1.8, [this] { EnemyBossAppear(); });
}

void EnemySpawningManager::EnemyBossAppear() {
    const bool level3 = level() == 3;
    const std::vector<engine::GameObject*>* points =
        level3 ? &enemiesBossWaypoints : boss_points(playerP);
    if (!points) return;
    const int t = level3 ? 0 : RobotBossSize;
    engine::GameObject* point = at(*points, RobotBossP);
    const engine::Prefab* prefab =
        t >= 0 && std::size_t(t) < enemyBossPref.size() ? &enemyBossPref[std::size_t(t)] : nullptr;
    if (!point || !prefab || !*prefab) {
        engine::log::warning("Enemies: [boss] no template {} or point {}, no boss", t, RobotBossP);
        return;
    }
    // The boss is not added to TotalEnemies here: Game_Controller::start() has already counted it
    // on levels divisible by three.
    scene().instantiate(*prefab, point->transform.position());
}

void EnemySpawningManager::Go_Go_Go() {
    if (audioSound && go_Clip) audioSound->play_one_shot(go_Clip);
}

}  // namespace game
