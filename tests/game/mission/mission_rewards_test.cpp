// The mission's rewarded continues end to end: offers of extra health and extra time, the
// double-coins button, the videos in the overlay, grants through the completion signals, and the
// "video not available" dialog.
#include "game/mission/mission_rewards.h"

#include <gtest/gtest.h>

#include <memory>

#include "content/ad_services.h"
#include "content/mission_rewards_screen.h"
#include "game/services/rewarded_ad_load.h"
#include "platform/ad_network.h"
#include "support/ad_support.h"
#include "support/mission_fixture.h"

using namespace game;
using testing_support::MissionFixture;
using testing_support::MissionSetup;

namespace {

// These signals are static members, so their callbacks outlive a single mission or test. What one
// test leaves subscribed would still be there for the next, which is why the fixture clears them.
CompletionSignal* const kSignals[] = {&RewardedAdLoad::onRewardedVideoAdCompletedEvent3,
                                      &RewardedAdLoad::onRewardedVideoAdCompletedEvent4,
                                      &RewardedAdLoad::onRewardedVideoAdCompletedEvent5};

// Each test calls play() first; until then m and rewards are null and the helpers have nothing to
// work on. After play(), a test brings up an offer, taps its button, ends the video with watch()
// or skip(), and reads health, coins or time scale.
class MissionRewardsTest : public ::testing::Test {
protected:
    MissionRewardsTest() { clear_signals(); }
    // This body runs before the member m is destroyed, so the signals are already empty when the
    // mission is torn down.
    ~MissionRewardsTest() override { clear_signals(); }
    static void clear_signals() {
        for (CompletionSignal* s : kSignals)
            s->clear();
    }

    // A mission of `setup` with the ad services of the run and the mission's rewards; the
    // objective is dismissed and the first video has loaded.
    void play(MissionSetup setup, content::AdServicesSettings ads = testing_support::quick_ads(),
              bool dismiss_objective = true) {
        // On a second call in one test the new fixture is built before the assignment destroys the
        // old one. Tests that need a clean gap between missions reset m and clear the signals
        // themselves.
        m = std::make_unique<MissionFixture>(setup);
        content::install_ad_services(m->t.world, ads);
        // The scene owns the rewards component; the pointer kept here is good only until that
        // scene goes away or m is replaced.
        m->load([this](engine::Scene& s) { rewards = &content::add_mission_rewards(s, *m->gc); });
        m->t.step_seconds(0.6);
        if (dismiss_objective) {
            // A failed ASSERT in a helper returns from the helper, not from the test, so the test
            // body still runs on with the failure recorded.
            ASSERT_TRUE(m->t.tap("Start"));
        }
    }
    // Plays a video to its end and closes it. Tests read the grant straight after this call, with
    // no further step.
    void watch() {
        m->t.step_seconds(2.1);
        ASSERT_TRUE(m->t.tap("AdClose"));
    }
    // Leaves the video at 1.1 s, short of the 2.1 s that watch() gives it, so it ends through the
    // skip button and not as a completed one.
    void skip() {
        m->t.step_seconds(1.1);
        ASSERT_TRUE(m->t.tap("AdSkip"));
    }
    bool video_on_screen() {
        // The service pointer is used without a null check, so play() must have installed the ad
        // services first.
        return m->t.world.services().find<platform::AdNetwork>()->is_showing();
    }
    float hp() { return m->player().hit_points; }
    // Low health brings the HUD's button; its tap opens the offer.
    void open_health_offer() {
        // 25 is low enough for the offer yet not a lost mission: 35 brings no button, and 4 ends
        // the game. The step after it gives the game a frame to notice the new value.
        m->player().hit_points = 25;
        m->t.step();
        ASSERT_TRUE(m->t.tap("HealthOfferButton"));
        ASSERT_TRUE(m->shown("HealthRewardedPanel"));
    }

