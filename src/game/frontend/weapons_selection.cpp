/*
 * Runs the store panel: equipping weapon slots, buying supplies with coins, and earning coins or
 * an item through rewarded videos. Ownership, the equipped slot, the balance and the selected tab
 * live in the preferences; the members remember just the row pressed last and whether it was a
 * weapon or a supply. on_enable subscribes to the two video signals and rebuilds the captions, and
 * on_disable gives the subscriptions back. Captions also act as state, because the equip steps
 * test their text.
 */
#include "game/frontend/weapons_selection.h"

#include <charconv>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/services/custom_analytics.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/keys.h"
#include "game/state/screen_helpers.h"

namespace game {

namespace {

// Gives null both for an index outside the list and for an entry left unwired, so one pointer test
// at the caller covers both.
template <typename T>
T* at(const std::vector<T*>& v, std::int32_t i) {
    return i >= 0 && std::size_t(i) < v.size() ? v[std::size_t(i)] : nullptr;
}

}  // namespace

// --- showing the store

void Weapons_Selection::on_enable() {
    // Both handlers capture this component, so each token has to be given back in on_disable
    // before the component goes away.
    coinsToken_ = RewardedAdLoad::onRewardedVideoAdCompletedEvent.subscribe([this] {
        CoinsAdded(true, "");
        Congratulaion();
    });
    itemToken_ = RewardedAdLoad::onRewardedVideoAdCompletedEvent2.subscribe([this] { adReward(); });

    engine::Prefs& prefs = world().prefs();
    // The smaller of the two bounds, so the loops overrun neither the wired buttons nor the slot
    // limit.
    const int slots = std::min<int>(int(weapons.size()), kMaxWeaponSlots);
    for (int i = 0; i < slots; ++i)
        prefs.set_int(keys::weapon_owned(i), 1);  // every slot of the store is owned
    // No row counts as pressed on a new visit, so update keeps the item video button disabled
    // until one is.
    healthclick = weaponclick = false;
    const std::int32_t equipped = get(prefs, keys::isWeapon_Equiped);
    for (int i = 0; i < slots; ++i) {
        if (engine::Text* price = at(WeaponText, i)) show(&price->game_object(), false);
        if (engine::Text* caption = at(ButtonText, i))
            caption->text = i == equipped ? "Equiped" : "Equip";
        // Runs at most once, when the loop reaches the equipped slot. If the stored slot is
        // outside the store, the buttons keep the state they had. Ownership must be written before
        // this, since EquippedLock passes over slots not owned.
        if (i == equipped) EquippedLock();
        CustomAnalytics::logDesignEvent(world(), "Weapons_Store");
    }
    TabHighlight();
    for (std::size_t i = 0; i < HealthPrice.size(); ++i) {
        prefs.set_int(keys::health_item(int(i)), 0);  // every item can be taken again this visit
        if (engine::Text* price = at(HealthText, std::int32_t(i)))
            price->text = std::to_string(HealthPrice[i]);
    }
}

void Weapons_Selection::on_disable() {
    RewardedAdLoad::onRewardedVideoAdCompletedEvent.unsubscribe(coinsToken_);
    RewardedAdLoad::onRewardedVideoAdCompletedEvent2.unsubscribe(itemToken_);
    // Cleared so that the later call from on_destroy does not hand back the same tokens twice.
    coinsToken_ = itemToken_ = 0;
}

void Weapons_Selection::on_destroy() {
    on_disable();  // the signals outlive the scene: never leave a handler of ours on them
}

void Weapons_Selection::update() {
    // Read again each frame, so purchases and video rewards show up without having to notify this
    // text.
    if (TotalCoins) TotalCoins->text = std::to_string(get(world().prefs(), keys::TotalCoins));
    if (itemVideo) itemVideo->interactable = healthclick || weaponclick;
}

void Weapons_Selection::TabHighlight() {
    const std::int32_t selected = get(world().prefs(), keys::isButton_Selected);
    // The longer of the two lists sets the range; at() returns null past the end of the shorter
    // one.
    const std::size_t tabs = std::max(buttonSelection.size(), selectedMenu.size());
    for (std::size_t i = 0; i < tabs; ++i) {
        // A stored tab outside the range matches nothing, which leaves every menu hidden and every
        // tab on sprite 0.
        const bool on = std::int32_t(i) == selected;
        show(at(selectedMenu, std::int32_t(i)), on);
        if (engine::Button* tab = at(buttonSelection, std::int32_t(i)))
            if (auto* img = tab->game_object().get<engine::Image>())
                img->sprite = buttonSelectionSprite[on ? 1 : 0];
    }
}

void Weapons_Selection::EquippedLock() {
    engine::Prefs& prefs = world().prefs();
    const std::int32_t equipped = get(prefs, keys::isWeapon_Equiped);
    const int slots = std::min<int>(int(weapons.size()), kMaxWeaponSlots);
    // Disables the button of the slot in hand and enables the other owned ones, so it has to run
    // again after each change of the equipped slot.
    for (int i = 0; i < slots; ++i)
        if (weapons[std::size_t(i)] && prefs.get_int(keys::weapon_owned(i)) == 1)
            weapons[std::size_t(i)]->interactable = i != equipped;
}

// --- buttons

void Weapons_Selection::ButtonClick() {
    if (get(world().prefs(), keys::sound) == 1 && btnSound) btnSound->play();
}

void Weapons_Selection::Btn_Controller(const std::string& btnName) {
    // The position of a name in kTabs becomes the stored tab number, so its order has to match
    // buttonSelection and selectedMenu.
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        if (btnName != kTabs[i]) continue;
        ButtonClick();
        set(world().prefs(), keys::isButton_Selected, std::int32_t(i));
        TabHighlight();
        return;
    }
    if (btnName == "Back") {
        ButtonClick();
        show(levelSelection, false);
        show(weaponSelection, false);
        show(mainMenu, true);
        CustomAnalytics::logDesignEvent(world(), "WeaponsSelection_GOTO_MainMenu");
    } else if (btnName == "BacktoWeapon") {
        ButtonClick();
        show(coins_Shop, false);
    }
}

