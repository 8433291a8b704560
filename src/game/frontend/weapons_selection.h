// The loadout store: equip one of the owned weapons, buy grenade and health packs with coins,
// earn coins or the item pressed last with a rewarded video, then go on to level selection.
//
// One per menu scene, on the store panel. Every choice goes straight into the save store; the
// panel keeps only its captions, label visibility and which item was pressed last.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/textures.h"
#include "engine/ui.h"
#include "game/services/completion_signal.h"
#include "game/services/rewarded_ad_load.h"

namespace game {

class Weapons_Selection : public engine::Component {
public:
    // The store knows this many weapon slots at most: the mission's weapon set-up knows 8.
    static constexpr int kMaxWeaponSlots = 8;
    // Tab button names, by the tab index stored in "isButton_Selected".
    static constexpr std::array<const char*, 4> kTabs = {"assaults", "snipers", "health", "shop"};
    // Request ids of the store's rewarded videos.
    static constexpr std::int32_t kCoinsVideo = rewarded_video::kCoins;
    static constexpr std::int32_t kItemVideo = rewarded_video::kStoreItem;
    static constexpr std::int32_t kCoinsReward = rewarded_video::kCoinsGrant;

    engine::GameObject* mainMenu = nullptr;
    std::vector<engine::GameObject*> selectedMenu;  // content of each tab, by tab index
    engine::GameObject* levelSelection = nullptr;
    engine::GameObject* weaponSelection = nullptr;  // the store's own panel
    engine::GameObject* coins_Shop = nullptr;       // coin panel, closed by "BacktoWeapon"
    engine::GameObject* Loading = nullptr;          // while handing over to level selection
    engine::GameObject* gos_Cong = nullptr;
    engine::GameObject* gos_VideoNotAvaiable = nullptr;
    engine::Text* buyAlert = nullptr;  // "Buy Successfully!", "Not Enough Cash!" or empty
    engine::Text* TotalCoins = nullptr;
    std::int32_t WeaponIndex = 0;                  // weapon slot pressed last
    std::int32_t HealthIndex = 0;                  // supply item pressed last
    std::vector<engine::Text*> HealthText;         // price label of each supply item
    std::vector<engine::Text*> WeaponText;         // price label of each weapon slot, always hidden
    std::vector<engine::Text*> ButtonText;         // "Equip" or "Equiped", per weapon slot
    std::vector<engine::Text*> healthButtonText;   // per supply item; "Purchased" once taken
    std::vector<engine::Button*> buttonSelection;  // tab buttons, in tab order
    std::array<engine::TextureId, 2> buttonSelectionSprite{};  // [0] unselected, [1] selected tab
    std::vector<engine::Button*> weapons;                      // weapon slot buttons
    std::vector<std::int32_t> HealthPrice;                     // coins, per supply item
    engine::AudioSource* btnSound = nullptr;
    bool healthclick = false;             // the last press was on a supply item
    bool weaponclick = false;             // the last press was on a weapon slot
    engine::Button* itemVideo = nullptr;  // the item video: pressable once an item was pressed

    void on_enable() override;  // showing the store; the video grants are listened to from here
    void on_disable() override;
    void on_destroy() override;
    void update() override;

    void Btn_Controller(const std::string& btnName);  // tabs, "Back", "BacktoWeapon"
    void BtnNext();
    void BtnWeapon(const std::string& btnWeaponIndex);  // a weapon slot, its index as text
    void PurchaseHealths(const std::string& btnHealthIndex);
    void HideAlert();
    void ButtonClick();
    void OpenCoinsShop();  // the "+" beside the balance

    // Rewarded videos: the watch-video controls ask for a video; the grants come back through
    // the completion signals while the store is shown.
    void WatchVideo();
    void WatchVideoCoins();  // the coins video
    void WatchVideoItem();   // the video for the item pressed last
    void CoinsAdded(bool completed, const std::string& advertiser);
    void adReward();
    void VideoNotShow();
    void VideoNotShowClose();
    void Congratulaion();
    void CloseDialogue();

private:
    void GrantSupply(std::int32_t index);  // what buying supply item `index` gives
    engine::Sequence LevelSelection();
    void TabHighlight();
    void EquippedLock();
    void NotEnoughCoins();
    void RequestVideo(std::int32_t request);

    CompletionSignal::Token coinsToken_ = 0;  // on signal 1 while shown
    CompletionSignal::Token itemToken_ = 0;   // on signal 2 while shown
};

}  // namespace game
