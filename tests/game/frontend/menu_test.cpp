// The main menu as a player meets it in "MainMenu": start-up and analytics, the back-key exit
// guard, the button table, the play and training hand-overs, links, exit and the coins video;
// and the fade and touch-through components of the front-end panels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/ad_services.h"
#include "content/menu_scene.h"
#include "content/training_scene.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/graphic_ignore_raycast.h"
#include "game/frontend/loading.h"
#include "game/frontend/menu_controller.h"
#include "game/frontend/panel_fade.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "support/game_test_world.h"

namespace {

using engine::Key;
using game::Menu_Controller;
using testing_support::GameTestWorld;
using testing_support::RecordingAnalytics;
using testing_support::TestWorld;

// An analytics backend whose readiness answer comes only when the test says so. Installed in
// `world` over the backend it had, which comes back when this one goes.
class DeferredAnalytics : public platform::AnalyticsService {
public:
    // `before_` is read in the initialiser list, before the body installs this object; otherwise
    // it would remember itself. The world must outlive this object, because the destructor goes
    // back to it.
    explicit DeferredAnalytics(engine::World& world)
        : world_(world), before_(world.services().find<platform::AnalyticsService>()) {
        world.services().set<platform::AnalyticsService>(this);
    }
    // The earlier backend is put back only while this one is still the installed one, so a backend
    // installed later is not pushed out.
    ~DeferredAnalytics() override {
        if (world_.services().find<platform::AnalyticsService>() == this)
            world_.services().set<platform::AnalyticsService>(before_);
    }
    void log_event(std::string_view name) override { events.emplace_back(name); }
    void set_collection_enabled(bool on) override { enabled = on; }
    // Nothing is answered here. The callback is kept until the test calls `answer`, which lets a
    // test change the world between the question and the reply.
    void check_dependencies(std::function<void(bool)> done) override {
        pending.push_back(std::move(done));
    }
    void answer(bool available) {
        // The callbacks are taken out of the member before any of them runs, so one that asks
        // again adds to a fresh list instead of changing the list being walked. It also means that
        // no question is answered twice.
        auto all = std::move(pending);
        pending.clear();
        for (auto& done : all)
            done(available);
    }
    std::vector<std::string> events;
    // Left public because one test takes the callbacks away and calls them after the service
    // itself is gone.
    std::vector<std::function<void(bool)>> pending;
    bool enabled = false;

private:
    engine::World& world_;
    platform::AnalyticsService* before_;
};

// A menu scene built as the game builds it, with helpers to read what the player sees.
struct MenuWorld {
    // Declared first because `analytics` below binds to a member of it, and members are built in
    // the order they are declared.
    GameTestWorld tw;
    engine::LogCapture log;
    RecordingAnalytics& analytics = tw.analytics;  // tests that need another install theirs over it
    // Null until `open_menu`. It leads into the loaded scene, so it must not be used once a test
    // has loaded another one.
    Menu_Controller* mc = nullptr;

    engine::Prefs& prefs() { return tw.world.prefs(); }
    int stored(game::IntKey k) { return game::get(prefs(), k); }
    void store(game::IntKey k, int v) { game::set(prefs(), k, v); }
    void sound_setting(int on) {
        store(game::keys::sound_first, 1);
        store(game::keys::sound, on);
    }