void Weapons_Selection::OpenCoinsShop() {
    ButtonClick();
    show(coins_Shop, true);
}

void Weapons_Selection::BtnNext() {
    ButtonClick();
    start_sequence(LevelSelection());
}

engine::Sequence Weapons_Selection::LevelSelection() {
    show(Loading, true);
    co_await engine::wait_seconds(3.5);  // game time; the menu runs at time scale 1
    // No wait follows, so the cover goes and the panels change over in one run of the sequence.
    show(Loading, false);
    CustomAnalytics::logDesignEvent(world(), "GOTO_LevelSelection");
    show(levelSelection, true);
    show(weaponSelection, false);
}

void Weapons_Selection::HideAlert() {
    if (buyAlert) buyAlert->text.clear();
}

// --- equipping

void Weapons_Selection::BtnWeapon(const std::string& btnWeaponIndex) {
    healthclick = false;
    // The two flags exclude each other: the latest press decides whether adReward grants a weapon
    // or a supply.
    weaponclick = true;
    std::int32_t index = 0;
    if (!parse_int(btnWeaponIndex, index)) {
        engine::log::warning("Store: [weapon slot] '{}' is not a slot index, ignored",
                             btnWeaponIndex);
        return;
    }
    // Kept even when it is out of range, so the later users of WeaponIndex, PurchaseHealths and
    // adReward, check it for themselves.
    WeaponIndex = index;
    const int slots = std::min<int>(int(weapons.size()), kMaxWeaponSlots);
    if (index < 0 || index >= slots) return;
    engine::Text* caption = at(ButtonText, index);
    // The caption is the test for "not in hand", so the exact word must stay the same wherever
    // captions are set.
    if (!caption || caption->text != "Equip") return;  // already in hand
    engine::Prefs& prefs = world().prefs();
    set(prefs, keys::isWeapon_Equiped, index);
    for (int i = 0; i < slots; ++i)
        if (engine::Text* c = at(ButtonText, i); c && prefs.get_int(keys::weapon_owned(i)) == 1)
            c->text = i == index ? "Equiped" : "Equip";
    invoke(1.0, [this] { HideAlert(); });
    EquippedLock();
}

// --- supplies

