// The rewarded-video network: loading and readiness, the video player in the overlay (above every
// scene, through scene changes, at time scale 0), skip and close, and the failure settings.
#include "platform/ad_network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "support/test_world.h"

using namespace engine;
using platform::AdListener;
using platform::AdNetwork;
using platform::AdNetworkSettings;
using platform::AdShowResult;
using testing_support::TestWorld;

namespace {

// Each callback is stored as one flat string in arrival order, so a test can check the last event
// or count an exact one. The error text is dropped and only "error" is kept, whatever the message
// says.
struct Recorder : AdListener {
    std::vector<std::string> events;
    void on_ad_ready(const std::string& p) override { events.push_back("ready " + p); }
    void on_ad_error(const std::string&) override { events.push_back("error"); }
    void on_ad_started(const std::string& p) override { events.push_back("started " + p); }
    void on_ad_finished(const std::string& p, AdShowResult r) override {
        events.push_back("finished " + p + " " + platform::to_string(r));
    }
    // Matches whole strings, not prefixes: "ready " counts only a ready event with an empty
    // placement name, not "ready rewardedVideo".
    int count(const std::string& e) const {
        return int(std::count(events.begin(), events.end(), e));
    }
};

// Short lengths that the tests step just under or just over: loaded at 1.5 s, skip allowed from 3
// s, video over at 6 s.
AdNetworkSettings quick() {
    AdNetworkSettings s;
    s.load_seconds = 1.5;
    s.video_seconds = 6.0;
    s.skip_after_seconds = 3.0;
    return s;
}

// A world with a scene whose full-screen button counts presses, and the network in the overlay.
struct AdsWorld {
    // The recorder is added before anything calls initialize, so it hears every event from the
    // first load on. The scene callback captures this, so an AdsWorld must stay where it was
    // built.
    explicit AdsWorld(AdNetworkSettings settings = quick()) {
        t.load("Below", [this](Scene& s) { add_behind(s); });
        net = &t.world.overlay().create("AdNetwork").add<AdNetwork>(settings);
        t.world.services().set<AdNetwork>(net);
        net->add_listener(&rec);
    }
    // rec is destroyed before t, which holds the network, so the network must let go of rec first.
    // net is a raw pointer; the service lookup decides whether it may still be used.
    ~AdsWorld() {
        if (t.world.services().find<AdNetwork>()) net->remove_listener(&rec);
    }
    // Stretched with zero offsets, the button fills the canvas, so a tap that gets past the video
    // has to raise behind_presses. Every scene built here adds to the same counter.
    void add_behind(Scene& s) {
        GameObject& canvas = s.create("Canvas");
        canvas.add<Canvas>().sort_order = 50;
        GameObject& b = s.create("Behind", &canvas);
        b.add<Image>().place(Anchor::stretch, {0, 0}, {0, 0});
        b.add<Button>().add_listener([this] { ++behind_presses; });
    }
    // 1.6 s is just past the 1.5 s load of quick(). A failed ASSERT leaves only this helper, and
    // the calling test carries on.
    void ready() {
        net->initialize("1234567", false);
        t.step_seconds(1.6);
        ASSERT_TRUE(net->is_ready("rewardedVideo"));
    }
    bool shown(std::string_view name) { return t.world.ui().find_element(name) != nullptr; }
    // Reads the label through unchecked pointers, so call it only while the player is on screen.
    std::string countdown() { return t.world.overlay().find("AdCountdown")->get<Text>()->text; }

