// Everything of the mission's screens that the Game_Controller shows, hides, writes or plays:
// the scene's builder makes them and hands them over in one Game_Controller::bind. References,
// so a builder that leaves one out does not compile.
#pragma once

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/ui.h"

namespace game {

struct MissionScreens {
    engine::GameObject& loadingPanel;
    engine::GameObject& GamePlayPanel;         // the HUD
    engine::GameObject& ObjectivePanel;        // "ObjectivePanel"
    engine::GameObject& PausePanel;            // "LevelPaused"
    engine::GameObject& GameOverPanel;         // "LevelFailed"
    engine::GameObject& MissionCompletePanel;  // "LevelCompleted"
    engine::GameObject& MissionSummaryPanel;
    engine::GameObject& HealthRewardedPanel;
    engine::GameObject& TimeRewardedPanel;
    engine::GameObject& killPoints;
    engine::Text& objectiveText;
    engine::Text& objectivePauseText;
    engine::Text& objectiveSuccessText;
    engine::Text& objectiveFailText;
    engine::Text& missionBonusText;
    engine::Text& timeBonusText;
    engine::Text& totalScoreText;
    engine::Text& killPointBonusText;
    engine::Text& doubleScoreText;
    engine::Text& enemiesText;
    engine::Text& killPointText;
    engine::Image& healthImage;
    engine::Text& healthText;
    engine::Text& grenadeAmmo;
    engine::AudioSource& btnSound;
    engine::AudioSource& typeSound;
};

}  // namespace game