void Weapons_Selection::PurchaseHealths(const std::string& btnHealthIndex) {
    std::int32_t index = 0;
    if (!parse_int(btnHealthIndex, index)) {
        engine::log::warning("Store: [supply item] '{}' is not an item index, ignored",
                             btnHealthIndex);
        return;
    }
    // Stored before the range check below, so adReward has to check it again before granting
    // anything.
    HealthIndex = index;
    engine::log::info("Health Index:{}", index);
    healthclick = true;
    weaponclick = false;
    engine::Prefs& prefs = world().prefs();

    // Items 0 to 2 are sold for coins at HealthPrice; 8 goes to the weapon steps further down, and
    // other numbers do no more than mark a supply as pressed.
    if (index >= 0 && index <= 2) {
        if (std::size_t(index) >= HealthPrice.size()) {
            engine::log::warning("Store: [supply item] item {} has no price in this store, ignored",
                                 index);
            return;
        }
        // A set flag refuses the item until the next on_enable clears it.
        if (prefs.get_int(keys::health_item(index)) != 0) return;  // taken this visit
        const std::int32_t price = HealthPrice[std::size_t(index)];
        // A balance equal to the price is enough: 500 coins buy an item at 500 and leave 0.
        if (get(prefs, keys::TotalCoins) < price) {
            NotEnoughCoins();
        } else {
            // Widened to 64 bits before the sign is changed, so the negation cannot overflow.
            add(prefs, keys::TotalCoins, -std::int64_t(price));
            if (buyAlert) buyAlert->text = "Buy Successfully!";
            GrantSupply(index);
        }
        invoke(1.0, [this] { HideAlert(); });
        return;
    }
    if (index != 8) return;

    // 8 repeats the weapon steps for the slot pressed last.
    const int slots = std::min<int>(int(weapons.size()), kMaxWeaponSlots);
    // WeaponIndex comes from an earlier BtnWeapon call, which stores numbers outside the store
    // too; at() gives null for these and the test below stops them.
    engine::Text* caption = at(ButtonText, WeaponIndex);
    if (WeaponIndex < 0 || WeaponIndex >= slots || !caption) {
        engine::log::warning("Store: [supply item] no weapon slot {} to buy, ignored", WeaponIndex);
        return;
    }
    if (prefs.get_int(keys::weapon_owned(8)) == 1) {
        if (caption->text != "Equip") return;
        set(prefs, keys::isWeapon_Equiped, WeaponIndex);
        for (int i = 0; i < slots; ++i)
            if (engine::Text* c = at(ButtonText, i); c && prefs.get_int(keys::weapon_owned(i)) == 1)
                c->text = i == WeaponIndex ? "Equiped" : "Equip";
        invoke(1.0, [this] { HideAlert(); });
        return;
    }
    if (std::size_t(WeaponIndex) >= HealthPrice.size()) {
        engine::log::warning("Store: [supply item] weapon slot {} has no price, ignored",
                             WeaponIndex);
        return;
    }
    const std::int32_t price = HealthPrice[std::size_t(WeaponIndex)];
    if (get(prefs, keys::TotalCoins) < price) {
        NotEnoughCoins();
        return;
    }
    add(prefs, keys::TotalCoins, -std::int64_t(price));
    if (buyAlert) buyAlert->text = "Buy Successfully!";
    // Equips nothing by itself: the caption lets a later BtnWeapon call for this slot pass its
    // test.
    caption->text = "Equip";
    if (engine::Text* label = at(WeaponText, WeaponIndex)) show(&label->game_object(), false);
}

// Takes no coins. After a second the message goes and the tab at index 3 opens; that choice is
// stored, so it is still selected when the store is next shown.
void Weapons_Selection::NotEnoughCoins() {
    if (buyAlert) buyAlert->text = "Not Enough Cash!";
    invoke(1.0, [this] {
        HideAlert();
        set(world().prefs(), keys::isButton_Selected, 3);  // where coins are earned
        TabHighlight();
    });
}

// --- rewarded videos

void Weapons_Selection::WatchVideo() {
    ButtonClick();
}

void Weapons_Selection::WatchVideoCoins() {
    WatchVideo();
    RequestVideo(kCoinsVideo);
}

void Weapons_Selection::WatchVideoItem() {
    WatchVideo();
    RequestVideo(kItemVideo);
}