    void open_menu() {
        tw.load(game::kMainMenuScene,
                [this](engine::Scene& s) { mc = &content::build_menu_scene(s); });
    }
    // `find` passes over hidden objects, while `find_any` returns those too. False therefore means
    // hidden or absent, and a misspelt name also reads as hidden.
    bool shown(const char* name) { return tw.scene().find(name) != nullptr; }
    int clicks() { return tw.sounds().count("click"); }
    std::vector<std::string> opened() { return tw.platform.opened_urls(); }
    // The key goes down in one frame and up in the next, so two calls in a row are two separate
    // presses. Each call runs two frames of the menu.
    void press_back() {
        tw.world.inject_input([](engine::Input& in) { in.key_event(Key::back, true); });
        tw.step();
        tw.world.inject_input([](engine::Input& in) { in.key_event(Key::back, false); });
        tw.step();
    }
    // The store's "Back" as the menu sees it: the store goes, the menu panel comes back.
    void back_from_store() {
        if (mc->WeaponStore) mc->WeaponStore->set_active(false);
        // Switching off first matters even when the menu is already on screen: only a real change
        // from off to on runs the enable steps again.
        mc->game_object().set_active(false);  // as the hand-over left it
        mc->game_object().set_active(true);
        tw.step();
    }
};

// Each test gets a world of its own from the `MenuWorld` base. The helpers are kept apart from the
// test class so that the button table can build further worlds inside a single test.
class MenuTest : public ::testing::Test, public MenuWorld {};

// --- start-up, enable steps, frame steps

TEST_F(MenuTest, StartUpRunsEnableStepsFirstThenStartsAnalyticsAndLogsTheMenuStart) {
    // Installed before the menu is opened, because the start-up steps log their event and ask for
    // readiness during the load.
    DeferredAnalytics analytics(tw.world);
    tw.world.time().time_scale = 0.0f;  // left paused in a mission
    store(game::keys::Instr, 1);
    open_menu();
    EXPECT_EQ(tw.world.time().time_scale, 1.0f);
    EXPECT_EQ(stored(game::keys::Instr), 0);
    EXPECT_FALSE(mc->IsShow);
    // The start event is logged although the readiness answer is still outstanding; only switching
    // collection on waits for that answer.
    EXPECT_EQ(analytics.events, std::vector<std::string>{"Game_Start_MainMenu"});
    ASSERT_EQ(analytics.pending.size(), 1u);
    EXPECT_FALSE(analytics.enabled);

    analytics.answer(true);
    EXPECT_TRUE(analytics.enabled);
    EXPECT_TRUE(log.contains("collection enabled"));

    // The start-up steps run once per load: showing the menu again asks nothing more.
    back_from_store();
    EXPECT_TRUE(analytics.pending.empty());
    EXPECT_EQ(analytics.events.size(), 1u);
}

TEST_F(MenuTest, BackKeyClosesTheOpenDialogAndIsTheStoreAndSelectionsOwnBack) {
    open_menu();
    tw.step();
    // A dialog up: the back key closes it and asks nothing else.
    ASSERT_TRUE(tw.tap("Setting"));
    ASSERT_TRUE(shown("SettingPanel"));
    press_back();
    EXPECT_FALSE(shown("SettingPanel"));
    EXPECT_FALSE(shown("ExitPanel"));
    // The exit dialog the back key opens is closed by the next press, not by the same one.
    press_back();
    ASSERT_TRUE(shown("ExitPanel"));
    press_back();
    EXPECT_FALSE(shown("ExitPanel"));

    // The store: its coin panel first, then the store itself back to the menu.
    ASSERT_TRUE(tw.tap("Play"));
    // The hand-over holds its loading panel for 1.5 s, so 1.6 s is just past it.
    tw.step_seconds(1.6);
    ASSERT_TRUE(shown(game::names::StorePanel));
    ASSERT_TRUE(tw.tap("AddCoins"));
    ASSERT_TRUE(shown("CoinsShop"));
    press_back();
    EXPECT_FALSE(shown("CoinsShop"));
    EXPECT_TRUE(shown(game::names::StorePanel));
    // Cleared so that the check below sees only what leaving the store logs, not the events of the
    // way in.
    analytics.events.clear();
    press_back();
    EXPECT_FALSE(shown(game::names::StorePanel));
    EXPECT_TRUE(shown(game::names::MainMenuPanel));
    EXPECT_EQ(analytics.events, std::vector<std::string>{"WeaponsSelection_GOTO_MainMenu"});
    EXPECT_FALSE(shown("ExitPanel"));  // the menu's own rule waits for the next press

    // Selection goes back as its Back button does; during the store's hand-over nothing happens.
    ASSERT_TRUE(tw.tap("Play"));
    tw.step_seconds(1.6);
    ASSERT_TRUE(tw.tap("Next"));
    tw.step();
    press_back();
    EXPECT_TRUE(shown("StoreLoading"));
    // The press during the hand-over neither closed the cover nor called it off: the wait still
    // ends at level selection.
    tw.step_seconds(3.6);
    ASSERT_TRUE(shown(game::names::LevelSelectionPanel));
    press_back();
    EXPECT_FALSE(shown(game::names::LevelSelectionPanel));
    EXPECT_TRUE(shown(game::names::MainMenuPanel));
}

TEST_F(MenuTest, AnalyticsNotAvailableIsAnErrorLineAndCollectionStaysOff) {
    DeferredAnalytics analytics(tw.world);
    open_menu();
    analytics.answer(false);
    EXPECT_FALSE(analytics.enabled);
    bool error_line = false;
    // The lines are walked one by one because the level and the text have to match on the same
    // line; a search for the text alone would also accept a plain message.
    for (const auto& l : log.lines())
        error_line |=
            l.level == engine::LogLevel::error && l.text.find("not available") != std::string::npos;
    EXPECT_TRUE(error_line);
}

TEST_F(MenuTest, AnalyticsAnswerAfterTheMenuIsGoneStillEnablesCollectionAndTouchesNoMenu) {
    DeferredAnalytics analytics(tw.world);
    open_menu();
    // This load destroys the menu, so from here on `mc` is dangling. The callback still held by
    // `analytics` must not reach into the menu either.
    tw.load("Elsewhere", [](engine::Scene& s) { s.create("Nothing"); });
    tw.step();
    analytics.answer(true);  // the menu and its scene are destroyed by now
    EXPECT_TRUE(analytics.enabled);
}

TEST_F(MenuTest, AnalyticsAnswerForAServiceNoLongerInstalledIsDropped) {
    // Held by pointer so that the service can be destroyed in the middle of the test while its
    // callbacks live on.
    auto first = std::make_unique<DeferredAnalytics>(tw.world);
    open_menu();
    // The callbacks must be moved out before the reset, or they would be destroyed together with
    // the service.
    std::vector<std::function<void(bool)>> pending = std::move(first->pending);
    first.reset();
    RecordingAnalytics& second = analytics;  // the world's own backend, back in place
    // Set to false by hand so that a late answer switching on the wrong backend would show.
    second.collection_enabled = false;
    for (auto& done : pending)
        done(true);
    // The answer was given for the first service; it must not switch on collection in whichever
    // service is installed now.
    EXPECT_FALSE(second.collection_enabled);
    EXPECT_TRUE(log.contains("answer dropped"));
}

TEST_F(MenuTest, WithoutAnyAnalyticsServiceTheMenuStillStarts) {
    // Installing null takes the world's backend away. The start event then has nowhere to go but
    // the log, which is where it is looked for below.
    tw.world.services().set<platform::AnalyticsService>(nullptr);
    open_menu();
    tw.step();
    EXPECT_TRUE(shown(game::names::MainMenuPanel));
    EXPECT_TRUE(log.contains("Analytics: Game_Start_MainMenu"));
}

TEST_F(MenuTest, CoinDisplayFollowsTheStoreWithinOneFrame) {
    store(game::keys::TotalCoins, 120);
    open_menu();
    tw.step();
    EXPECT_EQ(mc->TotalCoins->text, "120");
    // The value is written straight to the store and the menu is not told, so the display has to
    // pick it up in its own frame step.
    store(game::keys::TotalCoins, 7345);
    tw.step();
    EXPECT_EQ(mc->TotalCoins->text, "7345");
}

// --- the back key and the exit dialog

TEST_F(MenuTest, BackKeyOpensExitOnlyOnceUntilTheMenuIsShownAgain) {
    open_menu();
    tw.step();
    EXPECT_FALSE(shown("ExitPanel"));
    press_back();
    EXPECT_TRUE(shown("ExitPanel"));
    // `IsShow` is the guard: while it is true the back key does not open the dialog again. Of the
    // steps in this test, only the menu's enable steps clear it.
    EXPECT_TRUE(mc->IsShow);

    ASSERT_TRUE(tw.tap("ExitBack"));
    EXPECT_FALSE(shown("ExitPanel"));
    EXPECT_TRUE(mc->IsShow);  // closing the dialog does not re-arm the key
    press_back();
    EXPECT_FALSE(shown("ExitPanel"));

    // The exit button opens it at any time and leaves the guard alone.
    ASSERT_TRUE(tw.tap("Exit"));
    EXPECT_TRUE(shown("ExitPanel"));
    ASSERT_TRUE(tw.tap("ExitBack"));

    back_from_store();  // enable steps: the guard is cleared
    EXPECT_FALSE(mc->IsShow);
    press_back();
    EXPECT_TRUE(shown("ExitPanel"));
}

TEST_F(MenuTest, ExitConfirmedLogsTheEventAndQuits) {
    open_menu();
    ASSERT_TRUE(tw.tap("Exit"));
    // The first button only opens the dialog; the request to quit must wait for the confirmation.
    EXPECT_FALSE(tw.world.quit_requested());
    ASSERT_TRUE(tw.tap("ExitOK"));
    EXPECT_TRUE(tw.world.quit_requested());
    EXPECT_EQ(analytics.events.back(), "Game_Exit");
}

// --- the button table

// Each case gets a fresh menu; `effect` tells whether the button did its work.
struct ButtonCase {
    const char* name;
    // Receives the world of its own case, so the checks capture nothing and can be run once for
    // each sound setting.
    std::function<bool(MenuWorld&)> effect;
};

TEST_F(MenuTest, EveryMenuButtonClicksOnlyWithSoundOnAndDoesItsWorkEitherWay) {
    // Play, Store and Training are checked only for the loading panel that begins their hand-over;
    // where each one leads is tested further down. The Exit row also checks that the button leaves
    // `IsShow` alone, and "promo" is expected to do nothing beyond its click.
    const std::vector<ButtonCase> cases = {
        {"Play", [](MenuWorld& t) { return t.shown("LevelLoadingPanel"); }},
        {"Store", [](MenuWorld& t) { return t.shown("LevelLoadingPanel"); }},
        {"Training", [](MenuWorld& t) { return t.shown("LevelLoadingPanel"); }},
        {"Setting",
         [](MenuWorld& t) {
             return t.shown("SettingPanel") && t.analytics.count("Game_Setting") == 1;
         }},
        {"SettingClose", [](MenuWorld& t) { return !t.shown("SettingPanel"); }},
        {"Exit", [](MenuWorld& t) { return t.shown("ExitPanel") && !t.mc->IsShow; }},
        {"Rate", [](MenuWorld& t) { return t.opened() == std::vector{t.mc->links.rate}; }},
        {"More", [](MenuWorld& t) { return t.opened() == std::vector{t.mc->links.more}; }},
        {"Privacy", [](MenuWorld& t) { return t.opened() == std::vector{t.mc->links.privacy}; }},
        {"promo", [](MenuWorld& t) { return t.opened().empty() && !t.shown("LevelLoadingPanel"); }},
    };
    // Ten buttons with sound on and off make twenty worlds. A new one for each case keeps open
    // panels and opened links from one button from passing the check of the next.
    for (int sound : {1, 0})
        for (const ButtonCase& c : cases) {
            MenuWorld t;
            t.sound_setting(sound);
            t.open_menu();
            // The panel has to be open first, or "hidden afterwards" would hold even if the button
            // did nothing.
            if (std::string(c.name) == "SettingClose") t.mc->settingPanel->set_active(true);
            int before = t.clicks();
            t.mc->BtnController(c.name);
            // `sound` is 1 or 0, so it is also the exact number of clicks expected from one press.
            EXPECT_EQ(t.clicks() - before, sound) << c.name << " sound " << sound;
            EXPECT_TRUE(c.effect(t)) << c.name << " sound " << sound;
        }
}

TEST_F(MenuTest, NamesOutsideTheTableDoNothingAtAll) {
    open_menu();
    // Near misses: an empty name, a wrong capital, names that are not in the table and a trailing
    // space. The match has to be exact.
    for (const char* name : {"", "play", "Quit", "Back", "SettingClose "}) {
        mc->BtnController(name);
        tw.step();
    }
    // No sound setting is stored here, and a menu opened that way does click for known buttons, as
    // the touch test below counts. Zero clicks therefore means the name was refused, not that
    // sound was off.
    EXPECT_EQ(clicks(), 0);
    EXPECT_FALSE(shown("LevelLoadingPanel"));
    EXPECT_FALSE(shown("ExitPanel"));
    EXPECT_TRUE(tw.platform.opened_urls().empty());
}

TEST_F(MenuTest, TheButtonsOnScreenReachTheDispatcherByTouch) {
    open_menu();
    ASSERT_TRUE(tw.tap("Setting"));
    EXPECT_TRUE(shown("SettingPanel"));
    ASSERT_TRUE(tw.tap("SettingClose"));
    EXPECT_FALSE(shown("SettingPanel"));
    ASSERT_TRUE(tw.tap("Privacy"));
    EXPECT_EQ(tw.platform.opened_urls(), std::vector{mc->links.privacy});
    // Three taps give three clicks with no sound setting stored, so sound counts as on by default.
    EXPECT_EQ(clicks(), 3);
}

TEST_F(MenuTest, AFailedOrMissingLinkIsALogLineAndTheMenuStays) {
    open_menu();
    // Cleared after the menu is open, so the link has to be looked up at the tap.
    mc->links.more.clear();
    ASSERT_TRUE(tw.tap("More"));
    EXPECT_TRUE(log.contains("has no link set"));
    EXPECT_TRUE(tw.platform.opened_urls().empty());
    EXPECT_TRUE(shown(game::names::MainMenuPanel));
}

// --- hand-overs

class MenuHandOver : public MenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MenuHandOver, HoldsTheLoadingPanelForOneAndAHalfSecondsThenShowsTheStore) {
    open_menu();
    // Without the store's own panel in this build the menu hands over to a stand-in.
    if (!mc->WeaponStore) {
        engine::GameObject& stand_in =
            tw.scene().create("StorePanel", tw.scene().find("MenuCanvas"));
        // Starts hidden, so when it is found active later, the hand-over must have shown it.
        stand_in.set_active(false);
        mc->WeaponStore = &stand_in;
    }
    ASSERT_TRUE(tw.tap(GetParam()));
    EXPECT_TRUE(shown("LevelLoadingPanel"));
    EXPECT_EQ(stored(game::keys::Instr), 1);  // from the first step on
    // 1.4 s here and 0.15 s below bracket the 1.5 s wait: nothing may have changed at 1.4 s and
    // everything must have changed by 1.55 s.
    tw.step_seconds(1.4);
    EXPECT_TRUE(shown("LevelLoadingPanel"));
    EXPECT_TRUE(shown(game::names::MainMenuPanel));
    EXPECT_EQ(analytics.count("Game_Weapons_Store"), 0);
    tw.step_seconds(0.15);
    EXPECT_FALSE(shown("LevelLoadingPanel"));
    EXPECT_FALSE(shown(game::names::MainMenuPanel));
    EXPECT_TRUE(mc->WeaponStore->active_in_hierarchy());
    EXPECT_EQ(analytics.count("Game_Weapons_Store"), 1);
    EXPECT_EQ(stored(game::keys::Instr), 1);

