// Runs one mission from scene start to the outcome panel: objective, HUD, pause, outcome tests,
// the outcome sequences with their bonuses, kill-point popups and the rewarded continues.
// Exactly one per mission scene; everything it keeps is rebuilt when the scene loads again.
//
// Sections of game_controller.cpp: mission start and typing; per-frame update; buttons;
// outcome sequences; kill-point popups; delayed scene changes; rewarded continues.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace kit {
class PlayerHealth;
}

namespace game {

struct MissionScreens;

class Game_Controller : public engine::Component {
public:
    // --- cross-scene state: process-wide, outlives the scene
    static inline float timeCount = 0.0f;         // time allowance of the coming mission, seconds
    static inline std::int32_t TotalEnemies = 0;  // enemies to kill this mission, the boss included
    static inline std::int32_t EnemyDie = 0;      // enemies killed this mission, the boss included
    static inline float healthValue = 0.0f;       // health bar fill, hit points / 100
    static inline bool adRewardHealth = false;    // extra health asked for, not granted yet
    static inline bool adRewardCoins = false;     // double coins asked for, not granted yet
    static inline bool adRewardTime = false;      // extra time asked for, not granted yet

    // At or below these hit points the mission is lost; nothing rescues it from there.
    static constexpr float kGameOverHitPoints = 5.0f;

    // --- per mission, in the order the mission reads them
    bool pause = false;            // the pause panel is up
    bool gameOver = false;         // decided this mission; never cleared
    bool missionComplete = false;  // decided this mission; never cleared
    std::int32_t levelno = 0;      // "SelectLevel" at mission start
    std::int32_t missionBonus = 0, timeBonus = 0, totalBonus = 0, killPointBonus = 0,
                 doubleScoreBonus = 0;
    float gameTime = 0.0f;  // allowance: timeCount at start, +40 s per time reward
    engine::AudioSource* btnSound = nullptr;   // click of the mission buttons
    engine::AudioSource* typeSound = nullptr;  // each typed letter of the objective
    engine::GameObject* Player = nullptr;      // "FPS Player", looked up at start
    engine::GameObject* loadingPanel = nullptr;
    engine::GameObject* GamePlayPanel = nullptr;         // the HUD
    engine::GameObject* ObjectivePanel = nullptr;        // "ObjectivePanel"
    engine::GameObject* PausePanel = nullptr;            // "LevelPaused"
    engine::GameObject* GameOverPanel = nullptr;         // "LevelFailed"
    engine::GameObject* MissionCompletePanel = nullptr;  // "LevelCompleted"
    engine::GameObject* MissionSummaryPanel = nullptr;
    engine::GameObject* HealthRewardedPanel = nullptr;
    engine::GameObject* TimeRewardedPanel = nullptr;
    engine::GameObject* killPoints = nullptr;  // the kill-point popup
    float letterPause = 0.2f;                  // between typed letters, seconds
    std::string currentWord;                   // the objective to type
    engine::Text* objectiveText = nullptr;
    engine::Text* objectivePauseText = nullptr;
    engine::Text* objectiveSuccessText = nullptr;
    engine::Text* objectiveFailText = nullptr;
    engine::Text* missionBonusText = nullptr;
    engine::Text* timeBonusText = nullptr;
    engine::Text* totalScoreText = nullptr;
    engine::Text* killPointBonusText = nullptr;
    engine::Text* doubleScoreText = nullptr;
    engine::Text* enemiesText = nullptr;  // "total/dead"
    engine::Text* killPointText = nullptr;
    bool isMissionCompleteApear = false;   // the mission-complete sequence has started
    bool isMissionFailApear = false;       // the mission-failed sequence has started
    engine::Image* healthImage = nullptr;  // health bar, filled to healthValue
    engine::Text* healthText = nullptr;    // health packs left
    engine::Text* grenadeAmmo = nullptr;   // grenades left
    std::int32_t healthCount = 0;          // mirrors "HealthEquip"
    bool isBossSpawn = false;              // the boss has been called this mission

    // What the boss call sets going: enemy spawning brings the boss, the radar re-marks enemies.
    std::function<void()> spawnBoss;
    std::function<void()> rebuildRadar;

    // Takes the scene's screens in one call. The mission start checks that the named panels are
    // the scene's objects of those names and logs one error for each that is not.
    void bind(const MissionScreens& screens);

    void start() override;  // mission start: after every component of the scene has set up
    void update() override;

    void ButtonClick();
    void BtnController(const std::string& btnName);
    void MoreHealthAdd();
    void GameOver();
    void LevelComplete();
    void EnemyPoints();
    void EnemyBossPoints();
    void VideoNotWatch();
    void WatchVideoHealth();
    void WatchVideoTime();
    void MoreHealthReward(bool completed, const std::string& advertiser);
    void MoreTimeReward(bool completed, const std::string& advertiser);
    void DoubleCoinsReward(bool completed, const std::string& advertiser);

    kit::PlayerHealth* player_health() const { return playerHealth_; }

private:
    engine::Sequence TypeText();
    engine::Sequence MissionCompleteDialogueApear();
    engine::Sequence MissionFailDialogueApear();
    engine::Sequence EnemyKillPoints();
    engine::Sequence EnemyBossKillPoints();
    engine::Sequence NextDelayLoading();
    engine::Sequence RetryDelayLoading();
    engine::Sequence MainMenuDelayLoading();
    engine::Sequence WaitHealthAdsClose();

    static bool shown(const engine::GameObject* panel);
    void check_screens() const;
    void show_bonuses();
    void set_time_scale(float scale);
    void freeze_on_panel();                // the outcome panel's freeze, unless leaving
    void leave(engine::Sequence loading);  // a delayed scene change from a panel's button

    kit::PlayerHealth* playerHealth_ = nullptr;
    bool bound_ = false;    // bind has been called
    bool leaving_ = false;  // a delayed scene change has started
};

}  // namespace game
