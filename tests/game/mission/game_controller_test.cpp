// The mission controller: start, the per-frame order, the buttons, the outcome sequences with
// their bonuses and progress writes, kill-point popups and the rewarded continues.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/log.h"
#include "support/mission_fixture.h"

using namespace game;
using testing_support::MissionFixture;
using testing_support::MissionSetup;

namespace {

// --- mission start

TEST(MissionStart, ResetsTheMissionAndAddsTheBossOnEveryThirdLevel) {
    // `total` is what TotalEnemies must read after the load: levels divisible by three get one
    // boss on top of the spawned enemies. Level 6 with 5 gives 6, level 3 with 0 gives 1 and level
    // 999 with 7 gives 8, while level 4 keeps its 3.
    struct Case {
        int level, enemies, total;
    };
    for (Case c : {Case{4, 3, 3}, Case{6, 5, 6}, Case{3, 0, 1}, Case{999, 7, 8}}) {
        MissionFixture m({.level = c.level, .enemies = c.enemies});
        // These statics are dirtied before the load because they belong to the class and outlive a
        // scene. Without the reset, nine old kills would count towards the new mission.
        Game_Controller::EnemyDie = 9;
        Game_Controller::healthValue = 0.2f;
        Game_Controller::adRewardCoins = true;
        set(m.prefs(), keys::HealthEquip, 4);
        set(m.prefs(), keys::GrenadeEquip, 7);
        // The two item flags must be cleared by the load, while the equip counts set above must
        // survive it and appear in the HUD as 4 and 7.
        m.prefs().set_int(keys::health_item(0), 1);
        m.prefs().set_int(keys::health_item(1), 1);
        m.load();
        EXPECT_EQ(Game_Controller::TotalEnemies, c.total) << c.level;
        EXPECT_EQ(Game_Controller::EnemyDie, 0);
        EXPECT_FLOAT_EQ(Game_Controller::healthValue, 1.0f);
        EXPECT_FALSE(Game_Controller::adRewardCoins);
        // The objective names the total with the boss included, so level 6 with five spawned
        // enemies says 6.
        EXPECT_EQ(m.gc->currentWord, "Kill " + std::to_string(c.total) + " terrorist!");
        EXPECT_EQ(m.gc->levelno, c.level);
        EXPECT_FLOAT_EQ(m.gc->gameTime, 300.0f);
        EXPECT_EQ(m.gc->Player, m.t.scene().find("FPS Player"));
        EXPECT_EQ(m.prefs().get_int(keys::health_item(0)), 0);
        EXPECT_EQ(m.prefs().get_int(keys::health_item(1)), 0);
        EXPECT_EQ(m.text("HealthCount"), "4");
        EXPECT_EQ(m.text("GrenadeCount"), "7");
        EXPECT_EQ(m.analytics.events.back(),
                  "level_started_LevelStarted_ My_Scene_Dust__" + std::to_string(c.level));
    }
}

TEST(MissionStart, TypesTheObjectiveLetterByLetterWithTheTypingSoundWhateverTheSetting) {
    // Level 6 adds a boss to the five enemies, hence the 6 in the expected sentence. The setting
    // is switched off before the load, so the ticks counted below show that typing ignores it.
    MissionFixture m({.level = 6, .enemies = 5});
    set(m.prefs(), keys::sound, 0);
    m.load();
    const std::string word = "Kill 6 terrorist!";
    EXPECT_EQ(m.text("ObjectiveText"), "");
    // Typing starts one second after the load: 59 frames leave the text empty and the 60th brings
    // the first letter.
    m.t.step_seconds(59.0 / 60);
    EXPECT_EQ(m.text("ObjectiveText"), "");
    m.t.step();
    EXPECT_EQ(m.text("ObjectiveText"), "K");
    m.t.step_seconds(0.2);
    EXPECT_EQ(m.text("ObjectiveText"), "Ki");
    // Two of the 17 characters are already out, so 15 more at 0.2 s each need 3 s.
    m.t.step_seconds(0.2 * double(word.size() - 2));
    EXPECT_EQ(m.text("ObjectiveText"), word);
    // One tick is played for each character, spaces included, so 17 in all.
    EXPECT_EQ(m.t.sounds().count("typing_tick"), int(word.size()));
    EXPECT_EQ(m.t.sounds().count("click"), 0);
    // Last letter: a frame, the letter pause, then 3 s on screen.
    m.t.step_seconds(0.2 + 2.9);
    EXPECT_EQ(m.text("ObjectiveText"), word);
    m.t.step_seconds(0.2);
    EXPECT_EQ(m.text("ObjectiveText"), "");
}

// --- the per-frame update

TEST(MissionFrame, HudFollowsTheCountersAndTheStoreUntilTheOutcome) {
    // Level 4 has no boss, so the total stays at the seven spawned enemies.
    MissionFixture m({.level = 4, .enemies = 7});
    m.load();
    m.kill();
    m.kill();
    m.kill();
    m.t.step();
    // The total comes first and the kills second. The pause panel below shows the total alone, not
    // the four still alive.
    EXPECT_EQ(m.text("EnemiesText"), "7/3");
    EXPECT_EQ(m.text("PauseEnemies"), "7");
    EXPECT_EQ(m.t.scene().find_any("FailEnemies")->get<engine::Text>()->colour,
              engine::Colour(1, 0, 0, 1));
    // The bar is redrawn from the static value on the next frame, so a change to it needs no call
    // to the controller.
    Game_Controller::healthValue = 0.4f;
    m.t.step();
    EXPECT_FLOAT_EQ(m.gc->healthImage->fill_amount, 0.4f);

    m.player().hit_points = 0;  // game over: the HUD counters freeze, the store counts go on
    m.t.step();
    // This fourth kill comes after the game is over. If the counters were still being drawn, the
    // text would turn to 7/4.
    m.kill();
    set(m.prefs(), keys::GrenadeEquip, 3);
    set(m.prefs(), keys::HealthEquip, 2);
    m.t.step();
    EXPECT_EQ(m.text("EnemiesText"), "7/3");
    EXPECT_EQ(m.text("GrenadeCount"), "3");
    EXPECT_EQ(m.gc->healthCount, 2);
}

TEST(MissionFrame, GameOverAtFiveHitPointsOrLess) {
    // The limit is inclusive: 5.0 ends the mission and 5.01 does not. Damage can carry the points
    // below zero, so -20 must count as dead as well.
    struct Case {
        float hp;
        bool over;
    };
    for (Case c : {Case{5.0f, true}, Case{5.01f, false}, Case{-20.0f, true}, Case{100.0f, false}}) {
        MissionFixture m({.level = 4, .enemies = 3});
        m.load();
        m.player().hit_points = c.hp;
        m.t.step();
        EXPECT_EQ(m.gc->gameOver, c.over) << c.hp;
        EXPECT_EQ(m.gc->isMissionFailApear, c.over) << c.hp;
    }
}

TEST(MissionFrame, BossIsCalledOnceWhenOnlyItIsLeftThenItsKillCompletes) {
    // Five regular enemies and the boss make a total of 6, so the boss is due once five kills are
    // counted.
    MissionFixture m({.level = 6, .enemies = 5});
    int radar = 0;
    m.load([&](engine::Scene&) {});
    // The hook can only be set after the load, because it lives on the controller that the scene
    // creates.
    m.gc->rebuildRadar = [&] { ++radar; };
    // Four of six leaves two to go, the boss and one regular enemy, which is too early to call it.
    for (int i = 0; i < 4; ++i)
        m.kill();
    m.t.step();
    EXPECT_EQ(m.boss_calls, 0);
    m.kill();
    // One enemy left is a state that lasts over many frames, so several are stepped here to show
    // that the boss call and the radar rebuild happen on the first of them only.
    m.t.step(3);
    EXPECT_EQ(m.text("EnemiesText"), "6/5");
    EXPECT_EQ(m.boss_calls, 1);
    EXPECT_EQ(radar, 1);
    EXPECT_FALSE(m.gc->missionComplete);
    m.kill();  // the boss
    m.t.step();
    EXPECT_TRUE(m.gc->missionComplete);
}

TEST(MissionFrame, EmptyMissionsResolveOnTheFirstFrame) {
    {
        // With no enemies and no boss the total is 0, and zero kills already reach it.
        MissionFixture m({.level = 4, .enemies = 0});  // nothing to kill: complete at once
        m.load();
        m.t.step();
        EXPECT_TRUE(m.gc->missionComplete);
        EXPECT_TRUE(m.shown("ObjectivePanel"));
    }
    {
        // The boss makes the total 1 with no kills yet, so the condition of only one left holds
        // from the start. The mission still has to wait for that kill.
        MissionFixture m({.level = 3, .enemies = 0});  // only the boss: called at once
        m.load();
        m.t.step();
        EXPECT_EQ(m.boss_calls, 1);
        EXPECT_FALSE(m.gc->missionComplete);
    }
}

TEST(MissionFrame, DyingAndTheLastKillInOneFrameStartBothOutcomes) {
    MissionFixture m({.level = 4, .enemies = 2});
    m.load();
    m.kill_all();
    // Three hit points lie under the limit of 5, so the next step finds the player dead and the
    // enemies gone at the same time.
    m.player().hit_points = 3;
    m.t.step();
    EXPECT_TRUE(m.gc->isMissionFailApear);
    EXPECT_TRUE(m.gc->isMissionCompleteApear);
    // Both pay at once; the failed panel comes first and its freeze holds the other.
    EXPECT_EQ(get(m.prefs(), keys::TotalCoins), (5 + 40 + 50) + (150 + 180 + 50));
    // The failed panel comes at 4 s and its freeze at 4.5 s, so the completed panel, due at 5 s,
    // is still about half a second away when time stops.
    m.t.step_seconds(4.6);
    EXPECT_TRUE(m.shown("LevelFailed"));
    EXPECT_FALSE(m.shown("LevelCompleted"));
    EXPECT_EQ(m.time_scale(), 0.0f);
    m.t.step_seconds(10);
    EXPECT_FALSE(m.shown("LevelCompleted"));
    ASSERT_TRUE(m.t.tap("Restart"));  // sets time scale 1: the complete sequence goes on too
    // The half second that was left runs out within this second, well before the 2.5 s loading of
    // the restart ends and replaces the scene.
    m.t.step_seconds(1.0);
    EXPECT_TRUE(m.shown("LevelCompleted"));
}

// --- buttons

TEST(MissionButtons, StartPauseResumeAndTheirSounds) {
    MissionFixture m;
    set(m.prefs(), keys::sound, 1);
    m.load();
    ASSERT_TRUE(m.t.tap("Start"));
    EXPECT_FALSE(m.shown("ObjectivePanel"));
    EXPECT_TRUE(m.shown("GamePlayPanel"));
    EXPECT_EQ(m.t.sounds().count("click"), 0);  // Start makes no click
    // The handler is called directly because a hidden button cannot be tapped. It must check the
    // panel itself and not act as a toggle that brings the objective back.
    m.gc->BtnController("Start");               // objective hidden: nothing
    EXPECT_FALSE(m.shown("ObjectivePanel"));

    ASSERT_TRUE(m.t.tap("Pause"));
    EXPECT_TRUE(m.shown("LevelPaused"));
    EXPECT_FALSE(m.shown("GamePlayPanel"));
    EXPECT_TRUE(m.gc->pause);
    EXPECT_EQ(m.time_scale(), 0.0f);
    EXPECT_EQ(m.analytics.events.back(), "Level__My_Scene_Dust_4_LevelPaused!");
    ASSERT_TRUE(m.t.tap("Resume"));
    EXPECT_FALSE(m.shown("LevelPaused"));
    EXPECT_TRUE(m.shown("GamePlayPanel"));
    EXPECT_EQ(m.time_scale(), 1.0f);
    // Pause and Resume give one click each. The count is cumulative, so it must still be 2 after
    // the silent press below.
    EXPECT_EQ(m.t.sounds().count("click"), 2);

    set(m.prefs(), keys::sound, 0);
    ASSERT_TRUE(m.t.tap("Pause"));
    EXPECT_EQ(m.t.sounds().count("click"), 2);
}

TEST(MissionButtons, RestartFromPauseReloadsAtOnceWithTheSameAllowanceAndEnemies) {
    // An allowance of 360 differs from the 300 seen on other missions, so a restart that fell back
    // to a default would show in the last check.
    MissionFixture m({.level = 7, .enemies = 4, .time_allowance = 360});
    m.load();
    m.kill();
    ASSERT_TRUE(m.t.tap("Start"));
    ASSERT_TRUE(m.t.tap("Pause"));
    const auto loads = m.t.world.scene_loads();
    ASSERT_TRUE(m.t.tap("Restart"));
    // The load happens within the tap itself. From the pause panel there is no loading wait,
    // unlike a restart from an outcome panel.
    EXPECT_EQ(m.t.world.scene_loads(), loads + 1);
    EXPECT_EQ(m.time_scale(), 1.0f);
    EXPECT_EQ(Game_Controller::EnemyDie, 0);
    EXPECT_EQ(Game_Controller::TotalEnemies, 4);
    EXPECT_FLOAT_EQ(m.gc->gameTime, 360.0f);
}

TEST(MissionButtons, PauseInTheFirstSecondsAfterAnOutcomeFreezesTheOutcome) {
    MissionFixture m({.level = 4, .enemies = 1});
    m.load();
    ASSERT_TRUE(m.t.tap("Start"));
    m.kill();
    m.t.step();
    ASSERT_TRUE(m.gc->isMissionCompleteApear);
    // One of the five seconds before the completed panel has now gone by. The waits of the
    // sequence run on game time, so they stop with the pause.
    m.t.step_seconds(1.0);
    ASSERT_TRUE(m.t.tap("Pause"));
    EXPECT_TRUE(m.shown("LevelPaused"));
    m.t.step_seconds(20);
    EXPECT_FALSE(m.shown("LevelCompleted"));
    ASSERT_TRUE(m.t.tap("Resume"));
    // The second before the pause and these 4.1 make 5.1 s of game time, just past the 5 s at
    // which the panel shows.
    m.t.step_seconds(4.1);
    EXPECT_TRUE(m.shown("LevelCompleted"));
}

TEST(MissionButtons, OutcomeButtonsLeaveAfterTheLoadingPanel) {
    // `select_level` is the stored level after leaving: Next moves it from 4 to 5, while Restart
    // and Menu leave it alone.
    struct Case {
        const char* panel_cause;  // "fail" or "win"
        const char* button;
        double seconds;
        const char* scene;
        int select_level;
    };
    const Case cases[] = {
        {"win", "Next", 2.5, "My_Level_Objective", 5}, {"win", "Restart", 2.5, "My_Scene_Dust", 4},
        {"win", "Menu", 3.0, "MainMenu", 4},           {"fail", "Restart", 2.5, "My_Scene_Dust", 4},
        {"fail", "Menu", 3.0, "MainMenu", 4},
    };
    for (const Case& c : cases) {
        MissionFixture m({.level = 4, .enemies = 1});
        std::string loaded;
        // The places the buttons lead to are registered as empty scenes, which is enough to see
        // that they were loaded.
        for (const char* name : {"My_Level_Objective", "MainMenu"})
            m.t.world.register_scene(name, [](engine::Scene&) {});
        m.load();
        if (std::string(c.panel_cause) == "win")
            m.kill();
        else
            m.player().hit_points = 0;
        // Six seconds pass the freeze of either outcome, 4.5 s for a failure and 5.5 s for a win,
        // so each button is pressed while time stands still.
        m.t.step_seconds(6);
        ASSERT_EQ(m.time_scale(), 0.0f);
        const auto loads = m.t.world.scene_loads();
        ASSERT_TRUE(m.t.tap(c.button)) << c.button;
        EXPECT_TRUE(m.shown("LoadingPanel"));
        // The load is bracketed: not there 0.1 s before its time, there 0.1 s after it. It also
        // shows that the loading runs on although the press was made at time scale 0.
        m.t.step_seconds(c.seconds - 0.1);
        EXPECT_EQ(m.t.world.scene_loads(), loads) << c.button;
        m.t.step_seconds(0.2);
        EXPECT_EQ(m.t.world.scene_name(), c.scene) << c.button;
        EXPECT_EQ(get(m.prefs(), keys::SelectLevel), c.select_level) << c.button;
    }
}

// Steps frames until `done` holds or `deadline` seconds have passed; the seconds it took, or a
// negative figure when the deadline passed first.
template <class Done>
double seconds_until(MissionFixture& m, Done done, double deadline) {
    const double frame = m.t.platform.frame_seconds();
    // The condition is checked before each step, so one that already holds gives 0 and costs no
    // frame. The deadline keeps a stuck sequence from looping for ever.
    for (int n = 0; n * frame < deadline; ++n) {
        if (done()) return n * frame;
        m.t.step();
    }
    return done() ? deadline : -1.0;
}

// The panel's freeze falls half a second after it shows. A press before it, on it or after it,
// and a press on the failed panel while the completion still runs behind it, all leave the
// panel after the usual loading, into a scene that is not frozen.
TEST(MissionButtons, OutcomeButtonsLeaveWhateverTheMomentOfThePress) {
    // In a "both" case the player dies on the last kill, so two sequences run together and the
    // completion may bring its own freeze while the failed panel is already loading another scene.
    struct Case {
        const char* cause;  // "win", "fail", or "both" (dying on the last kill: failed panel first)
        const char* panel;
        const char* button;
        double seconds;
        const char* scene;
        int select_level;
    };
    const Case cases[] = {
        {"win", "LevelCompleted", "Next", 2.5, "My_Level_Objective", 5},
        {"win", "LevelCompleted", "Restart", 2.5, "My_Scene_Dust", 4},
        {"win", "LevelCompleted", "Menu", 3.0, "MainMenu", 4},
        {"fail", "LevelFailed", "Restart", 2.5, "My_Scene_Dust", 4},
        {"fail", "LevelFailed", "Menu", 3.0, "MainMenu", 4},
        {"both", "LevelFailed", "Restart", 2.5, "My_Scene_Dust", 4},
        {"both", "LevelFailed", "Menu", 3.0, "MainMenu", 4},
    };
    // The moments below are built from this frame length, so they land just before, on and just
    // after the freeze at 0.5 s.
    const double frame = 1.0 / 60;
    // After the panel shows; the tap itself takes two frames, its release is the press.
    const double moments[] = {0.0, 0.25, 0.5 - 2 * frame, 0.5 - frame, 0.5, 0.5 + frame, 1.5};
    for (const Case& c : cases) {
        for (double moment : moments) {
            SCOPED_TRACE(std::string(c.cause) + " " + c.button + " at " + std::to_string(moment));
            MissionFixture m({.level = 4, .enemies = 1});
            for (const char* name : {"My_Level_Objective", "MainMenu"})
                m.t.world.register_scene(name, [](engine::Scene&) {});
            m.load();
            const std::string cause = c.cause;
            // Neither condition excludes the other: "both" passes the two of them, so the kill and
            // the death are seen in the same frame.
            if (cause != "fail") m.kill();
            if (cause != "win") m.player().hit_points = 0;
            // The helper returns -1 when the panel does not come in time. Six seconds cover the 4
            // s of the failed panel and the 5 s of the completed one.
            ASSERT_GE(seconds_until(
                          m, [&] { return m.shown(c.panel); }, 6.0),
                      0.0);
            m.t.step_seconds(moment);
            // The count is taken before the tap, so a load that came during the tap itself would
            // be noticed too.
            const auto loads = m.t.world.scene_loads();
            ASSERT_TRUE(m.t.tap(c.button));
            const double took = seconds_until(
                m, [&] { return m.t.world.scene_loads() != loads; }, 10.0);
            if (took < 0.0) {
                // A failure is recorded and the loop goes on, so one stuck combination does not
                // hide the results of the others, as an ASSERT would by leaving the test.
                ADD_FAILURE() << "still on the loading panel";
                continue;
            }
            // The clock starts after the tap, one frame later than the press, so that frame is
            // added back. A frame and a half of tolerance is 25 ms.
            EXPECT_NEAR(took + frame, c.seconds, 1.5 * frame);
            EXPECT_EQ(m.t.world.scene_name(), c.scene);
            EXPECT_EQ(get(m.prefs(), keys::SelectLevel), c.select_level);
            EXPECT_EQ(m.time_scale(), 1.0f);
        }
    }
}

// "Menu" on the pause panel in the seconds after an outcome is decided lets the outcome go on
// behind the loading; its freeze must not stop the loading either.
TEST(MissionButtons, MenuFromPauseAfterTheOutcomeIsDecidedLeaves) {
    // The outcome freezes time at 5.5 s and Menu needs 3 s. Pressed about 2.8 s in, the freeze
    // falls some 2.7 s into the loading and would hold it just short of its end. From the two
    // earlier moments the loading is over first.
    for (double moment : {0.5, 2.0, 2.8}) {
        SCOPED_TRACE(moment);
        MissionFixture m({.level = 4, .enemies = 1});
        m.t.world.register_scene("MainMenu", [](engine::Scene&) {});
        m.load();
        ASSERT_TRUE(m.t.tap("Start"));
        m.kill();
        m.t.step();
        m.t.step_seconds(moment);
        ASSERT_TRUE(m.t.tap("Pause"));
        ASSERT_TRUE(m.t.tap("Menu"));
        EXPECT_GE(seconds_until(
                      m, [&] { return m.t.world.scene_name() == "MainMenu"; }, 10.0),
                  0.0);
        EXPECT_EQ(m.time_scale(), 1.0f);
    }
}

TEST(MissionButtons, HealthPackAddsFiftyHitPointsAndHalfABar) {
    MissionFixture m;
    m.load();
    // With an empty store the call must change nothing. Otherwise it would heal for free and could
    // take the count below zero.
    m.gc->MoreHealthAdd();  // none carried: nothing happens
    EXPECT_FLOAT_EQ(m.player().hit_points, 100.0f);
    set(m.prefs(), keys::HealthEquip, 2);
    ASSERT_TRUE(m.t.tap("Start"));
    ASSERT_TRUE(m.t.tap("HealthPack"));
    EXPECT_FLOAT_EQ(m.player().hit_points, 150.0f);  // no cap
    // The bar starts at 1.0 and gains 0.5. Like the hit points it may pass its full value, so code
    // reading it cannot rely on a range of 0 to 1.
    EXPECT_FLOAT_EQ(Game_Controller::healthValue, 1.5f);
    EXPECT_EQ(get(m.prefs(), keys::HealthEquip), 1);
    EXPECT_EQ(m.text("HealthCount"), "1");
}

// --- outcome sequences

TEST(MissionOutcome, CompletionPaysAtOnceShowsThePanelAtFiveSecondsAndFreezesHalfASecondLater) {
    MissionFixture m({.level = 4, .enemies = 5});
    m.load();
    m.kill_all();
    m.t.step();
    // 150 for time, 180 for the mission and 5 x 25 for the kills make 455. The money is stored
    // before any panel shows, so leaving early does not lose it.
    EXPECT_EQ(get(m.prefs(), keys::TotalCoins), 455);  // from the first frame on
    EXPECT_EQ(m.text("TimeBonus"), "150");
    EXPECT_EQ(m.text("MissionBonus"), "180");
    EXPECT_EQ(m.text("KillPointBonus"), "125");
    EXPECT_EQ(m.text("TotalScore"), "455");
    EXPECT_EQ(m.text("DoubleScore"), "910");
    m.t.step_seconds(2.95);
    // Start was not tapped in this test, so the objective panel may be the one on screen in place
    // of the game panel.
    EXPECT_TRUE(m.gc->GamePlayPanel->active_self() || m.shown("ObjectivePanel"));
    m.t.step_seconds(0.1);
    EXPECT_FALSE(m.shown("GamePlayPanel"));
    // 2.95, 0.1 and 1.9 s add up to 4.95, just short of the panel. The next 0.1 s crosses the
    // five-second mark.
    m.t.step_seconds(1.9);
    EXPECT_FALSE(m.shown("LevelCompleted"));
    m.t.step_seconds(0.1);
    EXPECT_TRUE(m.shown("LevelCompleted"));
    EXPECT_TRUE(m.shown("MissionSummary"));
    EXPECT_EQ(m.analytics.events.back(), "level_completed_Level__My_Scene_Dust__4_LevelCompleted!");
    EXPECT_EQ(m.time_scale(), 1.0f);
    m.t.step_seconds(0.5);
    EXPECT_EQ(m.time_scale(), 0.0f);
}

TEST(MissionOutcome, FailurePaysAndShowsThePanelAtFourSeconds) {
    MissionFixture m({.level = 4, .enemies = 5});
    m.load();
    m.kill();
    m.kill();
    m.player().hit_points = 1;
    m.t.step();
    // A failure pays a flat 5, then 10 x level 4 = 40, and 2 x 25 for the kills: 95 together.
    EXPECT_EQ(get(m.prefs(), keys::TotalCoins), 95);
    EXPECT_EQ(m.text("DoubleScore"), "190");
    m.t.step_seconds(3.95);
    EXPECT_FALSE(m.shown("LevelFailed"));
    m.t.step_seconds(0.1);
    EXPECT_TRUE(m.shown("LevelFailed"));
    EXPECT_EQ(m.analytics.events.back(), "level_failed_Level__My_Scene_Dust__4_LevelFailed!");
    m.t.step_seconds(0.5);
    EXPECT_EQ(m.time_scale(), 0.0f);
    // No progress is written on a failure.
    EXPECT_EQ(m.prefs().get_int(keys::last_level("My_Scene_Dust")), 0);
}

TEST(MissionOutcome, BonusTable) {
    // A win pays half the allowance and 100 + 20 x level, a failure 5 and 10 x level. Each kill
    // adds 25 and a boss 50 x level / 3 more: on level 6, 6 x 25 + 100 = 250.
    struct Case {
        const char* what;
        int level, enemies, kills;
        float allowance;
        bool win;
        int time_rewards;
        int time, mission, kill_points, total;
    };
    const Case cases[] = {
        {"level 4 won", 4, 5, 5, 300, true, 0, 150, 180, 125, 455},
        {"level 6 won with the boss", 6, 5, 6, 300, true, 0, 150, 220, 250, 620},
        {"level 4 failed", 4, 5, 2, 300, false, 0, 5, 40, 50, 95},
        {"level 1 failed, no kills", 1, 3, 0, 180, false, 0, 5, 10, 0, 15},
        {"time reward once", 4, 5, 5, 300, true, 1, 170, 180, 125, 475},
        {"allowance 180", 2, 1, 1, 180, true, 0, 90, 140, 25, 255},
        {"allowance 500", 101, 1, 1, 500, true, 0, 250, 2120, 25, 2395},
    };
    for (const Case& c : cases) {
        MissionFixture m({.level = c.level, .enemies = c.enemies, .time_allowance = c.allowance});
        m.load();
        // One reward adds 40 s to the allowance, so the time bonus becomes 340 / 2 = 170 where it
        // was 150.
        for (int i = 0; i < c.time_rewards; ++i)
            m.gc->MoreTimeReward(true, "");
        // The level 6 case asks for six kills with five enemies spawned; the sixth is the boss.
        for (int i = 0; i < c.kills; ++i)
            m.kill();
        if (!c.win) m.player().hit_points = 0;
        m.t.step();
        EXPECT_EQ(m.gc->timeBonus, c.time) << c.what;
        EXPECT_EQ(m.gc->missionBonus, c.mission) << c.what;
        EXPECT_EQ(m.gc->killPointBonus, c.kill_points) << c.what;
        EXPECT_EQ(m.gc->totalBonus, c.total) << c.what;
        EXPECT_EQ(m.gc->doubleScoreBonus, 2 * c.total) << c.what;
        EXPECT_EQ(get(m.prefs(), keys::TotalCoins), c.total) << c.what;
    }
}

// An edited save can hold any level and any balance: pay-outs stop at the 32-bit limit instead
// of wrapping, and a balance never ends below 0.
TEST(MissionOutcome, EditedSavesNeitherWrapNorGoNegative) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        int level, coins;
        bool win;
        int mission, kill_points, total, coins_after;
    };
    // On level 200,000,001 the mission bonus would be 100 + 20 x level, over four billion, and the
    // boss bonus over three billion, so each part is capped before the sum is. For level -40 the
    // formula gives -700, which becomes 0 and leaves 150 + 25 = 175.
    const Case cases[] = {
        {"level 200,000,001 won, with its boss", 200000001, 0, true, kMax, kMax, kMax, kMax},
        {"level 2,147,483,646 failed on a big balance", kMax - 1, 2000000000, false, kMax, 0, kMax,
         kMax},
        {"a negative level pays no mission bonus", -40, 100, true, 0, 25, 175, 275},
        {"a negative balance comes back to 0", 1, -1000, false, 10, 0, 15, 0},
    };
    for (const Case& c : cases) {
        MissionFixture m({.level = c.level, .enemies = 1, .time_allowance = 300});
        set(m.prefs(), keys::TotalCoins, c.coins);
        m.load();
        if (c.win)
            m.kill_all();
        else
            m.player().hit_points = 0;
        m.t.step();
        EXPECT_EQ(m.gc->missionBonus, c.mission) << c.what;
        EXPECT_EQ(m.gc->killPointBonus, c.kill_points) << c.what;
        EXPECT_EQ(m.gc->totalBonus, c.total) << c.what;
        // The doubling is done in 64 bits here, since twice the limit would overflow an int in the
        // test itself.
        EXPECT_EQ(m.gc->doubleScoreBonus, std::min<std::int64_t>(2 * std::int64_t(c.total), kMax))
            << c.what;
        // A balance of -1000 plus a pay-out of 15 is still -985, so 0 is stored. Doubling
        // afterwards adds the 15 to that 0, not to the old debt.
        EXPECT_EQ(get(m.prefs(), keys::TotalCoins), c.coins_after) << c.what;
        m.gc->DoubleCoinsReward(true, "");
        EXPECT_EQ(get(m.prefs(), keys::TotalCoins),
                  std::min<std::int64_t>(std::int64_t(c.coins_after) + c.total, kMax))
            << c.what;
    }
    // The next level after the highest int does not exist, and adding one would overflow, so this
    // mission checks the stored level by itself.
    MissionFixture m({.level = kMax, .enemies = 1});
    for (const char* name : {"My_Level_Objective", "MainMenu"})
        m.t.world.register_scene(name, [](engine::Scene&) {});
    m.load();
    m.kill_all();
    m.t.step_seconds(6);
    ASSERT_TRUE(m.t.tap("Next"));
    m.t.step_seconds(3);
    EXPECT_EQ(get(m.prefs(), keys::SelectLevel), kMax);  // "Next" stays on the last level
}

