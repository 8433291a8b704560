// The rewarded-video service over the real network and its video player: the stored game id, the
// request-id table, the developer log lines and the dispatch order of the completion signals.
#include "game/services/rewarded_ad_load.h"

#include <gtest/gtest.h>

#include "content/ad_services.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/services/ads_script.h"
#include "game/state/keys.h"
#include "platform/ad_network.h"
#include "support/ad_support.h"
#include "support/completion_signals.h"
#include "support/game_test_world.h"

using namespace game;
using engine::LogCapture;
using testing_support::GameTestWorld;

namespace {

using testing_support::kCompletionSignals;

// Drives the service as a player would: install, let a video load, show it, then close or skip it
// through its on-screen button. Signals raised on the way are collected in `raised`.
class RewardedVideo : public ::testing::Test {
protected:
    // Needs a loaded scene first, then installs and looks the service up. The assertion ends just
    // this helper, not the calling test, so `ads` would stay null there.
    void install(content::AdServicesSettings settings = testing_support::quick_ads()) {
        t.load("Menu", [](engine::Scene&) {});
        content::install_ad_services(t.world, settings);
        ads = RewardedAdLoad::current(t.world);
        ASSERT_NE(ads, nullptr);
    }
    // Longer than the load time of the quick settings, so a video is ready afterwards. It has to
    // be called again after each show, because a shown video is used up.
    void load_video() { t.step_seconds(0.6); }
    // Subscribes a recorder to every signal: `raised` lists signal numbers in raise order.
    void record_all() {
        // The index is captured by value and stored plus one, so the entry at index 0 is recorded
        // as signal 1.
        for (int i = 0; i < 5; ++i)
            kCompletionSignals[i]->subscribe([this, i] { raised.push_back(i + 1); });
    }
    // Plays past the end of the video and then closes it. The tap must succeed, so the test also
    // fails if the close button is not there by then.
    void watch_to_end() {
        t.step_seconds(2.1);
        ASSERT_TRUE(t.tap("AdClose"));
    }
    // Taps earlier than watch_to_end, while the video is still running, so the show ends as
    // skipped and not as finished.
    void skip() {
        t.step_seconds(1.1);
        ASSERT_TRUE(t.tap("AdSkip"));
    }
    // Dereferences the lookup directly, so it may be called only after install().
    platform::AdNetwork& network() { return *t.world.services().find<platform::AdNetwork>(); }

