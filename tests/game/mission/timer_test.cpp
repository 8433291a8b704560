// The play-time counter: the time text, counting scaled time, saving and reporting on the back
// and Home keys, and what survives leaving the scene or the app.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "game/mission/timer.h"
#include "game/state/keys.h"
#include "platform/analytics.h"
#include "support/test_world.h"

using engine::Key;
using game::Timer;
using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

// Each event with the play time the store held when it arrived.
class RecordingAnalytics : public platform::AnalyticsService {
public:
    // Keeps a reference, so the preferences must outlive the recorder.
    explicit RecordingAnalytics(const engine::Prefs& prefs) : prefs_(prefs) {}
    struct Event {
        std::string name;
        float stored;
    };
    std::vector<Event> events;
    // Reads the store at the moment of the call, which lets a test tell whether the save came
    // before the report; reading it after the frame could not show the order.
    void log_event(std::string_view name) override {
        events.push_back({std::string(name), game::get(prefs_, game::keys::TimerValue)});
    }
    void set_collection_enabled(bool) override {}
    void check_dependencies(std::function<void(bool)> done) override { done(true); }

private:
    const engine::Prefs& prefs_;
};

void build_mission(engine::Scene& s) {
    s.create("PlayTime").add<Timer>();
}

// Presses (down and up within one frame) each key, then runs that frame.
void press(TestWorld& t, std::vector<Key> keys) {
    // The keys are captured by copy, so the callback does not depend on this function's parameter.
    t.world.inject_input([keys](engine::Input& in) {
        for (Key k : keys) {
            in.key_event(k, true);
            in.key_event(k, false);
        }
    });
    t.step();
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.world.services().set<platform::AnalyticsService>(&service);
        t.world.register_scene("Menu", [](engine::Scene& s) { s.create("Nothing"); });
        t.load("Mission", build_mission);
    }
    // The recorder ends before the world: take it out first.
    void TearDown() override { t.world.services().set<platform::AnalyticsService>(nullptr); }

    // Looked up anew on each call, because loading a scene replaces the object. Don't hold the
    // reference across change_scene().
    Timer& timer() { return *t.scene().find("PlayTime")->get<Timer>(); }
    float stored() { return game::get(t.world.prefs(), game::keys::TimerValue); }
    // The step completes the change. A timer in the new scene has not counted any time when this
    // returns, and the exact comparisons after it rely on that.
    void change_scene(const char* name) {
        t.world.load_scene(name);
        t.step();
    }

    // Must be declared before the recorder, whose initializer takes this world's preferences.
    TestWorld t;
    RecordingAnalytics service{t.world.prefs()};
};

}  // namespace

// A zero is put before the minutes whatever their length, so 600 seconds gives "010:00", not
// "10:00". Fractions are cut, not rounded: 9.99 gives 9 seconds. For 1e9, 16666666 whole minutes
// make 999999960 seconds and leave 40.
TEST(PlayTimeTextTest, MinutesAfterALeadingZeroAndTwoDigitSeconds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, "00:00"},
        {9.99f, "00:09"},
        {10.0f, "00:10"},
        {59.9f, "00:59"},
        {60.0f, "01:00"},
        {125.0f, "02:05"},
        {600.0f, "010:00"},
        {725.0f, "012:05"},
        {3725.0f, "062:05"},
        {6000.0f, "0100:00"},
        {1e9f, "016666666:40"},
        // not a play time: written as no time at all rather than garbage
        {-5.0f, "00:00"},
        {nan, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(game::play_time_text(seconds), text) << seconds;
}

TEST_F(TimerTest, AFreshInstallCountsFromZeroAndReportsOnBack) {
    EXPECT_EQ(timer().gameplaytime, 0.0f);
    EXPECT_EQ(timer().strtime, "");
    t.step_seconds(125.0);
    EXPECT_FALSE(t.world.prefs().has_key(game::keys::TimerValue.name));  // only a key saves
    EXPECT_EQ(timer().strtime, "02:05");

    engine::LogCapture log;
    press(t, {Key::back});
    // press() runs one more frame, whose time is counted before the save, so the stored value lies
    // slightly past 125. The tolerance covers that frame and the rounding of many small additions.
    EXPECT_NEAR(stored(), 125.0f, 0.05f);
    ASSERT_EQ(service.events.size(), 1u);
    EXPECT_EQ(service.events[0].name, "Game_Playing_Time:_02:05");
    EXPECT_TRUE(log.contains("Analytics: Game_Playing_Time:_02:05"));
}