TEST(MissionOutcome, ProgressAndUnlockWrites) {
    // From level 20 on a win opens the next location, 999 included, and 19 does not. Level 1000 is
    // past the range that records progress: it writes none of the three, yet still pays.
    struct Case {
        int level;
        bool opens_next_level, records_last, unlocks_location;
    };
    for (Case c : {Case{19, true, true, false}, Case{20, true, true, true},
                   Case{999, true, true, true}, Case{1000, false, false, false}}) {
        MissionFixture m({.scene = "My_Scene_Industrial", .level = c.level, .enemies = 1});
        set(m.prefs(), keys::isScene_Selected, 0);
        m.load();
        m.kill_all();
        m.t.step();
        const std::string s = "My_Scene_Industrial";
        // The key carries the number of the level just won, not of the one it opens: winning 19
        // writes entry 19.
        EXPECT_EQ(m.prefs().get_int(keys::level_open(s, c.level)), c.opens_next_level ? 1 : 0)
            << c.level;
        EXPECT_EQ(m.prefs().get_int(keys::last_level(s)), c.records_last ? c.level : 0) << c.level;
        EXPECT_EQ(m.prefs().get_int(keys::scene_unlock(1)), c.unlocks_location ? 1 : 0) << c.level;
        EXPECT_GT(get(m.prefs(), keys::TotalCoins), 0) << c.level;  // paid in every case
        const std::string unlock_event = "level_completed_My_Scene_Industrial__" +
                                         std::to_string(c.level) +
                                         "_LevelCompleted!_Next Scene Unlock";
        EXPECT_EQ(m.analytics.count(unlock_event), c.unlocks_location ? 1 : 0) << c.level;
        if (c.unlocks_location) {
            m.t.step_seconds(5.1);
            // The unlock event is sent on the first frame of the outcome and the completed event
            // with the panel at 5 s, which fixes their order. The exact size also rules out a
            // second unlock event from later frames.
            ASSERT_EQ(m.analytics.events.size(), 3u);  // started, unlock, then completed
            EXPECT_EQ(m.analytics.events[1], unlock_event);
            EXPECT_EQ(m.analytics.events[2], "level_completed_Level__My_Scene_Industrial__" +
                                                 std::to_string(c.level) + "_LevelCompleted!");
        }
    }
}