    std::unique_ptr<MissionFixture> m;
    MissionRewards* rewards = nullptr;
};

// --- extra health

TEST_F(MissionRewardsTest, LowHealthOffersAVideoOnceAndAWatchedOneAdds50) {
    // Level 2 is below the first level with a time offer, so play runs as soon as the objective is
    // dismissed and no other panel is in the way.
    play({.level = 2});
    m->player().hit_points = 35;
    m->t.step();
    EXPECT_FALSE(m->shown("HealthOfferButton"));
    m->player().hit_points = 25;
    m->t.step();
    // A button on the HUD, and the fight goes on: nothing freezes until the player asks.
    ASSERT_TRUE(m->shown("HealthOfferButton"));
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
    EXPECT_EQ(m->time_scale(), 1.0f);
    ASSERT_TRUE(m->t.tap("HealthOfferButton"));
    ASSERT_TRUE(m->shown("HealthRewardedPanel"));
    EXPECT_FALSE(m->shown("HealthOfferButton"));
    EXPECT_EQ(m->time_scale(), 0.0f);
    EXPECT_TRUE(m->shown("OfferShade"));
    m->t.tap("Pause");  // the HUD under the offer cannot be pressed
    EXPECT_FALSE(m->gc->pause);

    ASSERT_TRUE(m->t.tap("WatchVideoHealth"));
    // The flag goes up with the tap, before the video has ended, so it marks a request and not a
    // grant.
    EXPECT_TRUE(Game_Controller::adRewardHealth);
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
    EXPECT_TRUE(video_on_screen());
    EXPECT_EQ(m->time_scale(), 0.0f);  // the mission waits behind the video
    EXPECT_EQ(RewardedAdLoad::current(m->t.world)->Id, 3);
    watch();
    // 25 left plus the 50 granted makes 75.
    EXPECT_FLOAT_EQ(hp(), 75.0f);
    EXPECT_EQ(m->time_scale(), 1.0f);
    EXPECT_FALSE(m->shown("OfferShade"));
    m->t.step_seconds(2.1);
    EXPECT_FALSE(Game_Controller::adRewardHealth);

    // 20 is lower than the 25 that brought the button before, so the health level cannot be what
    // keeps it away now.
    m->player().hit_points = 20;
    m->t.step_seconds(1);
    EXPECT_FALSE(m->shown("HealthOfferButton"));  // once a mission
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
}

TEST_F(MissionRewardsTest, AnUntouchedOfferButtonGoesAfterItsSecondsAndPausesNothing) {
    play({.level = 2});
    m->player().hit_points = 25;
    m->t.step();
    ASSERT_TRUE(m->shown("HealthOfferButton"));
    const float alpha_then =
        m->t.scene().find("HealthOfferButton")->get<engine::UIElement>()->alpha;
    m->t.step_seconds(0.25);
    // Compares two samples of the pulse 0.25 s apart; a pulse that came back to the same alpha in
    // that time would fail here.
    EXPECT_NE(m->t.scene().find("HealthOfferButton")->get<engine::UIElement>()->alpha,
              alpha_then);  // it pulses
    // Paused, its seconds stand still with the game.
    ASSERT_TRUE(m->t.tap("Pause"));
    // The pause lasts longer than the button's whole life, so a countdown that ignored the pause
    // would have removed it by the time play resumes.
    m->t.step_seconds(rewards->healthOfferSeconds + 1);
    ASSERT_TRUE(m->t.tap("Resume"));
    EXPECT_TRUE(m->shown("HealthOfferButton"));
    // Waits until the button goes or the limit passes; the check that follows is what turns a
    // timeout into a failure.
    m->t.step_until([&] { return !m->shown("HealthOfferButton"); },
                    rewards->healthOfferSeconds + 0.5);
    EXPECT_FALSE(m->shown("HealthOfferButton"));
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
    EXPECT_EQ(m->time_scale(), 1.0f);
    m->player().hit_points = 12;
    m->t.step_seconds(1);
    EXPECT_FALSE(m->shown("HealthOfferButton"));  // once a mission

    // A lost mission takes the button down with the HUD's play.
    play({.level = 2});
    m->player().hit_points = 25;
    m->t.step();
    ASSERT_TRUE(m->shown("HealthOfferButton"));
    m->player().hit_points = 3;
    m->t.step(2);
    EXPECT_FALSE(m->shown("HealthOfferButton"));
}

TEST_F(MissionRewardsTest, BackKeyPausesResumesAndAnswersAnOpenOfferWithNo) {
    // Press and release each get their own step, so a second call counts as a new press and not as
    // a key still held.
    auto back = [&] {
        m->t.world.inject_input([](engine::Input& in) { in.key_event(engine::Key::back, true); });
        m->t.step();
        m->t.world.inject_input([](engine::Input& in) { in.key_event(engine::Key::back, false); });
        m->t.step();
    };
    play({.level = 2});
    back();
    ASSERT_TRUE(m->shown("LevelPaused"));
    EXPECT_TRUE(m->gc->pause);
    EXPECT_EQ(m->time_scale(), 0.0f);
    back();
    EXPECT_FALSE(m->shown("LevelPaused"));
    EXPECT_TRUE(m->shown("GamePlayPanel"));
    EXPECT_EQ(m->time_scale(), 1.0f);

    open_health_offer();
    back();
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
    EXPECT_FALSE(m->shown("LevelPaused"));  // one press, one answer
    EXPECT_EQ(m->time_scale(), 1.0f);
    EXPECT_FLOAT_EQ(hp(), 25.0f);

    // Leaving the app pauses play; it does nothing more to a mission already paused.
    m->t.platform.send_background();
    m->t.step(2);
    ASSERT_TRUE(m->shown("LevelPaused"));
    m->t.platform.send_background();
    m->t.step(2);
    EXPECT_TRUE(m->shown("LevelPaused"));
    EXPECT_EQ(m->time_scale(), 0.0f);
}

TEST_F(MissionRewardsTest, ASkippedVideoGrantsNothingAndPlayGoesOn) {
    play({.level = 2});
    open_health_offer();
    ASSERT_TRUE(m->t.tap("WatchVideoHealth"));
    skip();
    m->t.step();
    EXPECT_FLOAT_EQ(hp(), 25.0f);
    EXPECT_TRUE(Game_Controller::adRewardHealth);  // asked for, never granted
    EXPECT_EQ(m->time_scale(), 1.0f);
    // The request flag stays up after a skip, so it cannot tell whether a video is still awaited;
    // this query can.
    EXPECT_FALSE(rewards->waitingForVideo());
}

TEST_F(MissionRewardsTest, DecliningHealthResumesPlay) {
    play({.level = 2});
    open_health_offer();
    ASSERT_TRUE(m->t.tap("NoThanksHealth"));
    m->t.step();
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
    EXPECT_FALSE(m->shown("OfferShade"));
    EXPECT_EQ(m->time_scale(), 1.0f);
    EXPECT_FALSE(video_on_screen());
    EXPECT_FLOAT_EQ(hp(), 25.0f);
}

TEST_F(MissionRewardsTest, NoOfferForALostMission) {
    play({.level = 2});
    // 4 is also under the level that brings the health button, so the case shows that losing wins
    // over offering.
    m->player().hit_points = 4;  // game over, not a rescue
    m->t.step();
    EXPECT_TRUE(m->gc->gameOver);
    EXPECT_FALSE(m->shown("HealthRewardedPanel"));
}

TEST_F(MissionRewardsTest, NoOfferWhileTheObjectiveIsUp) {
    play({.level = 2}, testing_support::quick_ads(), /*dismiss_objective=*/false);
    m->player().hit_points = 25;
    m->t.step_seconds(1);
    EXPECT_FALSE(m->shown("HealthOfferButton"));
    // Health has been low all along, so dismissing the objective is enough to bring the button.
    ASSERT_TRUE(m->t.tap("Start"));
    EXPECT_TRUE(m->shown("HealthOfferButton"));
}

TEST_F(MissionRewardsTest, WithNoVideoReadyTheDialogSaysSoAndNothingIsGranted) {
    content::AdServicesSettings ads = testing_support::quick_ads();
    ads.network.never_ready = true;
    play({.level = 2}, ads);
    open_health_offer();
    ASSERT_TRUE(m->t.tap("WatchVideoHealth"));
    EXPECT_TRUE(m->shown("VideoNotAvailablePanel"));
    EXPECT_FALSE(video_on_screen());
    EXPECT_EQ(m->time_scale(), 0.0f);
    m->t.tap("Pause");
    EXPECT_FALSE(m->gc->pause);
    ASSERT_TRUE(m->t.tap("VideoNotAvailableOk"));
    EXPECT_FALSE(m->shown("VideoNotAvailablePanel"));
    EXPECT_EQ(m->time_scale(), 1.0f);
    // Leaves time for a late grant to show itself before health is read.
    m->t.step_seconds(3);
    EXPECT_FLOAT_EQ(hp(), 25.0f);
}

// --- extra time

TEST_F(MissionRewardsTest, TimeIsOfferedWhenTheObjectiveIsDismissedFromLevelFour) {
    struct Case {
        int level;
        bool offered;
    };
    // Levels 3 and 4 sit on either side of the limit; 1 and 12 check that it holds further out.
    for (Case c : {Case{1, false}, Case{3, false}, Case{4, true}, Case{12, true}}) {
        SCOPED_TRACE(c.level);
        play({.level = c.level});
        EXPECT_EQ(m->shown("TimeRewardedPanel"), c.offered);
        EXPECT_EQ(m->time_scale(), c.offered ? 0.0f : 1.0f);
        // The old mission goes first and the signals are emptied after it, so the next level
        // starts with no subscriptions left over.
        m.reset();
        clear_signals();
    }
}

TEST_F(MissionRewardsTest, AWatchedTimeVideoAdds40SecondsOfAllowance) {
    play({.level = 4});
    ASSERT_TRUE(m->t.tap("WatchVideoTime"));
    EXPECT_TRUE(Game_Controller::adRewardTime);
    EXPECT_EQ(RewardedAdLoad::current(m->t.world)->Id, 4);
    watch();
    // The 300 s allowance plus 40 makes 340.
    EXPECT_FLOAT_EQ(m->gc->gameTime, 340.0f);
    EXPECT_FALSE(Game_Controller::adRewardTime);
    EXPECT_EQ(m->time_scale(), 1.0f);
    EXPECT_FALSE(m->shown("TimeRewardedPanel"));
    // The allowance is worth 20 more time bonus on completion: 170 instead of 150.
    m->kill_all();
    m->t.step();
    // Both bonuses are half the allowance: 300 / 2 = 150 and 340 / 2 = 170.
    EXPECT_EQ(m->gc->timeBonus, 170);
}

TEST_F(MissionRewardsTest, DecliningTimeKeepsTheAllowance) {
    play({.level = 4});
    ASSERT_TRUE(m->t.tap("NoThanksTime"));
    EXPECT_FALSE(m->shown("TimeRewardedPanel"));
    EXPECT_EQ(m->time_scale(), 1.0f);
    m->t.step_seconds(3);
    EXPECT_FLOAT_EQ(m->gc->gameTime, 300.0f);
    EXPECT_FALSE(m->shown("TimeRewardedPanel"));
}

// --- double coins

TEST_F(MissionRewardsTest, DoubleCoinsPaysTheTotalAgainOnceAndKeepsThePanelFrozen) {
    play({.level = 4, .enemies = 5});
    ASSERT_TRUE(m->t.tap("NoThanksTime"));
    m->kill_all();
    // Long enough after the last kill for the outcome panel to be up and play to be frozen, as the
    // next checks require.
    m->t.step_seconds(5.6);
    ASSERT_TRUE(m->shown("LevelCompleted"));
    ASSERT_EQ(m->time_scale(), 0.0f);
    ASSERT_EQ(m->gc->totalBonus, 455);  // level 4, 300 s, 5 kills
    EXPECT_EQ(get(m->prefs(), keys::TotalCoins), 455);

    set(m->prefs(), keys::sound, 1);
    // Sound is switched on before this count is taken; with it off, an unchanged count would prove
    // nothing about the button.
    const int clicks = m->t.sounds().count("click");
    ASSERT_TRUE(m->t.tap("DoubleCoins"));
    EXPECT_EQ(m->t.sounds().count("click"), clicks);  // the one button that does not click
    EXPECT_TRUE(Game_Controller::adRewardCoins);
    EXPECT_TRUE(video_on_screen());
    m->t.tap("Next");  // under the video
    EXPECT_EQ(m->time_scale(), 0.0f);
    watch();
    // The 455 was already banked on completion, and the video pays the same total again: 455 + 455
    // = 910.
    EXPECT_EQ(get(m->prefs(), keys::TotalCoins), 910);
    EXPECT_EQ(m->text("TotalScore"), "910");
    EXPECT_FALSE(Game_Controller::adRewardCoins);
    EXPECT_EQ(m->time_scale(), 0.0f);  // still the frozen outcome panel
    EXPECT_TRUE(m->shown("LevelCompleted"));

    // The same wait that play() gives the first video to load, so a missing video is not what
    // makes the second tap do nothing.
    m->t.step_seconds(0.6);
    m->t.tap("DoubleCoins");
    EXPECT_FALSE(video_on_screen());
    EXPECT_EQ(get(m->prefs(), keys::TotalCoins), 910);
}

TEST_F(MissionRewardsTest, ASkippedDoubleCoinsVideoPaysNothingAndCanBeTriedAgain) {
    play({.level = 4, .enemies = 5});
    ASSERT_TRUE(m->t.tap("NoThanksTime"));
    m->kill_all();
    m->t.step_seconds(5.6);
    ASSERT_TRUE(m->t.tap("DoubleCoins"));
    skip();
    m->t.step();
    // The 455 is the mission's own pay, banked before the video; the skip neither adds to it nor
    // takes it back.
    EXPECT_EQ(get(m->prefs(), keys::TotalCoins), 455);
    EXPECT_EQ(m->time_scale(), 0.0f);
    m->t.step_seconds(0.6);
    ASSERT_TRUE(m->t.tap("DoubleCoins"));
    watch();
    EXPECT_EQ(get(m->prefs(), keys::TotalCoins), 910);
}

// --- subscriptions

TEST_F(MissionRewardsTest, GrantsListenOnlyWhileTheMissionIsLoaded) {
    // Exactly one callback for each signal matters: a second one would let a single video pay
    // twice.
    play({.level = 2});
    for (CompletionSignal* s : kSignals)
        EXPECT_EQ(s->size(), 1u);
    rewards->game_object().set_active(false);
    for (CompletionSignal* s : kSignals)
        EXPECT_FALSE(s->has_callbacks());
    // Switched back on before the scene change, so that the subscriptions are checked against
    // leaving the scene with the component active, not already disabled.
    rewards->game_object().set_active(true);
    m->t.world.register_scene("Elsewhere", [](engine::Scene&) {});
    m->t.world.load_scene_now("Elsewhere");
    for (CompletionSignal* s : kSignals)
        EXPECT_FALSE(s->has_callbacks());
}

}  // namespace