// Two keys in one frame must give two events, so the checks for back and Home may not exclude each
// other.
TEST_F(TimerTest, BackAndHomeEachSaveAndReportOnTheirOwn) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::size_t events;
    };
    const Case cases[] = {
        {"back", {Key::back}, 1},
        {"home", {Key::home}, 1},
        {"both in one frame", {Key::back, Key::home}, 2},
        {"another key", {Key::enter}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the events are reset. The same timer runs on through the cases, so names and values
        // are compared with its current state, not with fixed numbers.
        service.events.clear();
        t.step_seconds(1.0);
        press(t, c.keys);
        ASSERT_EQ(service.events.size(), c.events);
        for (const auto& e : service.events) {
            EXPECT_EQ(e.name, "Game_Playing_Time:_" + timer().strtime);
            EXPECT_EQ(e.stored, timer().gameplaytime);  // saved before it was reported
        }
    }
}

// No release is sent, so the key stays down for all 30 frames; the report must hang on the press,
// not on the key being held.
TEST_F(TimerTest, AHeldKeyReportsOnlyWhenItGoesDown) {
    t.world.inject_input([](engine::Input& in) { in.key_event(Key::back, true); });
    t.step(30);
    EXPECT_EQ(service.events.size(), 1u);
}

TEST_F(TimerTest, PausedTimeDoesNotCount) {
    t.step_seconds(2.0);
    const float before = timer().gameplaytime;
    t.world.time().time_scale = 0.0f;
    t.step_seconds(5.0);
    EXPECT_EQ(timer().gameplaytime, before);
    // Keys still work at time scale 0. The frame of the press adds nothing either, so the saved
    // value matches exactly.
    press(t, {Key::back});
    EXPECT_EQ(stored(), before);
    t.world.time().time_scale = 1.0f;
    t.step_seconds(1.0);
    EXPECT_NEAR(timer().gameplaytime, before + 1.0f, 1e-3f);
}

// About 10 seconds are saved by Home and the next 20 are dropped, since leaving the scene does not
// write. The new timer starts from the saved 10, not from 30.
TEST_F(TimerTest, LeavingWithoutAKeyLosesTheTimeSinceTheLastPress) {
    t.step_seconds(10.0);
    press(t, {Key::home});
    const float saved = stored();
    EXPECT_NEAR(saved, 10.0f, 0.05f);

    t.step_seconds(20.0);
    change_scene("Menu");
    EXPECT_EQ(stored(), saved);

    change_scene("Mission");
    EXPECT_EQ(timer().gameplaytime, saved);
    EXPECT_EQ(timer().strtime, "");
}

TEST_F(TimerTest, EnablingLoadsTheStoredTotalAndClearsTheText) {
    Timer& counter = timer();
    t.step_seconds(3.0);
    // Changed behind the running timer's back: the new value counts only once the object is
    // switched off and on, and it then replaces the 3 seconds counted so far.
    game::set(t.world.prefs(), game::keys::TimerValue, 3725.5f);
    counter.game_object().set_active(false);
    counter.game_object().set_active(true);
    EXPECT_EQ(counter.gameplaytime, 3725.5f);
    EXPECT_EQ(counter.strtime, "");
    // The text stays empty until a frame is counted; 3725.5 seconds is 62 minutes and 5 whole
    // seconds.
    t.step();
    EXPECT_EQ(counter.strtime, "062:05");
}

TEST_F(TimerTest, AStoredValueThatIsNoPlayTimeIsReportedAndCountsFromZero) {
    // (NaN never gets in: the store itself refuses it.)
    for (float bad : {-30.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        game::set(t.world.prefs(), game::keys::TimerValue, bad);
        // Capturing starts before the reload, because the message is written while the new timer
        // reads its value. Both bad values must end as exactly 0, with one message each.
        engine::LogCapture log;
        change_scene("Mission");
        EXPECT_EQ(log.count("Play time: [load] stored TimerValue is"), 1);
        EXPECT_EQ(timer().gameplaytime, 0.0f);
    }
}

TEST(TimerAcrossRunsTest, TheNextRunStartsFromTheTotalSavedInSaveDb) {
    // Declared outside the inner scope so that the directory outlives both worlds. The first world
    // is destroyed before the second opens the same file, so the total can only come from disk.
    TempDir dir;
    {
        TestWorld first;
        // The store is opened before the mission loads, because the timer reads its total when it
        // is enabled.
        ASSERT_TRUE(first.world.prefs().open(dir / "save.db"));
        first.load("Mission", build_mission);
        first.step_seconds(65.0);
        press(first, {Key::back});
    }  // the app quits
    TestWorld second;
    ASSERT_TRUE(second.world.prefs().open(dir / "save.db"));
    second.load("Mission", build_mission);
    const Timer& timer = *second.scene().find("PlayTime")->get<Timer>();
    // The total is there before any frame has run, while the text needs the step below.
    EXPECT_NEAR(timer.gameplaytime, 65.0f, 0.05f);
    EXPECT_EQ(timer.strtime, "");
    second.step();
    EXPECT_EQ(timer.strtime, "01:05");
}
