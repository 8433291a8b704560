// The analytics wrapper: every event of a run reaches the backend under its final name with the
// developer log lines in order, a failing backend is swallowed with one line, and consent reads.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/services/custom_analytics.h"
#include "game/state/keys.h"
#include "platform/analytics.h"
#include "support/game_test_world.h"

using game::CustomAnalytics;
using Names = std::vector<std::string>;

namespace {

// Records what the wrapper hands over; can be told to fail the way a broken SDK would.
class RecordingAnalytics : public platform::AnalyticsService {
public:
    // Names in arrival order, kept as own strings because log_event gets a view that need not
    // outlive the call.
    Names names;
    std::function<void()> fail;  // runs inside log_event when set
    // The hook runs before the name is stored, so a hook that throws leaves `names` untouched. The
    // failure test depends on that order when it expects an empty list. An unset hook is skipped.
    void log_event(std::string_view name) override {
        if (fail) fail();
        names.emplace_back(name);
    }
    void set_collection_enabled(bool) override {}
    // Answers at once, inside the call, that the dependencies are present, so no test has to step
    // the world for it.
    void check_dependencies(std::function<void(bool)> done) override { done(true); }
};

// Puts the recording backend into a bare test world and captures the log beside it, so a test can
// compare what was sent with what was logged.
class CustomAnalyticsTest : public ::testing::Test {
protected:
    // The world is handed the address of a fixture member, so that member has to stay alive as
    // long as the world can use it.
    void SetUp() override { t.world.services().set<platform::AnalyticsService>(&service); }

    // Reduces the captured lines to their texts in order. Comparing the whole list, rather than
    // searching it, makes an extra, missing or swapped line fail the test; levels have to be
    // checked separately.
    Names log_texts() const {
        Names out;
        for (const auto& l : log.lines())
            out.push_back(l.text);
        return out;
    }

    RecordingAnalytics service;  // before the world: outlives it
    // Also declared before the world, so it is already capturing while the world is built. A test
    // that compares the full log without clearing it first relies on that set-up logging nothing.
    engine::LogCapture log;
    testing_support::TestWorld t;
};

// A std::string rather than a literal, so that `scene + "_"` concatenates. At namespace scope the
// captureless lambdas of the table can use it.
const std::string scene = "My_Scene_Dust";  // the selected location in the examples below

}  // namespace