void Weapons_Selection::RequestVideo(std::int32_t request) {
    // Nothing is granted here. A refused request opens the dialog at once, while the reward for an
    // accepted one comes through the signals subscribed in on_enable, so the store has to be
    // enabled at that moment.
    if (!RewardedAdLoad::RequestIfReady(world(), request)) VideoNotShow();
}

void Weapons_Selection::CoinsAdded(bool completed, const std::string&) {
    // The signal handler passes true, because the signal itself means the video was completed; any
    // other caller has to pass the real outcome.
    if (!completed) return;
    engine::Prefs& prefs = world().prefs();
    add(prefs, keys::TotalCoins, kCoinsReward);
}

// Shared by the coin purchase and the video reward. It neither checks the index nor takes payment,
// so the caller must have done both. Item 0 adds 5 to GrenadeEquip and item 1 adds 2 to
// HealthEquip, on top of what the player already has.
void Weapons_Selection::GrantSupply(std::int32_t index) {
    engine::Prefs& prefs = world().prefs();
    engine::Text* caption = at(healthButtonText, index);
    engine::Text* label = at(HealthText, index);
    if (index == 0) {
        prefs.set_int(keys::weapon_owned(8), 1);
        add(prefs, keys::GrenadeEquip, 5);
        if (caption) caption->text = "Purchased";
    } else {
        prefs.set_int(keys::health_item(index), 1);
        if (index == 1) add(prefs, keys::HealthEquip, 2);
        if (caption) caption->text = "Purchased";
        if (label) show(&label->game_object(), false);
    }
}

// The row is looked up when the video completes, not when it was requested, so the press made last
// before completion decides the reward. With neither flag set nothing is granted.
void Weapons_Selection::adReward() {
    engine::Prefs& prefs = world().prefs();
    if (weaponclick) {
        engine::Text* label = at(WeaponText, WeaponIndex);
        // This check comes before any write, so a bad slot leaves the preferences and the alert
        // untouched.
        if (WeaponIndex < 0 || WeaponIndex >= kMaxWeaponSlots || !label) {
            engine::log::warning("Store: [video reward] no weapon slot {}, nothing granted",
                                 WeaponIndex);
            return;
        }
        if (buyAlert) buyAlert->text = "Buy Successfully!";
        prefs.set_int(keys::weapon_owned(WeaponIndex), 1);
        set(prefs, keys::Gun, WeaponIndex);
        label->text = "Purchased";  // stays hidden: every slot is owned
        invoke(1.0, [this] { HideAlert(); });
    } else if (healthclick) {
        engine::Text* label = at(HealthText, HealthIndex);
        // The length of HealthPrice bounds the supply items here, and an item without a wired
        // label is refused as well.
        if (HealthIndex < 0 || std::size_t(HealthIndex) >= HealthPrice.size() || !label) {
            engine::log::warning("Store: [video reward] no supply item {}, nothing granted",
                                 HealthIndex);
            return;
        }
        if (buyAlert) buyAlert->text = "Buy Successfully!";
        // The video pays for the item: it is the player's as if bought, and taken for this visit.
        GrantSupply(HealthIndex);
        // GrantSupply sets this flag for items other than 0; setting it here covers item 0 too, so
        // PurchaseHealths refuses it for the rest of the visit.
        prefs.set_int(keys::health_item(HealthIndex), 1);
        // Seen for item 0, whose label GrantSupply leaves visible; for the others the label has
        // just been hidden.
        label->text = "Purchased";
        invoke(1.0, [this] { HideAlert(); });
    }
}

// The dialog stays up until VideoNotShowClose hides it.
void Weapons_Selection::VideoNotShow() {
    show(gos_VideoNotAvaiable, true);
}

void Weapons_Selection::VideoNotShowClose() {
    ButtonClick();
    show(gos_VideoNotAvaiable, false);
}

// The coins handler calls this after CoinsAdded, so the balance already includes the reward when
// the dialog appears.
void Weapons_Selection::Congratulaion() {
    show(gos_Cong, true);
}

void Weapons_Selection::CloseDialogue() {
    ButtonClick();
    show(gos_Cong, false);
}

}  // namespace game
