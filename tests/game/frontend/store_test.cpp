// The loadout store on the menu scene's panel: showing it, equipping, buying supplies with coins,
// the per-visit marks, the analytics of a showing, the hand-overs and the rewarded-video grants.
#include <gtest/gtest.h>

#include "content/ad_services.h"
#include "content/selection_screen.h"
#include "content/store_screen.h"
#include "content/ui_kit.h"
#include "engine/log.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/weapons_selection.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "support/game_test_world.h"

using namespace game;
using engine::Anchor;

namespace {

// Holds one main menu scene with the menu panel, the level selection and the store, in a world
// with prefs of its own, so a fixture made inside a loop body carries nothing over from the pass
// before. Call open(), or build() and then show(), before touching ws, ls or menu. Presses through
// t.tap go by object name and need the button to be on show; calls made straight on ws get past
// that, and past the lock on the equipped slot.
struct StoreFixture {
    testing_support::GameTestWorld t;
    testing_support::RecordingAnalytics& analytics = t.analytics;
    // The three pointers are null until build() has loaded the scene, and from then on point at
    // objects of that scene.
    Weapons_Selection* ws = nullptr;
    Level_Selection* ls = nullptr;
    engine::GameObject* menu = nullptr;

    // Sound is on before any scene loads, because several tests count clicks.
    StoreFixture() { set(prefs(), keys::sound, 1); }
    engine::Prefs& prefs() { return t.world.prefs(); }
    int coins() { return get(prefs(), keys::TotalCoins); }

    // The store is given the menu panel and the selection panel it leads to, as the menu does.
    void build() {
        // The order inside matters: the selection panel takes the menu by reference and the store
        // takes both, so each must exist before the next is built.
        t.load(kMainMenuScene, [this](engine::Scene& s) {
            engine::GameObject& canvas = content::ui::canvas(s, "MenuCanvas");
            menu = &content::ui::panel(s, canvas, names::MainMenuPanel, Anchor::stretch, {0, 0},
                                       {0, 0});
            ls = &content::build_selection_panel(s, canvas, *menu);
            ws = &content::build_store_panel(
                s, canvas, {.mainMenu = *menu, .levelSelection = ls->game_object()});
        });
    }
    // Shows the store as the menu's hand-over does.
    void show() {
        // The step after activation gives the store a frame before anything is checked. Calling
        // show() again after Back makes a second visit with the same scene objects and the same
        // prefs.
        menu->set_active(false);
        ws->game_object().set_active(true);
        t.step();
    }
    void open() {
        build();
        show();
    }
    std::string caption(int slot) { return ws->ButtonText[std::size_t(slot)]->text; }
    bool pressable(int slot) { return ws->weapons[std::size_t(slot)]->interactable; }
    std::string alert() { return ws->buyAlert->text; }
    // Prices are read from the store itself, so the expected balances follow whatever is
    // configured there.
    int price(int item) { return ws->HealthPrice[std::size_t(item)]; }
    bool tab_shown(int tab) { return ws->selectedMenu[std::size_t(tab)]->active_self(); }
    // A tab is lit when its button's image carries entry 1 of buttonSelectionSprite. Whether its
    // content is on show is a separate matter, answered by tab_shown.
    bool tab_lit(int tab) {
        return ws->buttonSelection[std::size_t(tab)]->game_object().get<engine::Image>()->sprite ==
               ws->buttonSelectionSprite[1];
    }
    // Presses the button named after the item, such as Health1, so the health tab must be open. A
    // failed ASSERT leaves just this helper; the calling test runs on with nothing bought.
    void buy(int item) { ASSERT_TRUE(t.tap("Health" + std::to_string(item))); }
};

TEST(StoreShowing, FreshInstallEquipsSlotZeroOnTheAssaultsTabWithNoCoins) {
    StoreFixture f;
    f.open();
    ASSERT_EQ(f.ws->weapons.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.prefs().get_int(keys::weapon_owned(i)), 1) << i;
        EXPECT_EQ(f.caption(i), i == 0 ? "Equiped" : "Equip") << i;
        // Caption and lock must agree: the slot that reads "Equiped" is the one that cannot be
        // pressed.
        EXPECT_EQ(f.pressable(i), i != 0) << i;
        EXPECT_FALSE(f.ws->WeaponText[std::size_t(i)]->game_object().active_self()) << i;
    }
    EXPECT_EQ(f.prefs().get_int(keys::weapon_owned(8)), 0);  // grenades are bought, not given
    for (int tab = 0; tab < 4; ++tab) {
        EXPECT_EQ(f.tab_shown(tab), tab == 0) << tab;
        EXPECT_EQ(f.tab_lit(tab), tab == 0) << tab;
    }
    for (int item = 0; item < 3; ++item) {
        EXPECT_EQ(f.prefs().get_int(keys::health_item(item)), 0);
        EXPECT_EQ(f.ws->HealthText[std::size_t(item)]->text, std::to_string(f.price(item)));
    }
    EXPECT_EQ(f.ws->TotalCoins->text, "0");
    // The two flags tell which kind of press came last, and an item video grants by them; before
    // any press both are down.
    EXPECT_FALSE(f.ws->healthclick || f.ws->weaponclick);
    set(f.prefs(), keys::TotalCoins, 740);
    // The balance is written to the prefs behind the store's back, so the label can change only by
    // being read again in the next frame.
    f.t.step();
    EXPECT_EQ(f.ws->TotalCoins->text, "740");
}