// One row an event of a typical run, called the way its screen calls it (level 3, level 21 for
// the next-location unlock, 125 s of play), then the wrapper's forms that no screen uses.
TEST_F(CustomAnalyticsTest, EveryEventReachesTheBackendUnderItsFinalName) {
    // One row pairs a call with the exact names the backend must get and the exact log texts, both
    // in order. The two lists differ where a wrapper form logs more than it sends.
    struct Case {
        const char* moment;
        std::function<void(engine::World&)> call;
        Names received;
        Names log;
    };
    // Blanks are treated differently by form, and the rows pin this down. Design events turn every
    // blank into an underscore, as "Game Playing Time: 02:05" becomes "Game_Playing_Time:_02:05".
    // The level forms replace them in some arguments and keep them in others, so a shared clean-up
    // step for all forms would change names the backend receives.
    const std::vector<Case> cases = {
        {"menu starts",
         [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "Game_Start_MainMenu"); },
         {"Game_Start_MainMenu"},
         {"Analytics: Game_Start_MainMenu"}},
        {"settings",
         [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "Game_Setting"); },
         {"Game_Setting"},
         {"Analytics: Game_Setting"}},
        {"exit",
         [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "Game_Exit"); },
         {"Game_Exit"},
         {"Analytics: Game_Exit"}},
        {"menu to store",
         [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "Game_Weapons_Store"); },
         {"Game_Weapons_Store"},
         {"Analytics: Game_Weapons_Store"}},
        {"store shown, 8 slots",
         [](engine::World& w) {
             // Eight equal calls must give eight names and eight lines: repeated events are
             // neither merged nor dropped.
             for (int slot = 0; slot < 8; ++slot)
                 CustomAnalytics::logDesignEvent(w, "Weapons_Store");
         },
         Names(8, "Weapons_Store"), Names(8, "Analytics: Weapons_Store")},
        {"store back",
         [](engine::World& w) {
             CustomAnalytics::logDesignEvent(w, "WeaponsSelection_GOTO_MainMenu");
         },
         {"WeaponsSelection_GOTO_MainMenu"},
         {"Analytics: WeaponsSelection_GOTO_MainMenu"}},
        {"store to selection",
         [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "GOTO_LevelSelection"); },
         {"GOTO_LevelSelection"},
         {"Analytics: GOTO_LevelSelection"}},
        {"level button",
         [](engine::World& w) {
             CustomAnalytics::logDesignEvent(
                 w, scene + "_" + std::to_string(3) + "_Level_Objective_Loading!");
         },
         {"My_Scene_Dust_3_Level_Objective_Loading!"},
         {"Analytics: My_Scene_Dust_3_Level_Objective_Loading!"}},
        {"briefing to mission",
         [](engine::World& w) {
             CustomAnalytics::logDesignEvent(w,
                                             scene + "_" + std::to_string(3) + "_Level_Loading!");
         },
         {"My_Scene_Dust_3_Level_Loading!"},
         {"Analytics: My_Scene_Dust_3_Level_Loading!"}},
        {"mission start",
         [](engine::World& w) {
             // The wrapper puts an underscore between level and number, and the level text already
             // ends in one, hence "Dust__3". This form keeps the blank after "LevelStarted_". It
             // logs three lines, and the second joins "level_started" to the level without the
             // underscore that the sent name has.
             CustomAnalytics::logLevelStarted(w, "LevelStarted_ " + scene + "_", std::to_string(3));
         },
         {"level_started_LevelStarted_ My_Scene_Dust__3"},
         {"level  LevelStarted_ My_Scene_Dust_",
          "Analytics: level_startedLevelStarted_ My_Scene_Dust__3",
          "Analytics: logLevelStarted:LevelStarted_ My_Scene_Dust_:3"}},
        {"pause",
         [](engine::World& w) {
             // The same kind of text as in the level events, but sent as a design event: the blank
             // in "Level_ My_Scene_Dust" becomes a second underscore, giving
             // "Level__My_Scene_Dust".
             CustomAnalytics::logDesignEvent(
                 w, "Level_ " + scene + "_" + std::to_string(3) + "_LevelPaused!");
         },
         {"Level__My_Scene_Dust_3_LevelPaused!"},
         {"Analytics: Level__My_Scene_Dust_3_LevelPaused!"}},
        {"next location opened",
         [](engine::World& w) {
             // The last argument carries more than the number: "21_LevelCompleted!_Next Scene
             // Unlock" follows the joining underscore as it is, with its two blanks kept.
             CustomAnalytics::logLevelCompleted(
                 w, scene + "_", std::to_string(21) + "_LevelCompleted!_Next Scene Unlock");
         },
         {"level_completed_My_Scene_Dust__21_LevelCompleted!_Next Scene Unlock"},
         {"Analytics: level_completed_My_Scene_Dust__21_LevelCompleted!_Next Scene Unlock"}},
        {"mission complete",
         [](engine::World& w) {
             // Unlike the started form without a world, this one replaces blanks in the level
             // text: "Level_ My_Scene_Dust_" is sent as "Level__My_Scene_Dust_". The joining
             // underscore and "3_LevelCompleted!" then follow.
             CustomAnalytics::logLevelCompleted(w, "Level_ " + scene + "_",
                                                std::to_string(3) + "_LevelCompleted!");
         },
         {"level_completed_Level__My_Scene_Dust__3_LevelCompleted!"},
         {"Analytics: level_completed_Level__My_Scene_Dust__3_LevelCompleted!"}},
        {"mission failed",
         [](engine::World& w) {
             // Built like the completed event, blank replacement included, and without the
             // additional log line that the failed form with a world name writes.
             CustomAnalytics::logLevelFailed(w, "Level_ " + scene + "_",
                                             std::to_string(3) + "_LevelFailed!");
         },
         {"level_failed_Level__My_Scene_Dust__3_LevelFailed!"},
         {"Analytics: level_failed_Level__My_Scene_Dust__3_LevelFailed!"}},
        {"play time",
         [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "Game Playing Time: 02:05"); },
         {"Game_Playing_Time:_02:05"},
         {"Analytics: Game_Playing_Time:_02:05"}},
        // Forms with a world name: the level's blanks go in every one of them.
        {"started with world",
         [](engine::World& w) {
             // "World One" appears in neither the sent name nor the log. "Level 2 x" becomes
             // "Level_2_x", while "5 y" keeps its blank because the last argument is passed
             // through unchanged.
             CustomAnalytics::logLevelStarted(w, "World One", "Level 2 x", "5 y");
         },
         {"level_started_Level_2_x_5 y"},
         {"Analytics: level_startedLevel_2_x_5 y"}},
        {"completed with world",
         [](engine::World& w) {
             CustomAnalytics::logLevelCompleted(w, "World One", "Level 2 x", "5 y");
         },
         {"level_completed_Level_2_x_5 y"},
         {"Analytics: level_completed_Level_2_x_5 y"}},
        {"failed with world",
         [](engine::World& w) {
             // Of the three forms with a world name, this one logs a second line. It shows the
             // world name with its blank but the level after replacement, "World One:Level_2_x:5
             // y".
             CustomAnalytics::logLevelFailed(w, "World One", "Level 2 x", "5 y");
         },
         {"level_failed_Level_2_x_5 y"},
         {"Analytics: level_failed_Level_2_x_5 y",
          "Analytics: logLevelFailed:World One:Level_2_x:5 y"}},
        {"notification opened",
         [](engine::World& w) { CustomAnalytics::logNotificationOpened(w, "Daily Reward"); },
         {"Open_Daily Reward"},
         {"level  Daily Reward", "Analytics: Open_Daily Reward"}},
    };
    // The rows share one world and one backend, so both recordings are emptied before each call;
    // otherwise a row would also see the output of the rows before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        service.names.clear();
        log.clear();
        c.call(t.world);
        EXPECT_EQ(service.names, c.received);
        EXPECT_EQ(log_texts(), c.log);
        // log_texts() drops the level, so it is checked here: a successful event must not log
        // anything above or below info.
        for (const auto& l : log.lines())
            EXPECT_EQ(l.level, engine::LogLevel::info) << l.text;
    }
}