    TestWorld t;
    AdNetwork* net = nullptr;
    Recorder rec;
    int behind_presses = 0;
};

TEST(AdNetworkLoad, ReadyAfterTheLoadAndAgainAfterEachShow) {
    AdsWorld w;
    EXPECT_FALSE(w.net->is_ready("rewardedVideo"));  // not initialised
    w.t.step_seconds(3);
    EXPECT_FALSE(w.net->is_ready("rewardedVideo"));
    w.net->initialize("1234567", true);
    EXPECT_TRUE(w.net->test_mode());
    // 1.4 s is short of the 1.5 s load, and the further 0.2 s makes 1.6 s and passes it.
    w.t.step_seconds(1.4);
    EXPECT_FALSE(w.net->is_ready("rewardedVideo"));
    EXPECT_EQ(w.rec.count("ready rewardedVideo"), 0);
    w.t.step_seconds(0.2);
    EXPECT_TRUE(w.net->is_ready("rewardedVideo"));
    EXPECT_TRUE(w.net->is_ready("another"));  // one loaded video serves any placement
    EXPECT_EQ(w.rec.count("ready rewardedVideo"), 1);

    w.net->show("rewardedVideo");
    // Showing uses up the loaded video at once, not when it closes.
    EXPECT_FALSE(w.net->is_ready("rewardedVideo"));
    w.t.step_seconds(6.1);
    ASSERT_TRUE(w.t.tap("AdClose"));
    // The 6.1 s on screen would have covered a 1.5 s load, yet nothing is ready here: loading
    // starts again only once the player has closed.
    EXPECT_FALSE(w.net->is_ready("rewardedVideo"));  // the next one loads
    w.t.step_seconds(1.6);
    EXPECT_TRUE(w.net->is_ready("rewardedVideo"));
    EXPECT_EQ(w.rec.count("ready rewardedVideo"), 2);
    // "another" was first asked about after the first load had been announced, so over two loads
    // it gets one ready event where rewardedVideo gets two.
    EXPECT_EQ(w.rec.count("ready another"), 1);
}

// An empty id gives an error event and a log line but leaves the network uninitialised, so a later
// call with a real id still works. After that the first call wins: neither the id nor the test
// mode of the second is taken.
TEST(AdNetworkLoad, InitialisesOnceAndNotWithoutAGameId) {
    AdsWorld w;
    LogCapture log;
    w.net->initialize("", false);
    EXPECT_FALSE(w.net->is_initialized());
    EXPECT_EQ(w.rec.count("error"), 1);
    EXPECT_TRUE(log.contains("no game id"));
    w.net->initialize("111", false);
    w.net->initialize("222", true);
    EXPECT_EQ(w.net->game_id(), "111");
    EXPECT_FALSE(w.net->test_mode());
}

TEST(AdNetworkPlayer, CoversTheSceneAndOutlivesASceneChange) {
    AdsWorld w;
    w.ready();
    ASSERT_TRUE(w.t.tap("Behind"));
    EXPECT_EQ(w.behind_presses, 1);

    w.net->show("rewardedVideo");
    EXPECT_TRUE(w.net->is_showing());
    EXPECT_EQ(w.rec.events.back(), "started rewardedVideo");
    w.t.step();
    EXPECT_TRUE(w.shown("AdScreen"));
    // Seconds left are rounded up: one frame into a 6 s video slightly less than 6 remains, and
    // the label still says 6.
    EXPECT_EQ(w.countdown(), "Reward in 6");
    // The tap aims at the button's place on screen and succeeds whatever receives it, so the
    // unchanged press count is the real check.
    ASSERT_TRUE(w.t.tap("Behind"));  // lands on the video
    EXPECT_EQ(w.behind_presses, 1);

    // The new scene gets the same full-screen button on the same counter, so the old count of 1
    // must also hold after the change.
    w.t.world.register_scene("Next", [&w](Scene& s) { w.add_behind(s); });
    w.t.world.load_scene("Next");
    w.t.step();
    EXPECT_EQ(w.t.world.scene_name(), "Next");
    EXPECT_TRUE(w.shown("AdScreen"));
    ASSERT_TRUE(w.t.tap("Behind"));
    EXPECT_EQ(w.behind_presses, 1);
    // The frames already stepped count too, so 6 s more takes the video past its end.
    w.t.step_seconds(6);
    ASSERT_TRUE(w.t.tap("AdClose"));
    EXPECT_EQ(w.rec.events.back(), "finished rewardedVideo finished");
    EXPECT_FALSE(w.shown("AdScreen"));
    ASSERT_TRUE(w.t.tap("Behind"));  // the scene below takes touches again
    EXPECT_EQ(w.behind_presses, 2);
}

TEST(AdNetworkPlayer, SkipAfterTheDelayCloseOnlyAtTheEnd) {
    AdsWorld w;
    w.ready();
    w.net->show("rewardedVideo");
    w.t.step_seconds(2.9);
    EXPECT_FALSE(w.shown("AdSkip"));
    EXPECT_FALSE(w.shown("AdClose"));
    // 6 - 2.9 leaves 3.1 s, which rounds up to 4.
    EXPECT_EQ(w.countdown(), "Reward in 4");
    w.t.step_seconds(0.2);
    EXPECT_TRUE(w.shown("AdSkip"));
    EXPECT_FALSE(w.shown("AdClose"));
    // 2.9 + 0.2 + 3 = 6.1 s, past the end: the close button takes the place of the skip button.
    w.t.step_seconds(3);
    EXPECT_FALSE(w.shown("AdSkip"));
    EXPECT_TRUE(w.shown("AdClose"));
    EXPECT_EQ(w.countdown(), "Reward earned");
    // The end of the video alone reports nothing: the player closes it.
    w.t.step_seconds(5);
    EXPECT_TRUE(w.net->is_showing());
    EXPECT_EQ(w.rec.count("finished rewardedVideo finished"), 0);
    ASSERT_TRUE(w.t.tap("AdClose"));
    EXPECT_EQ(w.rec.count("finished rewardedVideo finished"), 1);

    // Closing started the next load, so the second show needs another 1.6 s first. The 3.5 s that
    // follow fall between the skip delay of 3 s and the end at 6 s.
    w.t.step_seconds(1.6);
    w.net->show("rewardedVideo");
    w.t.step_seconds(3.5);
    ASSERT_TRUE(w.t.tap("AdSkip"));
    EXPECT_EQ(w.rec.events.back(), "finished rewardedVideo skipped");
    EXPECT_FALSE(w.net->is_showing());
    EXPECT_FALSE(w.shown("AdScreen"));
}

// With the time scale at 0 any timer on scaled time would stand still. Loading, the skip delay and
// the video length must all still pass, at 1.6, 3.1 and 6.1 s.
TEST(AdNetworkPlayer, RunsOnRealTimeWhileTheGameIsFrozen) {
    AdsWorld w;
    w.t.world.time().time_scale = 0.0f;
    w.net->initialize("1234567", false);
    w.t.step_seconds(1.6);
    ASSERT_TRUE(w.net->is_ready("rewardedVideo"));
    w.net->show("rewardedVideo");
    w.t.step_seconds(3.1);
    EXPECT_TRUE(w.shown("AdSkip"));
    w.t.step_seconds(3);
    ASSERT_TRUE(w.t.tap("AdClose"));
    EXPECT_EQ(w.rec.events.back(), "finished rewardedVideo finished");
    EXPECT_EQ(w.t.world.time().time_scale, 0.0f);  // the game's own pause is left alone
}

// The fail setting does not stop the load, so ready() still passes. The video opens and breaks off
// about a second in: still up at 0.9 s, gone at 1.1 s. The error event comes before the finished
// event, which is the last one recorded.
TEST(AdNetworkFailures, AFailingNetworkReportsFailedAndCloses) {
    AdNetworkSettings s = quick();
    s.fail = true;
    AdsWorld w(s);
    w.ready();
    LogCapture log;
    w.net->show("rewardedVideo");
    w.t.step_seconds(0.9);
    EXPECT_TRUE(w.shown("AdScreen"));
    w.t.step_seconds(0.2);
    EXPECT_FALSE(w.shown("AdScreen"));
    EXPECT_EQ(w.rec.events.back(), "finished rewardedVideo failed");
    EXPECT_EQ(w.rec.count("error"), 1);
    EXPECT_TRUE(log.contains("reported as failed"));
}

TEST(AdNetworkFailures, ShowWithoutAVideoFailsInTheNextFrame) {
    AdNetworkSettings s = quick();
    s.never_ready = true;
    AdsWorld w(s);
    w.net->initialize("1234567", false);
    // Forty times the normal load time, so a video that is merely slow would have arrived.
    w.t.step_seconds(60);
    EXPECT_FALSE(w.net->is_ready("rewardedVideo"));
    EXPECT_EQ(w.rec.count("ready rewardedVideo"), 0);
    w.net->show("rewardedVideo");
    EXPECT_EQ(w.rec.count("finished rewardedVideo failed"), 0);  // never inside the caller
    w.t.step();
    EXPECT_EQ(w.rec.count("finished rewardedVideo failed"), 1);
    EXPECT_FALSE(w.shown("AdScreen"));
}

// The second request gets its own failed result on the next frame, while the first video keeps
// playing.
TEST(AdNetworkFailures, ASecondShowWhileOneIsOnScreenFails) {
    AdsWorld w;
    w.ready();
    w.net->show("rewardedVideo");
    w.net->show("rewardedVideo");
    w.t.step();
    EXPECT_EQ(w.rec.count("finished rewardedVideo failed"), 1);
    EXPECT_TRUE(w.net->is_showing());
}

TEST(AdNetworkListeners, ARemovedListenerHearsNothing) {
    AdsWorld w;
    Recorder other;
    w.net->add_listener(&other);
    // Adding the same listener twice registers it once: one load gives one event, and a single
    // removal is enough.
    w.net->add_listener(&other);
    w.ready();
    // Nothing asked for a placement before this load, so the ready event carries an empty name.
    EXPECT_EQ(other.count("ready "), 1);
    w.net->remove_listener(&other);
    w.net->show("rewardedVideo");
    w.t.step_seconds(3.5);
    ASSERT_TRUE(w.t.tap("AdSkip"));
    // Only the ready event from before the removal is left; the start and the skip went to rec
    // alone.
    EXPECT_EQ(other.events.size(), 1u);
    EXPECT_EQ(w.rec.events.back(), "finished rewardedVideo skipped");
}

TEST(AdNetworkSettingsTest, ReadFromTheEnvironmentBadValuesKeepTheDefault) {
    struct Env {
        const char* name;
        const char* value;
    };
    // Both "1" and "true" switch a flag on. "soon" is no number and "-2" is negative, so those two
    // lengths must fall back to the defaults.
    const Env env[] = {{"ZB_ADS_FAIL", "1"},
                       {"ZB_ADS_NEVER_READY", "true"},
                       {"ZB_ADS_VIDEO_SECONDS", "4.5"},
                       {"ZB_ADS_SKIP_SECONDS", "soon"},
                       {"ZB_ADS_LOAD_SECONDS", "-2"}};
    for (const Env& e : env)
        ::setenv(e.name, e.value, 1);
    LogCapture log;
    AdNetworkSettings s = AdNetworkSettings::from_environment();
    // The environment belongs to the whole process, so the variables are cleared as soon as they
    // are read. The second read below then sees none of them, which also shows that the settings
    // are read afresh on each call.
    for (const Env& e : env)
        ::unsetenv(e.name);
    EXPECT_TRUE(s.fail);
    EXPECT_TRUE(s.never_ready);
    EXPECT_DOUBLE_EQ(s.video_seconds, 4.5);
    EXPECT_DOUBLE_EQ(s.skip_after_seconds, AdNetworkSettings{}.skip_after_seconds);
    EXPECT_DOUBLE_EQ(s.load_seconds, AdNetworkSettings{}.load_seconds);
    EXPECT_TRUE(log.contains("ZB_ADS_SKIP_SECONDS=\"soon\""));
    EXPECT_TRUE(log.contains("ZB_ADS_LOAD_SECONDS=\"-2\""));

    AdNetworkSettings plain = AdNetworkSettings::from_environment();
    EXPECT_FALSE(plain.fail);
    EXPECT_DOUBLE_EQ(plain.video_seconds, AdNetworkSettings{}.video_seconds);
}

TEST(AdNetworkSettingsTest, SecondsBeyondAnHourOrNoNumberAtAllAreRefusedWithOneLine) {
    // Accepted lengths run from 0 to 3600 with both ends included. "1e999" is too large for a
    // double and becomes infinity, so it must be refused like "inf".
    const struct {
        const char* value;
        bool taken;
    } cases[] = {{"1e300", false}, {"3601", false}, {"1e999", false}, {"inf", false},
                 {"nan", false},   {"-0.5", false}, {"3600", true},   {"0", true}};
    for (const char* name : {"ZB_ADS_LOAD_SECONDS", "ZB_ADS_VIDEO_SECONDS", "ZB_ADS_SKIP_SECONDS"})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(name) + "=" + k.value);
            ::setenv(name, k.value, 1);
            LogCapture log;
            AdNetworkSettings s = AdNetworkSettings::from_environment();
            ::unsetenv(name);
            const AdNetworkSettings d;
            // The -1.0 is never compared: a refused value is checked against the default instead.
            const double want = k.taken ? std::strtod(k.value, nullptr) : -1.0;
            // All three lengths are checked each time, so a value read into the wrong field shows
            // up. Only the variable that was set, with an accepted value, may differ from its
            // default.
            for (auto [var, got, def] :
                 {std::tuple{"ZB_ADS_LOAD_SECONDS", s.load_seconds, d.load_seconds},
                  {"ZB_ADS_VIDEO_SECONDS", s.video_seconds, d.video_seconds},
                  {"ZB_ADS_SKIP_SECONDS", s.skip_after_seconds, d.skip_after_seconds}})
                EXPECT_DOUBLE_EQ(got, std::string(var) == name && k.taken ? want : def) << var;
            EXPECT_EQ(log.lines().size(), k.taken ? 0u : 1u);
            EXPECT_EQ(log.count(std::string(name) + "=\"" + k.value + "\""), k.taken ? 0 : 1);
        }

    // The video a refused length leaves counts down from the default.
    ::setenv("ZB_ADS_VIDEO_SECONDS", "1e300", 1);
    AdNetworkSettings s = AdNetworkSettings::from_environment();
    ::unsetenv("ZB_ADS_VIDEO_SECONDS");
    AdsWorld w(s);
    w.ready();
    w.net->show("rewardedVideo");
    w.t.step();
    // The default length is 15 s, and one frame in it still rounds up to 15. The 6 s of quick()
    // plays no part, as these settings came from the environment.
    EXPECT_EQ(w.countdown(), "Reward in 15");
}

}  // namespace
