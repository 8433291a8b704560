/*
 * Runs one mission from the typed objective to the pay-out and the next scene. start() resets the
 * state and completes the enemy count, then update() compares TotalEnemies with EnemyDie and
 * watches the player's hit points, calling the boss or starting one of two outcome sequences.
 * Those pay the coins, show their panel and freeze time. From there BtnController() takes over:
 * its delayed scene changes go through leave(), which sets time running again because the waits in
 * the sequences depend on it. bind() has to come before start(), which reports panels that were
 * not wired.
 */
#include "game/mission/game_controller.h"

#include <utility>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_selection.h"
#include "game/mission/mission_screens.h"
#include "game/services/custom_analytics.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "game/state/screen_helpers.h"
#include "kit/player_health.h"

namespace game {

namespace {
constexpr engine::Colour kPureRed{1, 0, 0, 1};

}  // namespace

void Game_Controller::set_time_scale(float scale) {
    world().time().time_scale = scale;
}

// A panel counts as shown only if its parents are active too, so a button name is not taken by a
// panel hidden through its parent.
bool Game_Controller::shown(const engine::GameObject* panel) {
    return panel && panel->active_in_hierarchy();
}

// Only addresses are stored, so the bound widgets must outlive the controller. check_screens()
// reads bound_ to tell a controller without screens from one with a wrongly named panel.
void Game_Controller::bind(const MissionScreens& screens) {
    loadingPanel = &screens.loadingPanel;
    GamePlayPanel = &screens.GamePlayPanel;
    ObjectivePanel = &screens.ObjectivePanel;
    PausePanel = &screens.PausePanel;
    GameOverPanel = &screens.GameOverPanel;
    MissionCompletePanel = &screens.MissionCompletePanel;
    MissionSummaryPanel = &screens.MissionSummaryPanel;
    HealthRewardedPanel = &screens.HealthRewardedPanel;
    TimeRewardedPanel = &screens.TimeRewardedPanel;
    killPoints = &screens.killPoints;
    objectiveText = &screens.objectiveText;
    objectivePauseText = &screens.objectivePauseText;
    objectiveSuccessText = &screens.objectiveSuccessText;
    objectiveFailText = &screens.objectiveFailText;
    missionBonusText = &screens.missionBonusText;
    timeBonusText = &screens.timeBonusText;
    totalScoreText = &screens.totalScoreText;
    killPointBonusText = &screens.killPointBonusText;
    doubleScoreText = &screens.doubleScoreText;
    enemiesText = &screens.enemiesText;
    killPointText = &screens.killPointText;
    healthImage = &screens.healthImage;
    healthText = &screens.healthText;
    grenadeAmmo = &screens.grenadeAmmo;
    btnSound = &screens.btnSound;
    typeSound = &screens.typeSound;
    bound_ = true;
}

// The dispatcher asks the panels it holds; their names are what the scene promises others
// (autoplay, tests), so one that is not there by its name is an error of the scene.
void Game_Controller::check_screens() const {
    if (!Player)
        engine::log::error(
            "Mission: [screens] no object \"{}\" in scene '{}', the mission cannot be lost and "
            "no health reaches the player",
            names::Player, scene().name());
    if (!bound_) {
        engine::log::error(
            "Mission: [screens] no screens bound to the controller in scene '{}', the mission "
            "runs without the panels it was not given",
            scene().name());
        return;
    }
    const struct {
        const char* name;
        const char* what;
        const engine::GameObject* panel;
    } named[] = {{names::ObjectivePanel, "objective panel", ObjectivePanel},
                 {names::PausePanel, "pause panel", PausePanel},
                 {names::GameOverPanel, "mission-failed panel", GameOverPanel},
                 {names::MissionCompletePanel, "mission-complete panel", MissionCompletePanel}};
    for (const auto& n : named) {
        const engine::GameObject* found = scene().find_any(n.name);
        // Compared by address: a different object that happens to carry the name is reported just
        // like a missing one.
        if (found == n.panel) continue;
        engine::log::error(
            "Mission: [screens] {} \"{}\" in scene '{}', the {} wired to the "
            "controller stands in for it",
            found ? "another object than the panel is named" : "no object", n.name, scene().name(),
            n.what);
    }
}

// --- mission start and typing

void Game_Controller::start() {
    engine::Prefs& prefs = world().prefs();
    // TotalEnemies is left alone here, because the spawner's awake() has already counted the
    // regular enemies into it.
    EnemyDie = 0;
    set_time_scale(1.0f);
    healthValue = 1.0f;
    pause = gameOver = missionComplete = isBossSpawn = false;
    isMissionCompleteApear = isMissionFailApear = false;
    adRewardHealth = adRewardCoins = adRewardTime = false;
    gameTime = timeCount;
    Player = scene().find(names::Player);
    // Kept for the whole mission; without a player it stays null and update() skips the defeat
    // check.
    playerHealth_ = Player ? Player->get<kit::PlayerHealth>() : nullptr;
    check_screens();
    levelno = get(prefs, keys::SelectLevel);
    set_text(grenadeAmmo, std::to_string(get(prefs, keys::GrenadeEquip)));
    prefs.set_int(keys::health_item(0), 0);
    prefs.set_int(keys::health_item(1), 0);
    healthCount = get(prefs, keys::HealthEquip);
    set_text(healthText, std::to_string(healthCount));
    // Has to precede the objective text. On level 6 with four regular enemies the total becomes 5
    // and the text reads "Kill 5 terrorist!"; the boss is called at four kills and the mission is
    // complete at five.
    if (levelno % 3 == 0) TotalEnemies += 1;  // the boss counts as one more enemy
    currentWord = "Kill " + std::to_string(TotalEnemies) + " terrorist!";
    start_sequence(TypeText());
    CustomAnalytics::logLevelStarted(world(),
                                     "LevelStarted_ " + Level_Selection::loadedLevelName + "_",
                                     std::to_string(levelno));
}

// Shows a growing prefix of currentWord, one letter per letterPause, and clears it three seconds
// after the last letter. The waits stand still while the game is paused, so the typing resumes
// where it stopped.
engine::Sequence Game_Controller::TypeText() {
    set_text(objectiveText, "");
    co_await engine::wait_seconds(1);
    std::string typed;
    for (char c : currentWord) {
        typed += c;
        if (typeSound) typeSound->play();  // whatever the sound setting
        set_text(objectiveText, typed);
        if (typed.size() == currentWord.size()) {
            co_await engine::next_frame();
            co_await engine::wait_seconds(letterPause);
        } else {
            co_await engine::wait_seconds(letterPause);
        }
    }
    co_await engine::wait_seconds(3);
    set_text(objectiveText, "");
}

// --- per-frame update

void Game_Controller::update() {
    engine::Prefs& prefs = world().prefs();
    // The stock is read before the early return, so the grenade count stays current during pause
    // and after the outcome as well.
    healthCount = get(prefs, keys::HealthEquip);
    set_text(grenadeAmmo, std::to_string(get(prefs, keys::GrenadeEquip)));
    if (gameOver || missionComplete || pause) return;

    // The total comes first: with two of five enemies dead the label reads "5/2".
    set_text(enemiesText, std::to_string(TotalEnemies) + "/" + std::to_string(EnemyDie));
    for (engine::Text* t : {objectivePauseText, objectiveSuccessText, objectiveFailText}) {
        if (!t) continue;
        t->text = std::to_string(TotalEnemies);
        t->colour = kPureRed;
    }
    if (healthImage) healthImage->fill_amount = healthValue;

    if (playerHealth_ && playerHealth_->hit_points <= kGameOverHitPoints && !gameOver) {
        gameOver = true;
        GameOver();
    }
    // The condition stays true from the last regular kill until the boss dies, so isBossSpawn is
    // what limits the call to one. While the boss lives, the branch below fails too, because the
    // total is still one ahead.
    if (levelno % 3 == 0 && TotalEnemies - 1 == EnemyDie && !isBossSpawn) {
        isBossSpawn = true;
        if (spawnBoss) spawnBoss();
        if (rebuildRadar) rebuildRadar();
    } else if (TotalEnemies == EnemyDie) {
        // Set before the call: from the next frame on, update() returns early and does not judge
        // the outcome again.
        missionComplete = true;
        LevelComplete();
    }
}

// --- buttons

void Game_Controller::ButtonClick() {
    if (get(world().prefs(), keys::sound) == 1 && btnSound) btnSound->play();
}

// The same name can mean different things depending on the panel shown: "Restart" loads the scene
// at once from the pause panel, but goes through the loading panel from an outcome panel.
void Game_Controller::BtnController(const std::string& btnName) {
    // Every block whose panel is shown takes the name; none ends the call.
    // Without a pause panel nothing could resume play: the press is ignored (start said why).
    if (btnName == names::Pause && PausePanel) {
        ButtonClick();
        CustomAnalytics::logDesignEvent(
            world(), "Level_ " + Level_Selection::loadedLevelName + "_" +
                         std::to_string(get(world().prefs(), keys::SelectLevel)) + "_LevelPaused!");
        show(GamePlayPanel, false);
        show(PausePanel, true);
        // Both are needed: the flag stops update() from judging the mission, and time scale 0
        // stops everything that runs on game time.
        pause = true;
        set_time_scale(0.0f);
    }
    if (shown(ObjectivePanel) && btnName == names::Start) {
        set_time_scale(1.0f);
        show(ObjectivePanel, false);
        show(GamePlayPanel, true);
    }
    if (shown(PausePanel)) {
        if (btnName == names::Resume) {
            ButtonClick();
            pause = false;
            show(GamePlayPanel, true);
            show(PausePanel, false);
            set_time_scale(1.0f);
        } else if (btnName == names::Restart) {
            ButtonClick();
            // Time is set running before the load because the pause left the scale at 0.
            set_time_scale(1.0f);
            world().load_scene(Level_Selection::loadedLevelName);
        } else if (btnName == names::Menu) {
            ButtonClick();
            leave(MainMenuDelayLoading());
        }
    }
    if (shown(GameOverPanel)) {
        if (btnName == names::Restart) {
            ButtonClick();
            leave(RetryDelayLoading());
        } else if (btnName == names::Menu) {
            ButtonClick();
            leave(MainMenuDelayLoading());
        }
    }
    if (shown(MissionCompletePanel)) {
        if (btnName == names::Next) {
            ButtonClick();
            leave(NextDelayLoading());
        } else if (btnName == names::Restart) {
            ButtonClick();
            leave(RetryDelayLoading());
        } else if (btnName == names::Menu) {
            ButtonClick();
            leave(MainMenuDelayLoading());
        } else if (btnName == names::DoubleCoins) {
            // Marks which reward is being asked for. The three flags exclude each other, so
            // raising one lowers the other two, here and in the WatchVideo methods.
            adRewardCoins = true;
            adRewardHealth = adRewardTime = false;
        }
    }
}

void Game_Controller::MoreHealthAdd() {
    engine::Prefs& prefs = world().prefs();
    // Read afresh from the store, which holds the real count; the new value is written back below,
    // since update() reloads healthCount every frame and would otherwise bring the used pack back.
    healthCount = get(prefs, keys::HealthEquip);
    // With no packs left nothing is healed and the count cannot go below zero.
    if (healthCount <= 0) return;
    healthCount -= 1;
    set_text(healthText, std::to_string(healthCount));
    if (playerHealth_) playerHealth_->heal(50.0f);
    healthValue += 0.5f;
    set(prefs, keys::HealthEquip, healthCount);
}

void Game_Controller::GameOver() {
    // The sequence pays coins, so a second start would pay them twice; LevelComplete() is guarded
    // for the same reason.
    if (isMissionFailApear) return;
    isMissionFailApear = true;
    start_sequence(MissionFailDialogueApear());
}

void Game_Controller::LevelComplete() {
    if (isMissionCompleteApear) return;
    isMissionCompleteApear = true;
    start_sequence(MissionCompleteDialogueApear());
}

// --- outcome sequences

void Game_Controller::show_bonuses() {
    set_text(timeBonusText, std::to_string(timeBonus));
    set_text(missionBonusText, std::to_string(missionBonus));
    set_text(killPointBonusText, std::to_string(killPointBonus));
    set_text(totalScoreText, std::to_string(totalBonus));
}

// Progress and coins are stored before the first wait, so they do not depend on the player staying
// until the panel appears.
engine::Sequence Game_Controller::MissionCompleteDialogueApear() {
    engine::Prefs& prefs = world().prefs();
    const std::string& scene_name = Level_Selection::loadedLevelName;
    const std::int32_t N = get(prefs, keys::SelectLevel);
    if (N < 1000) {  // progress is recorded for levels 1 to 999
        prefs.set_int(keys::level_open(scene_name, N), 1);
        prefs.set_int(keys::last_level(scene_name), N);
        // The value read is the N stored just above, so the next location opens once a level from
        // 20 to 999 is completed: level 20 in location 0 sets the unlock of location 1. Later
        // levels set the same key again, which changes nothing.
        if (prefs.get_int(keys::last_level(scene_name)) >= 20) {
            // The location played opens the one after it. Through selection that is the stored
            // selection; a location opened by name has not been selected.
            const int here = location_index(scene_name);
            const int played = here >= 0 ? here : get(prefs, keys::isScene_Selected);
            prefs.set_int(keys::scene_unlock(played + 1), 1);
            CustomAnalytics::logLevelCompleted(
                world(), scene_name + "_",
                std::to_string(N) + "_LevelCompleted!_Next Scene Unlock");
        }
    }
    // Whole-number division comes first, so only full tens count, five coins each: a gameTime of
    // 347 gives 34 * 5 = 170, and 500 gives 250.
    timeBonus = std::int32_t(gameTime) / 10 * 5;
    // The products and sums are made in 64 bits so that they cannot overflow before saturated()
    // narrows them. Level 6 with five kills and a gameTime of 200 gives 6 * 20 + 100 = 220 for the
    // mission, 5 * 25 + 2 * 50 = 225 for kills and 100 for time, 545 in all.
    missionBonus = saturated(std::int64_t(N) * 20 + 100);
    killPointBonus = saturated(std::int64_t(EnemyDie) * 25 +
                               (levelno % 3 == 0 ? std::int64_t(levelno / 3) * 50 : 0));
    totalBonus = saturated(std::int64_t(missionBonus) + timeBonus + killPointBonus);
    show_bonuses();
    doubleScoreBonus = saturated(2 * std::int64_t(totalBonus));
    // Only the single total is paid here. The doubled figure is just shown; DoubleCoinsReward()
    // pays the second half if the video is completed.
    add(prefs, keys::TotalCoins, totalBonus);
    set_text(doubleScoreText, std::to_string(doubleScoreBonus));
    co_await engine::wait_seconds(3);

    show(PausePanel, false);
    show(GamePlayPanel, false);
    co_await engine::wait_seconds(2);

    CustomAnalytics::logLevelCompleted(world(), "Level_ " + Level_Selection::loadedLevelName + "_",
                                       std::to_string(N) + "_LevelCompleted!");
    show(MissionCompletePanel, true);
    show(MissionSummaryPanel, true);
    co_await engine::wait_seconds(0.5);
    freeze_on_panel();
}

// Pays a smaller reward and records no progress. The time part is a fixed 5 and there is no extra
// for a boss: failing level 6 with three kills gives 60 + 5 + 75 = 140 coins.
engine::Sequence Game_Controller::MissionFailDialogueApear() {
    engine::Prefs& prefs = world().prefs();
    const std::int32_t N = get(prefs, keys::SelectLevel);
    timeBonus = 5;
    missionBonus = saturated(std::int64_t(N) * 10);
    killPointBonus = saturated(std::int64_t(EnemyDie) * 25);
    totalBonus = saturated(std::int64_t(missionBonus) + timeBonus + killPointBonus);
    show_bonuses();
    doubleScoreBonus = saturated(2 * std::int64_t(totalBonus));
    add(prefs, keys::TotalCoins, totalBonus);
    set_text(doubleScoreText, std::to_string(doubleScoreBonus));
    co_await engine::wait_seconds(3);

    show(PausePanel, false);
    show(GamePlayPanel, false);
    co_await engine::wait_seconds(1);

    CustomAnalytics::logLevelFailed(world(), "Level_ " + Level_Selection::loadedLevelName + "_",
                                    std::to_string(N) + "_LevelFailed!");
    show(GameOverPanel, true);
    show(MissionSummaryPanel, true);
    // Buttons already work during this half second, which is why the freeze goes through
    // freeze_on_panel() and not straight to the time scale.
    co_await engine::wait_seconds(0.5);
    freeze_on_panel();
}

// --- kill-point popups

void Game_Controller::EnemyPoints() {
    start_sequence(EnemyKillPoints());
}
void Game_Controller::EnemyBossPoints() {
    start_sequence(EnemyBossKillPoints());
}

// Counts from +0 to +25, the coins a kill is worth in the bonus. After +25 is shown, i is 26, so
// the label holds for 0.7 seconds and the popup closes, about 1.3 seconds of game time in all.
engine::Sequence Game_Controller::EnemyKillPoints() {
    show(killPoints, true);
    co_await engine::wait_seconds(0.1);
    int i = 0;
    co_await engine::wait_seconds(0.02);
    for (;;) {
        set_text(killPointText, fmt::format("+{}", i));
        i += 1;
        if (i < 26) {
            co_await engine::wait_seconds(0.02);
        } else {
            co_await engine::wait_seconds(0.7);
            break;
        }
    }
    show(killPoints, false);
}

engine::Sequence Game_Controller::EnemyBossKillPoints() {
    show(killPoints, true);
    co_await engine::wait_seconds(0.05);
    // The same boss bonus that MissionCompleteDialogueApear() pays: level 6 gives 2 * 50, so the
    // label runs from +0 to +100 inclusive.
    const int B = (levelno / 3) * 50;
    int i = 0;
    // Taken only when B is negative; with B at 0 the loop still shows "+0" once.
    if (i > B) {
        co_await engine::wait_seconds(0.7);
    } else {
        co_await engine::wait_seconds(0.0001);
        for (;;) {
            set_text(killPointText, fmt::format("+{}", i));
            i += 1;
            if (i <= B) {
                co_await engine::wait_seconds(0.0001);
            } else {
                co_await engine::wait_seconds(0.7);
                break;
            }
        }
    }
    show(killPoints, false);
}

// --- delayed scene changes

// A button pressed in the half second before the panel's freeze has set time scale 1 already:
// once a loading has started the freeze would stop its waits for good, so it does not fall.
void Game_Controller::freeze_on_panel() {
    if (!leaving_) set_time_scale(0.0f);
}

void Game_Controller::leave(engine::Sequence loading) {
    // Raised before the loading starts, so an outcome sequence still in its last wait finds it and
    // does not freeze the game.
    leaving_ = true;
    set_time_scale(1.0f);
    start_sequence(std::move(loading));
}

engine::Sequence Game_Controller::NextDelayLoading() {
    show(loadingPanel, true);
    co_await engine::wait_seconds(2);
    co_await engine::wait_seconds(0.5);
    engine::Prefs& prefs = world().prefs();
    // The stored level moves on only here, just before the load. RetryDelayLoading() leaves it
    // alone, so a retry plays the same level again.
    add(prefs, keys::SelectLevel, 1);
    world().load_scene(kBriefingScene);
}

engine::Sequence Game_Controller::RetryDelayLoading() {
    show(loadingPanel, true);
    co_await engine::wait_seconds(2);
    co_await engine::wait_seconds(0.5);
    world().load_scene(Level_Selection::loadedLevelName);
}

// Waits three seconds in all, half a second longer than the other two loadings.
engine::Sequence Game_Controller::MainMenuDelayLoading() {
    show(loadingPanel, true);
    co_await engine::wait_seconds(2);
    co_await engine::wait_seconds(0.5);
    co_await engine::wait_seconds(0.5);
    world().load_scene(kMainMenuScene);
}

// --- rewarded continues

void Game_Controller::WatchVideoHealth() {
    // Only notes the choice and lets time run again; the healing itself comes with
    // MoreHealthReward(), once the video is reported as completed.
    adRewardHealth = true;
    adRewardCoins = adRewardTime = false;
    show(HealthRewardedPanel, false);
    set_time_scale(1.0f);
}

void Game_Controller::WatchVideoTime() {
    adRewardTime = true;
    adRewardCoins = adRewardHealth = false;
    show(TimeRewardedPanel, false);
    set_time_scale(1.0f);
}

// Declining closes whichever of the two offers is open and resumes play; no reward flag is raised.
void Game_Controller::VideoNotWatch() {
    set_time_scale(1.0f);
    show(HealthRewardedPanel, false);
    show(TimeRewardedPanel, false);
}

void Game_Controller::MoreHealthReward(bool completed, const std::string&) {
    if (!completed) return;
    if (playerHealth_) playerHealth_->heal(rewarded_video::kHealthGrant);
    // The healing is immediate, while the panel and the flag follow over two seconds of game time,
    // so the time scale must not be 0 here.
    start_sequence(WaitHealthAdsClose());
}

engine::Sequence Game_Controller::WaitHealthAdsClose() {
    co_await engine::wait_seconds(1);
    show(HealthRewardedPanel, false);
    co_await engine::wait_seconds(1);
    adRewardHealth = false;
    set_time_scale(1.0f);
}

void Game_Controller::MoreTimeReward(bool completed, const std::string&) {
    if (!completed) return;
    show(TimeRewardedPanel, false);
    // The time bonus is worked out from gameTime at the end, so granted time also raises the coins
    // of a completed mission.
    gameTime += rewarded_video::kTimeGrant;
    adRewardTime = false;
}

void Game_Controller::DoubleCoinsReward(bool completed, const std::string&) {
    if (!completed) return;
    engine::Prefs& prefs = world().prefs();
    // Adds the same total a second time, so totalBonus must still hold what the outcome sequence
    // paid: after 545 coins another 545 follow, and the label changes to 1090.
    add(prefs, keys::TotalCoins, totalBonus);
    set_text(totalScoreText, std::to_string(doubleScoreBonus));
    adRewardCoins = false;
}

}  // namespace game