TEST(StoreShowing, EveryShowingLogsWeaponsStoreOncePerSlot) {
    StoreFixture f;
    f.open();
    EXPECT_EQ(f.analytics.count("Weapons_Store"), 8);
    // The total equals the per-slot count, so opening the store logs nothing besides those eight.
    EXPECT_EQ(f.analytics.events.size(), 8u);
    ASSERT_TRUE(f.t.tap("Back"));
    EXPECT_EQ(f.analytics.events.back(), "WeaponsSelection_GOTO_MainMenu");
    f.show();
    // Eight from the first visit and eight from the second; the event of Back has a name of its
    // own and is not in this count.
    EXPECT_EQ(f.analytics.count("Weapons_Store"), 16);
}

TEST(StoreTabs, ATabShowsItsOwnContentAndIsSelectedAgainOnTheNextVisit) {
    StoreFixture f;
    f.open();
    // Cleared after opening, so that the single click counted below belongs to the tab press.
    f.t.sounds().clear();
    ASSERT_TRUE(f.t.tap("health"));
    EXPECT_EQ(get(f.prefs(), keys::isButton_Selected), 2);
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(f.tab_shown(tab) && f.tab_lit(tab), tab == 2) << tab;
    EXPECT_EQ(f.t.sounds().count("click"), 1);
    ASSERT_TRUE(f.t.tap("Back"));
    // Nothing is tapped after this showing: tab 2 comes from isButton_Selected, which outlives the
    // visit, and not from the default of tab 0.
    f.show();
    EXPECT_TRUE(f.tab_shown(2));
    EXPECT_FALSE(f.tab_shown(0));
}

TEST(StoreEquip, EquippingASlotSwapsTheCaptionsAndTheLockAndClearsTheAlert) {
    StoreFixture f;
    f.open();
    // Slot 5 lies on the snipers tab, which must be open for its button to be tapped.
    ASSERT_TRUE(f.t.tap("snipers"));
    // Planted by hand, as equipping puts up no such text itself; it is there to be cleared.
    f.ws->buyAlert->text = "Buy Successfully!";
    ASSERT_TRUE(f.t.tap("Weapon5"));
    EXPECT_EQ(get(f.prefs(), keys::isWeapon_Equiped), 5);
    EXPECT_TRUE(f.ws->weaponclick);
    EXPECT_FALSE(f.ws->healthclick);
    EXPECT_EQ(f.ws->WeaponIndex, 5);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.caption(i), i == 5 ? "Equiped" : "Equip") << i;
        EXPECT_EQ(f.pressable(i), i != 5) << i;
    }
    // The press does not clear the alert at once. It is still there in the same frame and gone a
    // second later.
    EXPECT_EQ(f.alert(), "Buy Successfully!");
    f.t.step_seconds(1.0);
    EXPECT_EQ(f.alert(), "");

    // The equipped slot cannot be pressed; pressing it anyway, or a slot that does not exist,
    // changes nothing.
    f.ws->BtnWeapon("5");
    f.ws->BtnWeapon("9");
    EXPECT_EQ(get(f.prefs(), keys::isWeapon_Equiped), 5);
    EXPECT_EQ(f.caption(5), "Equiped");

    // The next visit shows the stored choice.
    ASSERT_TRUE(f.t.tap("Back"));
    f.show();
    EXPECT_EQ(f.caption(5), "Equiped");
    EXPECT_FALSE(f.pressable(5));
    EXPECT_TRUE(f.pressable(0));
}