TEST_F(CustomAnalyticsTest, WithoutABackendTheEventGoesNowhereAndTheLogLineStays) {
    // Overwrites the backend that SetUp registered with null. The wrapper must skip the send, yet
    // still clean the name and log it.
    t.world.services().set<platform::AnalyticsService>(nullptr);
    CustomAnalytics::logDesignEvent(t.world, "Game Setting");
    EXPECT_EQ(log_texts(), (Names{"Analytics: Game_Setting"}));
}

// A backend that throws costs that event and one line; the caller's frame carries on.
TEST_F(CustomAnalyticsTest, ABackendFailureIsLoggedAndSwallowedByEveryOperation) {
    // Covers the eight wrapper operations, both overloads of the level events included, since each
    // must contain a backend failure by itself. Blank-free arguments keep the name rules out of
    // this test.
    const std::vector<std::pair<const char*, std::function<void(engine::World&)>>> operations = {
        {"design", [](engine::World& w) { CustomAnalytics::logDesignEvent(w, "Game_Setting"); }},
        {"started", [](engine::World& w) { CustomAnalytics::logLevelStarted(w, "L", "1"); }},
        {"completed", [](engine::World& w) { CustomAnalytics::logLevelCompleted(w, "L", "1"); }},
        {"failed", [](engine::World& w) { CustomAnalytics::logLevelFailed(w, "L", "1"); }},
        {"started with world",
         [](engine::World& w) { CustomAnalytics::logLevelStarted(w, "W", "L", "1"); }},
        {"completed with world",
         [](engine::World& w) { CustomAnalytics::logLevelCompleted(w, "W", "L", "1"); }},
        {"failed with world",
         [](engine::World& w) { CustomAnalytics::logLevelFailed(w, "W", "L", "1"); }},
        {"notification", [](engine::World& w) { CustomAnalytics::logNotificationOpened(w, "L"); }},
    };
    // Two kinds of failure: a standard exception, whose what() text ends up in the line, and a
    // thrown int, which has no text and gets the fixed "unknown failure". The second would escape
    // a handler that catches std::exception alone.
    const std::vector<std::pair<std::function<void()>, std::string>> failures = {
        {[] { throw std::runtime_error("collector unreachable"); },
         "Analytics: Error in Analytics: collector unreachable"},
        {[] { throw 42; }, "Analytics: Error in Analytics: unknown failure"},
    };
    for (const auto& [what, call] : operations) {
        for (const auto& [fail, line] : failures) {
            SCOPED_TRACE(std::string(what) + " / " + line);
            service.fail = fail;
            service.names.clear();
            log.clear();
            EXPECT_NO_THROW(call(t.world));
            EXPECT_TRUE(service.names.empty());
            // An assertion that stops the test, because back() on an empty list below would be
            // undefined behaviour.
            ASSERT_FALSE(log.lines().empty());
            // The error is the last line: nothing claims the event went out.
            EXPECT_EQ(log.lines().back().text, line);
            EXPECT_EQ(log.lines().back().level, engine::LogLevel::warning);
            EXPECT_EQ(log.count("Error in Analytics"), 1);
            // Looks for the lines that report a sent event, by their prefixes. A line written
            // before the send, such as "level  L" of the started event, lacks the "Analytics: "
            // prefix and is therefore still allowed.
            EXPECT_EQ(log.count("Analytics: level_") + log.count("Analytics: Open_") +
                          log.count("Analytics: Game_"),
                      0);
        }
    }
}

