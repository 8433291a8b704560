// The mission's screens as the controller holds them: a scene whose named panels are not there by
// their names says so once for each, and the buttons still work on the panels the controller was
// given; a controller given no screens says so and never freezes play.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log.h"
#include "engine/scene.h"
#include "game/state/names.h"
#include "support/mission_fixture.h"

using namespace game;
using testing_support::MissionFixture;

namespace {

std::vector<std::string> errors(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const engine::LogLine& l : log.lines())
        if (l.level == engine::LogLevel::error) out.push_back(l.text);
    return out;
}

// Loads a mission in which the object named `name` (if any) is renamed before the mission starts.
void load_renamed(MissionFixture& m, const char* name) {
    m.load([name](engine::Scene& s) {
        if (name) s.find_any(name)->name = std::string(name) + "Renamed";
    });
}

TEST(MissionScreens, EachNamedPanelMissingByItsNameIsOneErrorNamingIt) {
    for (const char* name :
         {static_cast<const char*>(nullptr), names::ObjectivePanel, names::PausePanel,
          names::GameOverPanel, names::MissionCompletePanel}) {
        SCOPED_TRACE(name ? name : "none renamed");
        engine::LogCapture log;
        MissionFixture m;
        load_renamed(m, name);
        const std::vector<std::string> lines = errors(log);
        if (!name) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::string("\"") + name + "\""), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].rfind("Mission: [screens] ", 0), 0u) << lines[0];
    }
}

TEST(MissionScreens, RenamedPausePanelStillResumesPlay) {
    MissionFixture m;
    load_renamed(m, names::PausePanel);
    ASSERT_TRUE(m.t.tap(names::Start));
    ASSERT_TRUE(m.t.tap(names::Pause));
    EXPECT_EQ(m.time_scale(), 0.0f);
    ASSERT_TRUE(m.t.tap(names::Resume));
    EXPECT_EQ(m.time_scale(), 1.0f);
    EXPECT_FALSE(m.gc->pause);
    EXPECT_TRUE(m.shown(names::GamePlayPanel));
    EXPECT_FALSE(m.gc->PausePanel->active_self());
}

TEST(MissionScreens, RenamedOutcomePanelsStillLeave) {
    for (const char* name : {names::GameOverPanel, names::MissionCompletePanel}) {
        SCOPED_TRACE(name);
        MissionFixture m;
        load_renamed(m, name);
        ASSERT_TRUE(m.t.tap(names::Start));
        if (name == names::GameOverPanel)
            m.player().hit_points = 1;
        else
            m.kill_all();
        m.t.step_seconds(6.0);
        ASSERT_EQ(m.time_scale(), 0.0f);  // the outcome panel is up and play is frozen
        ASSERT_TRUE(m.t.tap(names::Menu));
        EXPECT_EQ(m.time_scale(), 1.0f);
        EXPECT_TRUE(m.shown("LoadingPanel"));
    }
}

TEST(MissionScreens, ControllerWithoutScreensSaysSoAndIgnoresPause) {
    testing_support::TestWorld t;
    engine::LogCapture log;
    Game_Controller* gc = nullptr;
    t.load("Mission", [&gc](engine::Scene& s) {
        gc = &s.create(names::GameController).add<Game_Controller>();
        Game_Controller::TotalEnemies = 3;
    });
    const std::vector<std::string> lines = errors(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"FPS Player\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("no screens bound"), std::string::npos) << lines[1];
    gc->BtnController(names::Pause);
    t.step();
    EXPECT_FALSE(gc->pause);
    EXPECT_EQ(t.world.time().time_scale, 1.0f);
}

}  // namespace