    GameTestWorld t;  // the signals start empty, as in a new run
    RewardedAdLoad* ads = nullptr;
    std::vector<int> raised;
};

// An empty store makes the first start write the id and set `start` to 1. The network must then
// receive the id as stored.
TEST_F(RewardedVideo, FirstStartSeedsTheBuiltInIdAndEveryStartReadsTheStore) {
    install();
    EXPECT_EQ(get(t.world.prefs(), keys::start), 1);
    EXPECT_EQ(get(t.world.prefs(), keys::OrvexId), "5937204");
    EXPECT_EQ(network().game_id(), "5937204");
    EXPECT_FALSE(network().test_mode());
    EXPECT_EQ(ads->myPlacementId, "rewardedVideo");
    EXPECT_EQ(ads->Id, 0);
}

// With `start` already 1 the seeding is skipped, so the stored id survives and reaches the
// network. Test mode comes from the settings, not from the store.
TEST_F(RewardedVideo, ALaterStartUsesTheIdTheRemoteSettingsStored) {
    set(t.world.prefs(), keys::start, 1);
    set(t.world.prefs(), keys::OrvexId, "4410021");
    content::AdServicesSettings s = testing_support::quick_ads();
    s.test_mode = true;
    install(s);
    EXPECT_EQ(get(t.world.prefs(), keys::OrvexId), "4410021");
    EXPECT_EQ(network().game_id(), "4410021");
    EXPECT_TRUE(network().test_mode());
}

TEST_F(RewardedVideo, AnEmptyStoredIdFallsBackToTheBuiltInOneForThisRun) {
    set(t.world.prefs(), keys::start, 1);
    set(t.world.prefs(), keys::OrvexId, "");
    // Created before install(), since the message about the empty id is logged during the
    // installation.
    LogCapture log;
    install();
    EXPECT_EQ(network().game_id(), "5937204");
    EXPECT_EQ(get(t.world.prefs(), keys::OrvexId), "");
    EXPECT_TRUE(log.contains("\"OrvexId\" is empty"));
}

// The service and the network live in the world's overlay, not in a scene. A second install must
// find them there and keep the same object; a duplicate would make two services answer one video.
TEST_F(RewardedVideo, LivesThroughSceneChangesAndIsInstalledOnce) {
    install();
    t.world.register_scene("Other", [](engine::Scene&) {});
    t.world.load_scene("Other");
    t.step();
    content::install_ad_services(t.world, testing_support::quick_ads());
    EXPECT_EQ(RewardedAdLoad::current(t.world), ads);
    EXPECT_EQ(t.world.overlay().find_components<RewardedAdLoad>().size(), 1u);
    EXPECT_EQ(t.world.overlay().find_components<platform::AdNetwork>().size(), 1u);
    load_video();
    EXPECT_TRUE(ads->RewardedReady());
}

// Ids 0 and 1 both pay signal 1, ids 2 to 5 pay the signal of their own number, and 6 and -1 pay
// none although their video plays to the end.
TEST_F(RewardedVideo, EachRequestIdRaisesItsSignalWithItsLogLines) {
    struct Case {
        int id;
        int signal;  // 0: none
    };
    install();
    record_all();
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 5},
                   Case{6, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.id);
        load_video();
        raised.clear();
        LogCapture log;
        ASSERT_TRUE(ads->RewardedReady());
        EXPECT_TRUE(ads->CheckOrvexRewardedAd());
        ads->ShowRewardedVideo(c.id);
        EXPECT_EQ(ads->Id, c.id);
        EXPECT_TRUE(network().is_showing());  // id 6 shows its video too
        EXPECT_TRUE(raised.empty());          // nothing before the video ends
        watch_to_end();
        EXPECT_EQ(raised, c.signal ? std::vector<int>{c.signal} : std::vector<int>{});
        const bool coins = c.id == 0 || c.id == 1;
        // count() matches parts of a line, so "in ad show" also finds "in ad show2" and "in ad
        // show3". For ids 0 and 1 that makes one request line plus two dispatch lines, 3 in total;
        // other ids give 1.
        EXPECT_EQ(log.count("in ad show"), coins ? 3 : 1);  // "in ad show", "...2", "...3"
        EXPECT_EQ(log.count("in ad show2"), coins ? 1 : 0);
        EXPECT_EQ(log.count("in ad show3"), coins ? 1 : 0);
        EXPECT_EQ(ads->Id, c.id);  // kept after the dispatch
    }
}

// "in ad show2" is logged on reaching the branch of signal 1, "in ad show3" only if that signal
// has a callback. The subscriber on signal 2 shows that callbacks elsewhere do not count.
TEST_F(RewardedVideo, WithoutACallbackOnSignalOneOnlyShow2IsLogged) {
    install();
    int others = 0;
    kCompletionSignals[1]->subscribe([&] { ++others; });
    for (int id : {0, 1}) {
        load_video();
        LogCapture log;
        ads->ShowRewardedVideo(id);
        watch_to_end();
        EXPECT_EQ(log.count("in ad show2"), 1);
        EXPECT_EQ(log.count("in ad show3"), 0);
    }
    EXPECT_EQ(others, 0);
}

// A skip is a result of its own: it pays nothing, but must not log the warning that a failed video
// gives.
TEST_F(RewardedVideo, ASkippedVideoGrantsNothingAndSaysNothing) {
    install();
    record_all();
    load_video();
    LogCapture log;
    ads->ShowRewardedVideo(3);
    skip();
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(log.contains("The ad did not finish due to an error."));
}