TEST(StoreSupplies, ABalanceOfExactlyThePriceBuysTheItemAndLeavesZero) {
    // One fixture per item, so no balance, visit mark or alert of one purchase reaches the next.
    for (int item = 0; item < 3; ++item) {
        StoreFixture f;
        f.open();
        ASSERT_TRUE(f.t.tap("health"));
        set(f.prefs(), keys::TotalCoins, f.price(item));
        set(f.prefs(), keys::HealthEquip, 1);
        // HealthEquip starts at 1 and not 0, which tells adding from overwriting: item 1 must give
        // 1 + 2 = 3, while the other two items leave the 1 alone.
        f.buy(item);
        EXPECT_EQ(f.coins(), 0) << item;
        EXPECT_EQ(f.alert(), "Buy Successfully!");
        EXPECT_EQ(f.ws->healthButtonText[std::size_t(item)]->text, "Purchased");
        EXPECT_EQ(f.ws->HealthIndex, item);
        EXPECT_TRUE(f.ws->healthclick);
        EXPECT_FALSE(f.ws->weaponclick);
        const bool label_shown = f.ws->HealthText[std::size_t(item)]->game_object().active_self();
        EXPECT_EQ(get(f.prefs(), keys::GrenadeEquip), item == 0 ? 5 : 0);
        // Only the grenade pack sets the owned mark of index 8, which PurchaseHealths("8") looks
        // at later.
        EXPECT_EQ(f.prefs().get_int(keys::weapon_owned(8)), item == 0 ? 1 : 0);
        EXPECT_EQ(get(f.prefs(), keys::HealthEquip), item == 1 ? 3 : 1);
        // The grenade pack leaves its own mark at 0, and that is why it can be bought repeatedly
        // within one visit; items 1 and 2 are marked as taken.
        EXPECT_EQ(f.prefs().get_int(keys::health_item(item)), item == 0 ? 0 : 1);
        EXPECT_EQ(label_shown, item == 0);  // the grenade pack stays on sale
        f.t.step_seconds(1.0);
        EXPECT_EQ(f.alert(), "");
    }
}

TEST(StoreSupplies, NotEnoughCoinsAlertsThenOpensTheShopTabOneSecondLaterWithoutAClick) {
    StoreFixture f;
    f.open();
    ASSERT_TRUE(f.t.tap("health"));
    set(f.prefs(), keys::TotalCoins, f.price(1) - 1);
    // The tap on the health tab made a click, so the record is emptied before the silent presses
    // are counted.
    f.t.sounds().clear();
    f.buy(1);
    EXPECT_EQ(f.alert(), "Not Enough Cash!");
    EXPECT_EQ(f.coins(), f.price(1) - 1);
    EXPECT_EQ(f.prefs().get_int(keys::health_item(1)), 0);
    EXPECT_EQ(get(f.prefs(), keys::HealthEquip), 0);
    EXPECT_EQ(f.ws->healthButtonText[1]->text, "Buy");
    // At 0.9 s the store is still on the supplies; the next 0.1 s completes the second, when the
    // alert goes and the tab changes together.
    f.t.step_seconds(0.9);
    EXPECT_TRUE(f.tab_shown(2));
    f.t.step_seconds(0.1);
    EXPECT_EQ(f.alert(), "");
    // The switch is stored like a press on the tab, so it also decides which tab the next visit
    // opens on.
    EXPECT_EQ(get(f.prefs(), keys::isButton_Selected), 3);
    EXPECT_TRUE(f.tab_shown(3) && f.tab_lit(3));
    EXPECT_FALSE(f.tab_shown(2));
    EXPECT_EQ(f.t.sounds().count("click"), 0);  // supply presses and the tab switch are silent
}

