// The main menu of "MainMenu": coin balance, the buttons to the store, training, settings, the
// outside links and exit, the back-key exit dialog and the +500 coins video.
// One per menu scene, on the main menu panel; it holds no copy of any stored value.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "game/services/completion_signal.h"
#include "game/services/rewarded_ad_load.h"

namespace game {

// Where the three link buttons lead. The scene may replace them; these are the shipped values.
struct MenuLinks {
    std::string rate = "https://play.google.com/store/apps/details?id=com.zonebreach.game";
    std::string more = "https://play.google.com/store/apps/developer?id=Zone+Breach+Studio";
    std::string privacy = "https://zonebreach.game/privacy";
};

class Menu_Controller : public engine::Component {
public:
    static constexpr std::int32_t kCoinsVideoRequest = rewarded_video::kCoins;
    static constexpr std::int32_t kVideoCoins = rewarded_video::kCoinsGrant;

    engine::GameObject* WeaponStore = nullptr;           // the loadout store panel
    engine::GameObject* ExitPanel = nullptr;             // exit confirmation
    engine::GameObject* levelloading = nullptr;          // loading cover of play and training
    engine::GameObject* settingPanel = nullptr;          // the two sound switches
    engine::GameObject* gos_Cong = nullptr;              // congratulation dialog
    engine::GameObject* gos_VideoNotAvaiable = nullptr;  // "no video right now" dialog
    engine::Text* TotalCoins = nullptr;                  // coin balance display
    engine::AudioSource* btnSound = nullptr;             // button click
    bool IsShow = false;  // the back key opened the exit dialog since the menu was last enabled
    MenuLinks links;

    void BtnController(const std::string& btnName);
    void ButtonClick();
    void OpenLink(const std::string& link);
    void ExitOK();
    void ExitBack();

    // Coins video. The watch-video control calls WatchCoinsVideo: click, then the request.
    void WatchVideo(const std::string& bonusPoints);  // click only; bonusPoints is not used
    void WatchCoinsVideo();
    void CoinsAdded(bool completed, const std::string& advertiser);
    void VideoNotShow();
    void VideoNotShowClose();
    void Congratulaion();
    void CloseDialogue();

    ~Menu_Controller() override;
    void on_enable() override;
    void start() override;
    void update() override;
    void on_disable() override;

private:
    engine::Sequence StorePanel();
    engine::Sequence TrainingScene();
    void StartAnalytics();
    void LeaveCoinsGrant();  // unsubscribes the +500 grant, if subscribed

    CompletionSignal::Token coinsGrant_ = 0;  // 0: not subscribed
};

}  // namespace game