// Level 20 of a location opens the location after the one played, whether it came through
// selection (stored and played agree) or was opened by name with another one stored.
TEST(MissionOutcome, LevelTwentyOpensTheLocationAfterTheOnePlayed) {
    struct Case {
        const char* how;
        bool opened_by_name;
    };
    for (Case c : {Case{"through selection", false}, Case{"opened by name", true}}) {
        MissionFixture m({.scene = "My_Scene_Desert", .level = 20, .enemies = 1});
        set(m.prefs(), keys::isScene_Selected, c.opened_by_name ? 0 : 2);
        if (c.opened_by_name) game::Level_Selection::loadedLevelName.clear();
        m.load();
        m.kill_all();
        m.t.step();
        EXPECT_EQ(m.prefs().get_int(keys::scene_unlock(3)), 1) << c.how;
        EXPECT_EQ(m.prefs().get_int(keys::scene_unlock(1)), 0) << c.how;
    }
}

TEST(MissionOutcome, ReplayingAnEarlierLevelMovesTheLastLevelBackAndKeepsLaterLevelsOpen) {
    const std::string s = "My_Scene_Dust";
    engine::Prefs* prefs = nullptr;
    MissionFixture m({.level = 7, .enemies = 1});
    prefs = &m.prefs();
    // All levels up to 7 are marked open first, so that a replay which closed a later one would be
    // caught.
    for (int n = 0; n <= 7; ++n)
        prefs->set_int(keys::level_open(s, n), 1);
    prefs->set_int(keys::last_level(s), 7);
    set(*prefs, keys::SelectLevel, 3);
    m.load();
    m.kill_all();
    m.t.step();
    // The last level is simply the one just won, not the highest so far: it drops from 7 to 3.
    EXPECT_EQ(prefs->get_int(keys::last_level(s)), 3);
    for (int n = 0; n <= 7; ++n)
        EXPECT_EQ(prefs->get_int(keys::level_open(s, n)), 1) << n;
}