TEST(StoreSupplies, HealthPacksOncePerVisitAndAgainOnTheNextEvenWithTheOldCaption) {
    StoreFixture f;
    f.open();
    ASSERT_TRUE(f.t.tap("health"));
    set(f.prefs(), keys::TotalCoins, 3 * f.price(1));
    f.buy(1);
    // Waiting until the first alert has gone lets the empty alert below prove that the second
    // press raised none.
    f.t.step_seconds(1.0);
    f.buy(1);  // already taken this visit: ignored without an alert
    EXPECT_EQ(f.coins(), 2 * f.price(1));
    EXPECT_EQ(get(f.prefs(), keys::HealthEquip), 2);
    EXPECT_EQ(f.alert(), "");

    ASSERT_TRUE(f.t.tap("Back"));
    f.show();
    // Showing the store takes the visit mark back to 0. The mark, and not the caption or the
    // hidden label, decides whether a press buys.
    EXPECT_EQ(f.prefs().get_int(keys::health_item(1)), 0);
    EXPECT_EQ(f.ws->healthButtonText[1]->text, "Purchased");  // captions are scene state
    EXPECT_FALSE(f.ws->HealthText[1]->game_object().active_self());
    // The health tab is open without a tap, being the stored one, and the button stays on show
    // although its price label is hidden.
    ASSERT_TRUE(f.ws->game_object().find_child("Health1")->active_in_hierarchy());
    f.buy(1);
    EXPECT_EQ(f.coins(), f.price(1));
    // Two packs from each of the two purchases. The ignored press added none, and the coins tell
    // the same: three prices at the start, one left.
    EXPECT_EQ(get(f.prefs(), keys::HealthEquip), 4);
}

TEST(StoreSupplies, GrenadePacksCanBeBoughtAgainAndAgainInOneVisit) {
    StoreFixture f;
    f.open();
    ASSERT_TRUE(f.t.tap("health"));
    set(f.prefs(), keys::TotalCoins, 3 * f.price(0) + 10);
    for (int i = 0; i < 3; ++i)
        f.buy(0);
    // Three packs at five grenades each make 15 and leave the 10 coins of the starting balance,
    // too few for a fourth.
    EXPECT_EQ(f.coins(), 10);
    EXPECT_EQ(get(f.prefs(), keys::GrenadeEquip), 15);
    EXPECT_EQ(f.ws->healthButtonText[0]->text, "Purchased");
    f.buy(0);
    EXPECT_EQ(f.alert(), "Not Enough Cash!");
    EXPECT_EQ(get(f.prefs(), keys::GrenadeEquip), 15);
}

