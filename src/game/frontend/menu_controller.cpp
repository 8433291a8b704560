#include "game/frontend/menu_controller.h"

#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/services/custom_analytics.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/keys.h"
#include "game/state/screen_helpers.h"
#include "platform/analytics.h"

namespace game {

namespace {}  // namespace

// --- lifecycle

void Menu_Controller::on_enable() {
    // A mission left from its pause panel must not leave the menu frozen.
    world().time().time_scale = 1.0f;
    IsShow = false;
    set(world().prefs(), keys::Instr, 0);
    if (coinsGrant_ == 0)
        coinsGrant_ = RewardedAdLoad::onRewardedVideoAdCompletedEvent.subscribe([this] {
            CoinsAdded(true, "");
            Congratulaion();
        });
}

void Menu_Controller::on_disable() {
    // While the store is up it takes the coins videos; two grants for one video would pay twice.
    LeaveCoinsGrant();
}

Menu_Controller::~Menu_Controller() {
    // The signal outlives every scene: never leave it holding this menu.
    LeaveCoinsGrant();
}

void Menu_Controller::LeaveCoinsGrant() {
    if (coinsGrant_ != 0) RewardedAdLoad::onRewardedVideoAdCompletedEvent.unsubscribe(coinsGrant_);
    coinsGrant_ = 0;
}

void Menu_Controller::start() {
    StartAnalytics();
    CustomAnalytics::logDesignEvent(world(), "Game_Start_MainMenu");
    // The screen stays on: the window backend turns the screen's sleep off for the whole run
    // when it opens the window, so there is nothing to switch here.
}

void Menu_Controller::update() {
    if (TotalCoins) TotalCoins->text = std::to_string(get(world().prefs(), keys::TotalCoins));
    // With a dialog open the back key closes that dialog instead (the scene's BackKey).
    auto up = [](const engine::GameObject* o) { return o && o->active_self(); };
    const bool dialog =
        up(ExitPanel) || up(settingPanel) || up(gos_Cong) || up(gos_VideoNotAvaiable);
    if (world().input().key_up(engine::Key::back) && !IsShow && !dialog) {
        IsShow = true;
        show(ExitPanel, true);
    }
}

void Menu_Controller::StartAnalytics() {
    engine::World* const owner = &world();
    platform::AnalyticsService* service = owner->services().find<platform::AnalyticsService>();
    if (!service) {
        engine::log::info("Menu: no analytics service installed; collection not started");
        return;
    }
    // The answer may come after this menu's scene has gone, so it touches nothing of the menu,
    // and nothing of a service that has been replaced meanwhile.
    // The world outlives the answer: the service answers through it, on the main thread.
    service->check_dependencies([owner, service](bool available) {
        if (owner->services().find<platform::AnalyticsService>() != service) {
            engine::log::warning(
                "Menu: [analytics] the service changed before its check answered; answer dropped");
            return;
        }
        if (available) {
            service->set_collection_enabled(true);
            engine::log::info("Menu: analytics dependencies available; collection enabled");
        } else {
            engine::log::error(
                "Menu: [analytics] dependencies not available (status: unavailable); collection "
                "not enabled");
        }
    });
}

// --- buttons

void Menu_Controller::ButtonClick() {
    if (get(world().prefs(), keys::sound) == 1 && btnSound) btnSound->play();
}

void Menu_Controller::BtnController(const std::string& btnName) {
    if (btnName == "Play" || btnName == "Store") {
        ButtonClick();
        start_sequence(StorePanel());
    } else if (btnName == "Training") {
        ButtonClick();
        start_sequence(TrainingScene());
    } else if (btnName == "Setting") {
        ButtonClick();
        CustomAnalytics::logDesignEvent(world(), "Game_Setting");
        show(settingPanel, true);
    } else if (btnName == "SettingClose") {
        ButtonClick();
        show(settingPanel, false);
    } else if (btnName == "Exit") {
        ButtonClick();
        show(ExitPanel, true);
    } else if (btnName == "Rate") {
        OpenLink(links.rate);
    } else if (btnName == "More") {
        OpenLink(links.more);
    } else if (btnName == "Privacy") {
        OpenLink(links.privacy);
    } else if (btnName == "promo") {
        ButtonClick();
    }
}

void Menu_Controller::OpenLink(const std::string& link) {
    ButtonClick();
    if (link.empty()) {
        engine::log::warning("Menu: [link] this button has no link set; nothing opened");
        return;
    }
    if (!world().open_url(link))
        engine::log::warning("Menu: [link] the system could not open {}; staying on the menu",
                             link);
}

void Menu_Controller::ExitOK() {
    ButtonClick();
    CustomAnalytics::logDesignEvent(world(), "Game_Exit");
    world().request_quit();
}

void Menu_Controller::ExitBack() {
    ButtonClick();
    show(ExitPanel, false);
}

// --- coins video

void Menu_Controller::WatchVideo(const std::string&) {
    ButtonClick();
}

void Menu_Controller::WatchCoinsVideo() {
    WatchVideo(std::to_string(kVideoCoins));
    if (!RewardedAdLoad::RequestIfReady(world(), kCoinsVideoRequest)) VideoNotShow();
}

void Menu_Controller::CoinsAdded(bool completed, const std::string&) {
    if (!completed) return;
    engine::Prefs& p = world().prefs();
    add(p, keys::TotalCoins, kVideoCoins);
}

void Menu_Controller::VideoNotShow() {
    show(gos_VideoNotAvaiable, true);
}

void Menu_Controller::VideoNotShowClose() {
    ButtonClick();
    show(gos_VideoNotAvaiable, false);
}

void Menu_Controller::Congratulaion() {
    show(gos_Cong, true);
}

void Menu_Controller::CloseDialogue() {
    ButtonClick();
    show(gos_Cong, false);
}

// --- sequences

engine::Sequence Menu_Controller::StorePanel() {
    show(levelloading, true);
    set(world().prefs(), keys::Instr, 1);
    co_await engine::wait_seconds(1);  // game time; the menu always runs at time scale 1
    co_await engine::wait_seconds(0.5);
    CustomAnalytics::logDesignEvent(world(), "Game_Weapons_Store");
    show(levelloading, false);
    if (!WeaponStore) {
        engine::log::warning("Menu: [store] this menu has no store panel; staying on the menu");
        co_return;
    }
    show(WeaponStore, true);
    game_object().set_active(false);
}

engine::Sequence Menu_Controller::TrainingScene() {
    show(levelloading, true);
    set(world().prefs(), keys::Instr, 0);
    co_await engine::wait_seconds(1.5);  // game time
    if (!world().has_scene(kTrainingScene)) {
        engine::log::warning(
            "Menu: [training] the scene \"{}\" is not in this build yet; staying on the menu",
            kTrainingScene);
        show(levelloading, false);
        co_return;
    }
    world().load_scene(kTrainingScene);
}

}  // namespace game
