// The scene object names the game relies on in more than one place: the builders give them, the
// controllers and the tests find or compare them. Written once here, beside the save keys.
#pragma once

#include "kit/fps_player.h"

namespace game::names {

// --- the mission scene
inline constexpr const char* Player = kit::kPlayerName;  // the kit names its player so
inline constexpr const char* GameController = "GameController";
inline constexpr const char* GamePlayPanel = "GamePlayPanel";  // the HUD
inline constexpr const char* ObjectivePanel = "ObjectivePanel";
inline constexpr const char* PausePanel = "LevelPaused";
inline constexpr const char* GameOverPanel = "LevelFailed";
inline constexpr const char* MissionCompletePanel = "LevelCompleted";
inline constexpr const char* HealthRewardedPanel = "HealthRewardedPanel";
inline constexpr const char* TimeRewardedPanel = "TimeRewardedPanel";
// Buttons of the mission screens, by the name each passes to the controller's dispatcher.
inline constexpr const char* Pause = "Pause";
inline constexpr const char* Start = "Start";
inline constexpr const char* Resume = "Resume";
inline constexpr const char* Restart = "Restart";
inline constexpr const char* Menu = "Menu";
inline constexpr const char* Next = "Next";
inline constexpr const char* DoubleCoins = "DoubleCoins";
// The offers' buttons and the mission's "no video" dialog.
inline constexpr const char* WatchVideoHealth = "WatchVideoHealth";
inline constexpr const char* NoThanksHealth = "NoThanksHealth";
inline constexpr const char* WatchVideoTime = "WatchVideoTime";
inline constexpr const char* NoThanksTime = "NoThanksTime";
inline constexpr const char* VideoNotAvailablePanel = "VideoNotAvailablePanel";

// --- the menu scene
inline constexpr const char* MainMenuPanel = "MainMenuPanel";
inline constexpr const char* StorePanel = "StorePanel";
inline constexpr const char* LevelSelectionPanel = "LevelSelectionPanel";

}  // namespace game::names