namespace {
// A screen that reports an event in its update and then does more of its own work.
class ReportingScreen : public engine::Component {
public:
    // Raised after the report, so an exception leaving logDesignEvent would skip it and the count
    // would fall behind the number of steps.
    int frames_done = 0;
    void update() override {
        CustomAnalytics::logDesignEvent(world(), "Game_Setting");
        ++frames_done;
    }
};
}  // namespace

// Runs the failure through the engine's update loop instead of a direct call. Three steps must
// give three finished updates and three error lines: the failure neither stops the component nor
// mutes later reports.
TEST_F(CustomAnalyticsTest, TheScreenStepGoesOnWhenTheBackendThrows) {
    t.load("Menu", [](engine::Scene& s) { s.create("Screen").add<ReportingScreen>(); });
    service.fail = [] { throw std::runtime_error("sdk crashed"); };
    t.step(3);
    EXPECT_EQ(t.scene().find("Screen")->get<ReportingScreen>()->frames_done, 3);
    EXPECT_EQ(log.count("Analytics: Error in Analytics: sdk crashed"), 3);
}

// The cached consent value is a static member and so outlives a single test. These tests need the
// fixture's world to start them from the unread state.
class ConsentTest : public ::testing::Test {
protected:
    testing_support::GameTestWorld t;        // consent as a new run has it
    // Bound to a part of `t`, so it has to be declared after it.
    engine::Prefs& store = t.world.prefs();  // memory only
};

// -1 marks a value not read yet. The first read finds nothing stored, returns 0 and caches that 0
// in the static member.
TEST_F(ConsentTest, AFreshStoreGivesZero) {
    EXPECT_EQ(CustomAnalytics::ConsentValue, -1);
    EXPECT_EQ(CustomAnalytics::getConsentValue(t.world), 0);
    EXPECT_EQ(CustomAnalytics::ConsentValue, 0);
}

// Traced: the cache starts at -1, so the stored 1 is read. 1 is not above one, so the next call
// reads 7. 7 is above one, so the later 0 in the store goes unnoticed and 7 is returned again.
TEST_F(ConsentTest, TheStoreIsReadAgainOnlyWhileTheCachedValueIsOneOrLess) {
    game::set(store, game::keys::ConsentValue, 1);
    EXPECT_EQ(CustomAnalytics::getConsentValue(t.world), 1);
    game::set(store, game::keys::ConsentValue, 7);
    EXPECT_EQ(CustomAnalytics::getConsentValue(t.world), 7);  // 1 is re-read
    game::set(store, game::keys::ConsentValue, 0);
    EXPECT_EQ(CustomAnalytics::getConsentValue(t.world), 7);  // 7 is kept
}