    // Back from the store: the enable steps run again.
    tw.world.time().time_scale = 0.0f;
    back_from_store();
    EXPECT_EQ(stored(game::keys::Instr), 0);
    EXPECT_EQ(tw.world.time().time_scale, 1.0f);
    // The menu start is still counted once. The enable steps repeat each time the menu is shown,
    // the start-up steps do not.
    EXPECT_EQ(analytics.count("Game_Start_MainMenu"), 1);
}

// Both buttons run through the same test, since each leads to the store by the same hand-over.
INSTANTIATE_TEST_SUITE_P(PlayAndStore, MenuHandOver, ::testing::Values("Play", "Store"));

// The loading covers of the menu, the store and selection each turn a spinner while shown.
TEST_F(MenuTest, EveryLoadingCoverOfTheMenuSceneTurnsItsSpinner) {
    open_menu();
    for (const char* cover : {"LevelLoadingPanel", "StoreLoading", "SelectionLoading"}) {
        // `find_any` is needed because the covers are hidden until a hand-over uses them.
        engine::GameObject* c = tw.scene().find_any(cover);
        ASSERT_NE(c, nullptr) << cover;
        auto* spin = c->get_in_children<game::Loading>();
        ASSERT_NE(spin, nullptr) << cover;
        for (engine::GameObject* p = c->transform.parent(); p; p = p->transform.parent())
            p->set_active(true);  // the store and selection panels hold theirs
        c->set_active(true);
        tw.step();
        const float before = spin->angle_degrees();
        tw.step(10);
        // Ten steps turn the spinner by ten degrees, one a frame. The remainder handles the wrap:
        // starting from 355, the expected angle is 5 and not 365.
        EXPECT_NEAR(spin->angle_degrees(), std::fmod(before + 10.0f, 360.0f), 0.01f) << cover;
        c->set_active(false);
    }
}