// --- kill-point popups

TEST(KillPoints, RegularPopupCountsToTwentyFiveAndHidesAfterAboutOnePointThreeSeconds) {
    MissionFixture m({.level = 4, .enemies = 5});
    m.load();
    m.kill();
    EXPECT_TRUE(m.shown("KillPoints"));
    std::vector<std::string> seen;
    double hidden_at = 0;
    // 120 frames are two seconds, enough for the whole popup. Only changes of the text are kept,
    // so a value that stays for several frames counts once.
    for (int f = 0; f < 120; ++f) {
        m.t.step();
        const std::string v = m.text("KillPointText");
        if (seen.empty() || seen.back() != v) seen.push_back(v);
        if (!m.shown("KillPoints") && hidden_at == 0) hidden_at = (f + 1) / 60.0;
    }
    EXPECT_EQ(seen.front(), "+0");
    EXPECT_EQ(seen.back(), "+25");
    // +0 to +25 are 26 values, so none may be skipped.
    EXPECT_EQ(seen.size(), 26u);
    // The sum is 0.1 + 0.52 + 0.7 = 1.32 s. At 60 frames a second, rounding each 0.02 s wait up to
    // two frames would stretch the count to about 0.87 s and miss the tolerance.
    EXPECT_NEAR(hidden_at, 0.1 + 26 * 0.02 + 0.7, 0.1);
}