TEST(StoreSupplies, IndexEightRepeatsTheWeaponStepsForTheSlotPressedLast) {
    StoreFixture f;
    f.open();
    set(f.prefs(), keys::TotalCoins, 1000);
    f.ws->BtnWeapon("2");  // equips 2 (its caption read "Equip")
    ASSERT_TRUE(f.t.tap("snipers"));
    // WeaponIndex now holds 1, and PurchaseHealths("8") works on that slot, not on a supply item.
    f.ws->BtnWeapon("1");  // not shown, yet a press on the slot sets WeaponIndex
    EXPECT_EQ(get(f.prefs(), keys::isWeapon_Equiped), 1);
    // No grenades owned: slot 1 is bought at item 1's price and left reading "Equip".
    f.ws->ButtonText[1]->text = "Purchased";
    // Index 8 is no supply item, those being 0 to 2. With weapon_owned(8) at 0 it takes the buying
    // branch, which charges the price found at the slot's own number.
    f.ws->PurchaseHealths("8");
    EXPECT_EQ(f.coins(), 1000 - f.price(1));
    EXPECT_EQ(f.caption(1), "Equip");
    EXPECT_EQ(f.alert(), "Buy Successfully!");
    // Grenades owned: the slot is equipped again.
    f.prefs().set_int(keys::weapon_owned(8), 1);
    set(f.prefs(), keys::isWeapon_Equiped, 0);
    // Slot 0 was set as equipped just before, so the 1 read back must come from this call. No
    // coins move this time.
    f.ws->PurchaseHealths("8");
    EXPECT_EQ(get(f.prefs(), keys::isWeapon_Equiped), 1);
    EXPECT_EQ(f.caption(1), "Equiped");
    EXPECT_EQ(f.coins(), 1000 - f.price(1));
    // A slot beyond the priced items is reported and left alone.
    f.prefs().set_int(keys::weapon_owned(8), 0);
    // Slot 6 has no price, since only items 0 to 2 carry one, so the buying branch must stop
    // before it looks the price up.
    f.ws->BtnWeapon("6");
    engine::LogCapture log;
    f.ws->PurchaseHealths("8");
    EXPECT_TRUE(log.contains("Store: [supply item]"));
    EXPECT_EQ(f.coins(), 1000 - f.price(1));
}

TEST(StoreSupplies, PressesAreLoggedAndMalformedOnesIgnored) {
    StoreFixture f;
    f.open();
    set(f.prefs(), keys::TotalCoins, 5000);
    engine::LogCapture log;
    f.ws->PurchaseHealths("2");
    EXPECT_TRUE(log.contains("Health Index:2"));
    // Both kinds of bad press leave the coins alone, but they part on the log: "" and "two" are
    // not numbers and are reported, while "5" and "-1" are numbers that name no item and pass
    // without that line.
    for (const char* bad : {"", "two", "5", "-1"})
        f.ws->PurchaseHealths(bad);
    EXPECT_EQ(f.coins(), 5000 - f.price(2));
    EXPECT_EQ(log.count("Store: [supply item]"), 2);  // the two that are not numbers
}

TEST(StoreHandOver, NextCoversTheStoreForThreeAndAHalfSecondsThenShowsSelection) {
    StoreFixture f;
    f.open();
    f.t.sounds().clear();
    ASSERT_TRUE(f.t.tap("Next"));
    EXPECT_EQ(f.t.sounds().count("click"), 1);
    EXPECT_TRUE(f.ws->Loading->active_self());
    // At 3.4 s nothing has changed hands yet. The remaining 0.1 s reaches 3.5 s, when the cover,
    // both panels and the analytics event change together.
    f.t.step_seconds(3.4);
    EXPECT_TRUE(f.ws->game_object().active_self());
    EXPECT_FALSE(f.ls->game_object().active_self());
    EXPECT_EQ(f.analytics.count("GOTO_LevelSelection"), 0);
    f.t.step_seconds(0.1);
    EXPECT_FALSE(f.ws->Loading->active_self());
    EXPECT_FALSE(f.ws->game_object().active_self());
    EXPECT_TRUE(f.ls->game_object().active_self());
    EXPECT_EQ(f.analytics.events.back(), "GOTO_LevelSelection");
    EXPECT_EQ(Level_Selection::loadedLevelName, "My_Scene_Industrial");  // selection opened
}

TEST(StoreHandOver, BackShowsTheMenuAndHidesBothPanels) {
    StoreFixture f;
    f.open();
    // Put up by hand, so that Back has a second panel to hide.
    f.ls->game_object().set_active(true);
    f.ws->Btn_Controller("Back");
    EXPECT_TRUE(f.menu->active_self());
    EXPECT_FALSE(f.ws->game_object().active_self());
    EXPECT_FALSE(f.ls->game_object().active_self());
}