TEST_F(MenuTest, TrainingLoadsTheTrainingSceneAfterOneAndAHalfSecondsWithInstrZero) {
    tw.world.register_scene(game::kTrainingScene,
                            [](engine::Scene& s) { content::build_training_scene(s); });
    store(game::keys::Instr, 1);
    open_menu();
    // Opening the menu has just reset the value to 0. Storing 1 again makes the 0 read after the
    // tap the work of the Training button.
    store(game::keys::Instr, 1);
    ASSERT_TRUE(tw.tap("Training"));
    EXPECT_EQ(stored(game::keys::Instr), 0);
    EXPECT_TRUE(shown("LevelLoadingPanel"));
    tw.step_seconds(1.4);
    EXPECT_EQ(tw.world.scene_name(), game::kMainMenuScene);
    tw.step_seconds(0.15);
    EXPECT_EQ(tw.world.scene_name(), game::kTrainingScene);
    EXPECT_EQ(stored(game::keys::Instr), 0);
    // Entered for training: the range is up and the first instruction with it.
    const engine::GameObject* range = tw.scene().find_any("ShootingRange");
    // Both the object and its parents must be active; a range that merely exists in the scene is
    // not enough.
    EXPECT_TRUE(range && range->active_in_hierarchy());
    EXPECT_TRUE(shown("MoveInstruction"));
}