TEST(KillPoints, BossPopupCountsOneValueAFrameToFiftyTimesTheLevelThird) {
    // The top is 50 x level / 3: 50 on level 3 and 100 on level 6.
    for (auto [level, top] : {std::pair{3, 50}, std::pair{6, 100}}) {
        MissionFixture m({.level = level, .enemies = 2});
        m.load();
        m.kill_all();
        std::vector<std::string> seen;
        // 200 frames leave room for the longer count of 101 values at one a frame.
        for (int f = 0; f < 200; ++f) {
            m.t.step();
            const std::string v = m.text("KillPointText");
            if (seen.empty() || seen.back() != v) seen.push_back(v);
        }
        EXPECT_EQ(seen.back(), "+" + std::to_string(top)) << level;
        // +0 (from the regular popup too) ... +top, one a frame
        EXPECT_GE(seen.size(), std::size_t(top)) << level;
    }
}

// --- rewarded continues

TEST(Rewards, GrantsOnlyForACompletedVideo) {
    MissionFixture m({.level = 4, .enemies = 1});
    m.load();
    m.gc->HealthRewardedPanel->set_active(true);
    m.gc->WatchVideoHealth();
    EXPECT_TRUE(Game_Controller::adRewardHealth);
    EXPECT_FALSE(Game_Controller::adRewardCoins);
    // A video that was not finished grants nothing and leaves the flag up, so the same request can
    // still be paid by a later completed one.
    m.gc->MoreHealthReward(false, "");
    EXPECT_FLOAT_EQ(m.player().hit_points, 100.0f);
    EXPECT_TRUE(Game_Controller::adRewardHealth);
    m.gc->MoreHealthReward(true, "");
    EXPECT_FLOAT_EQ(m.player().hit_points, 150.0f);
    m.t.step_seconds(1.9);
    EXPECT_TRUE(Game_Controller::adRewardHealth);  // cleared 2 s after the grant
    m.t.step_seconds(0.2);
    EXPECT_FALSE(Game_Controller::adRewardHealth);

    m.gc->WatchVideoTime();
    EXPECT_TRUE(Game_Controller::adRewardTime);
    m.gc->MoreTimeReward(false, "");
    EXPECT_FLOAT_EQ(m.gc->gameTime, 300.0f);
    m.gc->MoreTimeReward(true, "");
    EXPECT_FLOAT_EQ(m.gc->gameTime, 340.0f);
    // The time flag drops with the grant itself, unlike the health flag, which stays up for two
    // more seconds.
    EXPECT_FALSE(Game_Controller::adRewardTime);

    m.kill();
    m.t.step_seconds(6);
    ASSERT_TRUE(m.t.tap("DoubleCoins"));
    EXPECT_TRUE(Game_Controller::adRewardCoins);
    // The store began empty, so the balance equals the pay-out: with the 40 s gained above, 170 +
    // 180 + 25 = 375. The grants then bring it to 750 and 1125.
    const int paid = get(m.prefs(), keys::TotalCoins);
    m.gc->DoubleCoinsReward(false, "");
    EXPECT_EQ(get(m.prefs(), keys::TotalCoins), paid);
    m.gc->DoubleCoinsReward(true, "");
    EXPECT_EQ(get(m.prefs(), keys::TotalCoins), 2 * paid);
    EXPECT_EQ(m.text("TotalScore"), std::to_string(2 * paid));
    EXPECT_FALSE(Game_Controller::adRewardCoins);
    m.gc->DoubleCoinsReward(true, "");  // each completed call pays again
    EXPECT_EQ(get(m.prefs(), keys::TotalCoins), 3 * paid);
}

TEST(Rewards, DecliningHidesTheOffersAndLeavesTheFlags) {
    MissionFixture m;
    m.load();
    m.gc->TimeRewardedPanel->set_active(true);
    m.gc->adRewardTime = true;
    // Time is stopped by hand, as no offer was opened by the game here. Declining has to start it
    // again, or the mission would stay frozen.
    m.t.world.time().time_scale = 0;
    ASSERT_TRUE(m.t.tap("NoThanksTime"));
    EXPECT_FALSE(m.shown("TimeRewardedPanel"));
    EXPECT_EQ(m.time_scale(), 1.0f);
    EXPECT_TRUE(Game_Controller::adRewardTime);
}

}  // namespace