TEST(StoreCoinPanel, ThePlusOpensTheCoinPanelAndBackToWeaponClosesIt) {
    StoreFixture f;
    f.open();
    // The coin panel lies over the store and is separate from the shop tab; no tab changes here.
    ASSERT_TRUE(f.t.tap("AddCoins"));
    EXPECT_TRUE(f.ws->coins_Shop->active_self());
    ASSERT_TRUE(f.t.tap("BacktoWeapon"));
    EXPECT_FALSE(f.ws->coins_Shop->active_self());
}

// --- rewarded videos

TEST(StoreVideos, CompletedVideosGrantThroughTheSignalsOnlyWhileTheStoreIsShown) {
    StoreFixture f;
    f.open();
    // The signals are raised directly, standing in for a finished video; no ad service is
    // installed in this world.
    RewardedAdLoad::onRewardedVideoAdCompletedEvent.raise();
    EXPECT_EQ(f.coins(), 500);
    EXPECT_TRUE(f.ws->gos_Cong->active_self());
    ASSERT_TRUE(f.t.tap("StoreCongClose"));
    EXPECT_FALSE(f.ws->gos_Cong->active_self());

    // Item video after a supply press: the item is the player's, as if bought.
    ASSERT_TRUE(f.t.tap("health"));
    f.buy(1);  // 500 coins are enough
    f.ws->HealthText[1]->game_object().set_active(true);
    set(f.prefs(), keys::HealthEquip, 0);
    // The purchase is undone by hand, with the label shown, the packs at 0 and the mark at 0, so
    // what is checked next is the work of the video alone.
    f.prefs().set_int(keys::health_item(1), 0);
    // The last press was on supply item 1, so healthclick is up and HealthIndex is 1; the grant
    // goes there.
    RewardedAdLoad::onRewardedVideoAdCompletedEvent2.raise();
    EXPECT_EQ(f.prefs().get_int(keys::health_item(1)), 1);
    EXPECT_EQ(f.ws->HealthText[1]->text, "Purchased");
    EXPECT_EQ(get(f.prefs(), keys::HealthEquip), 2);
    EXPECT_EQ(f.alert(), "Buy Successfully!");

    // Item video after a weapon press: that slot becomes the bought gun.
    ASSERT_TRUE(f.t.tap("assaults"));
    ASSERT_TRUE(f.t.tap("Weapon3"));
    // The same signal now lands on a gun, because pressing Weapon3 raised weaponclick and lowered
    // healthclick.
    RewardedAdLoad::onRewardedVideoAdCompletedEvent2.raise();
    EXPECT_EQ(get(f.prefs(), keys::Gun), 3);
    EXPECT_EQ(f.ws->WeaponText[3]->text, "Purchased");
    EXPECT_FALSE(f.ws->WeaponText[3]->game_object().active_self());

    ASSERT_TRUE(f.t.tap("Back"));
    const int before = f.coins();
    RewardedAdLoad::onRewardedVideoAdCompletedEvent.raise();
    RewardedAdLoad::onRewardedVideoAdCompletedEvent2.raise();
    EXPECT_EQ(f.coins(), before);
    // Hiding the store has taken its callbacks off both signals. A callback left behind would go
    // on paying outside the store.
    EXPECT_FALSE(RewardedAdLoad::onRewardedVideoAdCompletedEvent.has_callbacks());
    EXPECT_FALSE(RewardedAdLoad::onRewardedVideoAdCompletedEvent2.has_callbacks());
}

TEST(StoreVideos, AnIncompleteCoinsVideoAndAnItemVideoWithNothingPressedGrantNothing) {
    StoreFixture f;
    f.open();
    // The first argument says whether the video was completed; with false, no coins are added.
    f.ws->CoinsAdded(false, "network");
    EXPECT_EQ(f.coins(), 0);
    // With neither press flag up there is nothing to grant to, so no alert appears and Gun stays
    // 0.
    f.ws->adReward();
    EXPECT_EQ(f.alert(), "");
    EXPECT_EQ(get(f.prefs(), keys::Gun), 0);
    EXPECT_FALSE(f.ws->itemVideo->interactable);
    // The item video needs a target: its button opens up in the frame after a slot has been
    // pressed.
    ASSERT_TRUE(f.t.tap("Weapon1"));
    f.t.step();
    EXPECT_TRUE(f.ws->itemVideo->interactable);
}