TEST_F(MenuTest, TrainingWithoutItsSceneSaysSoAndStaysOnTheMenu) {
    open_menu();
    ASSERT_TRUE(tw.tap("Training"));
    tw.step_seconds(1.6);
    EXPECT_EQ(tw.world.scene_name(), game::kMainMenuScene);
    // The searched text begins inside the quoted scene name, so the closing quote has to stand
    // right before the rest of the message.
    EXPECT_TRUE(log.contains("My_Scene_Training\" is not in this build"));
    // The cover has to come down when the load is refused, or it would stay in front of a menu
    // that is still running.
    EXPECT_FALSE(shown("LevelLoadingPanel"));
    EXPECT_TRUE(shown(game::names::MainMenuPanel));
    ASSERT_TRUE(tw.tap("Setting"));  // and the menu still works
    EXPECT_TRUE(shown("SettingPanel"));
}

// --- the coins video

TEST_F(MenuTest, ACompletedCoinsVideoPaysFiveHundredOnceAndCongratulates) {
    store(game::keys::TotalCoins, 40);
    open_menu();
    // Raised directly, without an advert, so only the menu's own reaction is tested: 40 + 500 =
    // 540 coins.
    game::RewardedAdLoad::onRewardedVideoAdCompletedEvent.raise();
    EXPECT_EQ(stored(game::keys::TotalCoins), 540);
    EXPECT_TRUE(shown("CongratulationPanel"));
    tw.step();
    EXPECT_EQ(mc->TotalCoins->text, "540");
    ASSERT_TRUE(tw.tap("CloseDialogue"));
    EXPECT_FALSE(shown("CongratulationPanel"));

    // A result reported as failed must leave the balance alone, whatever reason comes with it.
    mc->CoinsAdded(false, "network");
    EXPECT_EQ(stored(game::keys::TotalCoins), 540);
}