TEST_F(RewardedVideo, AFailedVideoWarnsAndGrantsNothing) {
    content::AdServicesSettings s = testing_support::quick_ads();
    s.network.fail = true;
    install(s);
    record_all();
    load_video();
    LogCapture log;
    ads->ShowRewardedVideo(5);
    // No button is tapped here: a failing video ends by itself within this time.
    t.step_seconds(1.1);
    EXPECT_FALSE(network().is_showing());
    EXPECT_TRUE(raised.empty());
    ASSERT_EQ(log.count("The ad did not finish due to an error."), 1);
    for (const engine::LogLine& l : log.lines()) {
        if (l.text == "The ad did not finish due to an error.") {
            EXPECT_EQ(l.level, engine::LogLevel::warning);
        }
    }
}

// The request stores its id before it tests readiness, and neither a refusal nor a payout clears
// it. So the refused 4 is what the next finished video pays, and the one after it too.
TEST_F(RewardedVideo, ARefusedRequestStillSetsTheIdThatALaterShowPays) {
    install();
    record_all();
    LogCapture log;
    ads->ShowRewardedVideo(4);  // the first video is still loading
    EXPECT_EQ(ads->Id, 4);
    EXPECT_FALSE(network().is_showing());
    EXPECT_TRUE(log.contains("Rewarded video is not ready at the moment! Please try again later!"));
    t.step();
    EXPECT_FALSE(log.contains("The ad did not finish due to an error."));  // nothing was shown

    load_video();
    ads->ShowOrvexRewardedAd();
    EXPECT_EQ(log.count("in ad show"), 1);  // no request of its own
    watch_to_end();
    EXPECT_EQ(raised, std::vector<int>{4});

    // A second finished report without a new request pays the same signal again.
    load_video();
    ads->ShowOrvexRewardedAd();
    watch_to_end();
    EXPECT_EQ(raised, (std::vector<int>{4, 4}));
}

// ShowOrvexRewardedAd passes straight to the network even when nothing is loaded. The network
// answers with a failed report, which takes the same warning path as a video that breaks off.
TEST_F(RewardedVideo, ShowWithoutAReadyVideoFailsThroughTheNetwork) {
    content::AdServicesSettings s = testing_support::quick_ads();
    s.network.never_ready = true;
    install(s);
    record_all();
    t.step_seconds(5);
    EXPECT_FALSE(ads->RewardedReady());
    LogCapture log;
    ads->ShowOrvexRewardedAd();  // no readiness test of its own
    t.step();
    EXPECT_EQ(log.count("The ad did not finish due to an error."), 1);
    EXPECT_TRUE(raised.empty());
}

// The dispatch compares the current id again after raising signal 1. The callback changes it from
// 1 to 3, so the later branch for 3 matches within the same report and signal 3 is paid before its
// own video has been watched.
TEST_F(RewardedVideo, ARequestMadeInsideSignalOneIsDispatchedInTheSameReport) {
    content::AdServicesSettings s = testing_support::quick_ads();
    s.network.load_seconds = 0;  // the next video is there as soon as the first one closes
    install(s);
    record_all();
    kCompletionSignals[0]->subscribe([this] { ads->ShowRewardedVideo(3); });
    t.step();
    ads->ShowRewardedVideo(1);
    watch_to_end();
    EXPECT_EQ(raised, (std::vector<int>{1, 3}));
    EXPECT_EQ(ads->Id, 3);
    EXPECT_TRUE(network().is_showing());  // the video asked for inside the dispatch
}

// The id is a single shared value, not one per video. The second request replaces 2 with 5, and
// one payout of signal 5 must remain; the extra step gives a late report of the first video the
// chance to show up.
TEST_F(RewardedVideo, OnlyTheVideoOfTheLastRequestCounts) {
    install();
    record_all();
    load_video();
    ads->ShowRewardedVideo(2);
    t.step_seconds(0.5);
    ads->ShowRewardedVideo(5);  // a new request while one is shown overwrites the id
    EXPECT_EQ(ads->Id, 5);
    watch_to_end();
    t.step();
    EXPECT_EQ(raised, std::vector<int>{5});
}

}  // namespace