TEST(StoreVideos, WithNoVideoReadyTheWatchControlsOpenTheNotAvailableDialog) {
    // Two ways to have no video: no ad service in the world at all, so current() is null, and a
    // service whose network never becomes ready. Both must end in the same dialog.
    for (bool with_service : {false, true}) {
        StoreFixture f;
        if (with_service) {
            content::AdServicesSettings ads;
            ads.network.never_ready = true;
            content::install_ad_services(f.t.world, ads);
        }
        f.open();
        ASSERT_EQ(RewardedAdLoad::current(f.t.world) != nullptr, with_service);
        ASSERT_TRUE(f.t.tap("AddCoins"));
        f.t.sounds().clear();
        ASSERT_TRUE(f.t.tap("CoinsShopWatch"));
        EXPECT_EQ(f.t.sounds().count("click"), 1);
        EXPECT_TRUE(f.ws->gos_VideoNotAvaiable->active_self()) << with_service;
        ASSERT_TRUE(f.t.tap("StoreVideoClose"));
        EXPECT_FALSE(f.ws->gos_VideoNotAvaiable->active_self());
        EXPECT_EQ(f.coins(), 0);
    }
}

TEST(StoreVideos, AWatchedCoinsVideoPaysFiveHundredAndAnItemVideoGrantsThePickedSlot) {
    StoreFixture f;
    content::AdServicesSettings ads;
    // Short times let the waits below be read against them: 0.1 s to load, 0.5 s to play, and a
    // skip from 0.2 s on.
    ads.network.load_seconds = 0.1;
    ads.network.video_seconds = 0.5;
    ads.network.skip_after_seconds = 0.2;
    content::install_ad_services(f.t.world, ads);
    f.open();
    f.t.step_seconds(0.3);
    ASSERT_TRUE(RewardedAdLoad::current(f.t.world)->RewardedReady());

    ASSERT_TRUE(f.t.tap("snipers"));
    ASSERT_TRUE(f.t.tap("Weapon6"));
    ASSERT_TRUE(f.t.tap("shop"));
    ASSERT_TRUE(f.t.tap("ShopWatchItem"));
    // The Id is what tells an item video from a coins video when the reward is paid.
    EXPECT_EQ(RewardedAdLoad::current(f.t.world)->Id, Weapons_Selection::kItemVideo);
    // 0.6 s is past the 0.5 s of the video, so it has finished and can be closed with its reward.
    f.t.step_seconds(0.6);
    ASSERT_TRUE(f.t.tap("AdClose"));
    EXPECT_EQ(get(f.prefs(), keys::Gun), 6);
    EXPECT_EQ(f.coins(), 0);

    // The next video has to load before it can be watched; 0.3 s covers the 0.1 s that takes.
    f.t.step_seconds(0.3);
    ASSERT_TRUE(f.t.tap("ShopWatchCoins"));
    EXPECT_EQ(RewardedAdLoad::current(f.t.world)->Id, Weapons_Selection::kCoinsVideo);
    // 0.3 s lies between the skip time of 0.2 s and the end at 0.5 s, so the video can be left but
    // has not been completed.
    f.t.step_seconds(0.3);
    ASSERT_TRUE(f.t.tap("AdSkip"));  // a skipped video pays nothing
    EXPECT_EQ(f.coins(), 0);
    f.t.step_seconds(0.3);
    ASSERT_TRUE(f.t.tap("ShopWatchCoins"));
    f.t.step_seconds(0.6);
    ASSERT_TRUE(f.t.tap("AdClose"));
    EXPECT_EQ(f.coins(), 500);
    EXPECT_TRUE(f.ws->gos_Cong->active_self());
}

}  // namespace