TEST_F(MenuTest, TheGrantListensOnlyWhileTheMenuIsShownAndLeavesWithTheScene) {
    // The event is static and outlives any one world, so it may already have listeners. The checks
    // compare against this count rather than against fixed numbers.
    const std::size_t others = game::RewardedAdLoad::onRewardedVideoAdCompletedEvent.size();
    open_menu();
    EXPECT_EQ(game::RewardedAdLoad::onRewardedVideoAdCompletedEvent.size(), others + 1);
    mc->game_object().set_active(false);  // the store has the screen: it pays coins videos
    game::RewardedAdLoad::onRewardedVideoAdCompletedEvent.raise();
    // A hidden menu must not pay. If it stayed subscribed, it would add its own 500 to whatever
    // the store pays for the same video.
    EXPECT_EQ(stored(game::keys::TotalCoins), 0);
    back_from_store();
    // Each call hides the menu and shows it again. A subscription not removed on hiding would pile
    // up here, and the one raise below would pay more than 500.
    back_from_store();  // shown twice: still one subscription
    game::RewardedAdLoad::onRewardedVideoAdCompletedEvent.raise();
    EXPECT_EQ(stored(game::keys::TotalCoins), 500);
    tw.load("Elsewhere", [](engine::Scene& s) { s.create("Nothing"); });
    // A subscription left behind would call into a destroyed menu the next time the event is
    // raised.
    EXPECT_EQ(game::RewardedAdLoad::onRewardedVideoAdCompletedEvent.size(), others);
}

TEST_F(MenuTest, NoVideoReadyShowsTheNotAvailableDialog) {
    open_menu();
    // This world has no advert services installed, so there is no loader at all; the menu has to
    // treat that like a video that is not ready.
    ASSERT_EQ(game::RewardedAdLoad::current(tw.world), nullptr);
    ASSERT_TRUE(tw.tap("WatchVideo"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(shown("VideoNotAvailablePanel"));
    ASSERT_TRUE(tw.tap("VideoNotShowClose"));
    EXPECT_FALSE(shown("VideoNotAvailablePanel"));
    EXPECT_EQ(stored(game::keys::TotalCoins), 0);
}

TEST_F(MenuTest, AWatchedCoinsVideoFromTheNetworkPaysThroughSignalOne) {
    content::AdServicesSettings ads;
    // Short times keep the test brief, but their order matters: the first tap comes before the 0.2
    // s load is over, and the 0.5 s step below goes past it.
    ads.network.load_seconds = 0.2;
    ads.network.video_seconds = 1.0;
    content::install_ad_services(tw.world, ads);
    open_menu();
    ASSERT_TRUE(tw.tap("WatchVideo"));
    EXPECT_TRUE(shown("VideoNotAvailablePanel"));  // still loading
    ASSERT_TRUE(tw.tap("VideoNotShowClose"));
    tw.step_seconds(0.5);
    ASSERT_NE(game::RewardedAdLoad::current(tw.world), nullptr);
    ASSERT_TRUE(game::RewardedAdLoad::current(tw.world)->RewardedReady());
    ASSERT_TRUE(tw.tap("WatchVideo"));
    EXPECT_FALSE(shown("VideoNotAvailablePanel"));
    // The request's number travels with the loader, which lets the completion be credited to the
    // coins offer.
    EXPECT_EQ(game::RewardedAdLoad::current(tw.world)->Id, Menu_Controller::kCoinsVideoRequest);
    // Longer than the 1 s video, so it has finished before the advert is closed; the coins are
    // checked only after the closing.
    tw.step_seconds(1.5);
    ASSERT_TRUE(tw.tap("AdClose"));
    tw.step();
    EXPECT_EQ(stored(game::keys::TotalCoins), 500);
    EXPECT_TRUE(shown("CongratulationPanel"));
}

// --- panel components

class FadeTest : public ::testing::Test {
protected:
    TestWorld tw;
    engine::Image* image = nullptr;

    template <typename Fade>
    void build(float base_alpha) {
        tw.load("Fades", [this, base_alpha](engine::Scene& s) {
            engine::GameObject& canvas = s.create("Canvas");
            canvas.add<engine::Canvas>();
            engine::GameObject& o = s.create("Faded", &canvas);
            image = &o.add<engine::Image>();
            // Set before the fade is added, because the fade scales the alpha it finds on the
            // image.
            image->colour.a = base_alpha;
            o.add<Fade>();
        });
    }
};

TEST_F(FadeTest, FadeInSettlesAtHalfOverOneAndAHalfSecondsOfGameTime) {
    build<game::PanelFadeIn>(0.8f);
    EXPECT_FLOAT_EQ(image->colour.a, 0.8f);
    tw.step_seconds(0.75);
    // Half of the 1.5 s has passed, so the factor is halfway from 1 to 0.5, which is 0.75; the
    // alpha is then 0.8 * 0.75 = 0.6.
    EXPECT_NEAR(image->colour.a, 0.8f * 0.75f, 0.01f);
    tw.world.time().time_scale = 0.0f;  // paused: the fade waits
    tw.step_seconds(2.0);
    EXPECT_NEAR(image->colour.a, 0.8f * 0.75f, 0.01f);
    tw.world.time().time_scale = 1.0f;
    // With the 0.75 s from before the pause this makes 1.75 s of game time, past the 1.5 s. The
    // alpha must then stand at 0.8 * 0.5 = 0.4 and go no lower.
    tw.step_seconds(1.0);
    EXPECT_FLOAT_EQ(image->colour.a, 0.4f);
    // Shown again: the whole fade plays again.
    image->game_object().set_active(false);
    image->game_object().set_active(true);
    // The fade returns to the first alpha, not to the 0.4 it had reached. Otherwise every showing
    // would halve it again: 0.4, 0.2, 0.1.
    EXPECT_FLOAT_EQ(image->colour.a, 0.8f);
}

TEST_F(FadeTest, FadeOutClearsTheImageInOneSecond) {
    build<game::PanelFadeOut>(1.0f);
    tw.step_seconds(0.5);
    // The tolerance is a little more than one frame's change, 1/60 or about 0.017.
    EXPECT_NEAR(image->colour.a, 0.5f, 0.02f);
    tw.step_seconds(0.55);
    EXPECT_FLOAT_EQ(image->colour.a, 0.0f);
}

TEST(FadeWithoutImage, IsAWarningAndNothingElse) {
    TestWorld tw;
    engine::LogCapture log;
    tw.load("Bare", [](engine::Scene& s) { s.create("Bare").add<game::PanelFadeOut>(); });
    // Longer than the whole one-second fade, so both its running frames and its end pass without
    // an image to work on.
    tw.step_seconds(1.2);
    EXPECT_TRUE(log.contains("has no image to fade"));
}

TEST(GraphicIgnoreRaycast, LetsTouchesThroughToTheButtonUnderIt) {
    // The second round is the control: a plain image in the same place must stop the touch, or the
    // first round would prove nothing.
    for (bool ignore : {true, false}) {
        TestWorld tw;
        int presses = 0;
        tw.load("Cover", [&](engine::Scene& s) {
            engine::GameObject& canvas = s.create("Canvas");
            canvas.add<engine::Canvas>();
            engine::GameObject& b = s.create("Under", &canvas);
            b.add<engine::Image>().place(engine::Anchor::centre, {0, 0}, {200, 100});
            b.add<engine::Button>().add_listener([&] { ++presses; });
            // Created after the button on the same canvas, so it lies above it and meets the touch
            // first.
            engine::GameObject& cover = s.create("Cover", &canvas);
            engine::Image& img =
                ignore ? cover.add<game::GraphicIgnoreRaycast>() : cover.add<engine::Image>();
            img.place(engine::Anchor::stretch, {0, 0}, {0, 0});
        });
        engine::UIElement* under = tw.world.ui().find_element("Under");
        // Layout rectangles are in canvas units while touches are given in screen positions, so
        // the centre has to be converted.
        glm::vec2 p = tw.world.canvas_to_screen(under->rect().centre());
        tw.world.inject_input([p](engine::Input& in) { in.touch_down(1, p); });
        tw.step();
        tw.world.inject_input([p](engine::Input& in) { in.touch_up(1, p); });
        tw.step();
        EXPECT_EQ(presses, ignore ? 1 : 0) << (ignore ? "ignoring cover" : "plain cover");
        auto* cover = tw.scene().find("Cover")->get<game::GraphicIgnoreRaycast>();
        // Null in the control round, where the cover is a plain image. The location asked about is
        // in canvas units, without the conversion used for the touch.
        if (cover) {
            EXPECT_FALSE(cover->IsRaycastLocationValid(under->rect().centre()));
        }
    }
}

}  // namespace
