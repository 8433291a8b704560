// The mission's screens as the controller holds them: a scene whose named panels are not there by
// their names says so once for each, and the buttons still work on the panels the controller was
// given; a controller given no screens says so and never freezes play.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log.h"
#include "engine/scene.h"
#include "game/state/names.h"
#include "kit/player_input.h"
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

// In play the pad plays: Start pauses, the d-pad moves no focus and B crouches. On the pause
// panel the d-pad and A resume, and so do B and Start.
TEST(MissionScreens, ThePadPausesAndResumesAndNavigatesOnlyThePausePanel) {
    MissionFixture m;
    kit::PlayerInput* input = nullptr;
    // The yard's stand-in player gets the player's hands.
    m.load([&](engine::Scene& s) { input = &s.find(names::Player)->add<kit::PlayerInput>(); });
    engine::World& w = m.t.world;
    ASSERT_TRUE(m.t.tap(names::Start));
    auto press = [&](engine::PadButton b) {
        w.inject_input([b](engine::Input& in) { in.pad_button_event(b, true); });
        m.t.step();
        w.inject_input([b](engine::Input& in) { in.pad_button_event(b, false); });
        m.t.step(2);
    };
    auto focused = [&]() -> std::string {
        const engine::UIElement* f = w.ui().focus();
        return f ? f->game_object().name : "";
    };
    w.inject_input([](engine::Input& in) { in.pad_attach(); });
    m.t.step(2);
    ASSERT_EQ(m.time_scale(), 1.0f);
    press(engine::PadButton::dpad_down);
    press(engine::PadButton::b);
    EXPECT_EQ(focused(), "");
    EXPECT_TRUE(input->crouch_toggled());  // B in play crouches, and is no back key
    EXPECT_EQ(m.time_scale(), 1.0f);
    press(engine::PadButton::start);
    ASSERT_EQ(m.time_scale(), 0.0f);
    ASSERT_TRUE(m.gc->PausePanel->active_self());
    press(engine::PadButton::start);  // Start again resumes
    EXPECT_EQ(m.time_scale(), 1.0f);

    for (const engine::PadButton leave : {engine::PadButton::b, engine::PadButton::a}) {
        press(engine::PadButton::start);
        ASSERT_EQ(m.time_scale(), 0.0f);
        if (leave == engine::PadButton::a) {
            for (const engine::PadButton dir :
                 {engine::PadButton::dpad_down, engine::PadButton::dpad_left,
                  engine::PadButton::dpad_up, engine::PadButton::dpad_right})
                for (int i = 0; i < 6 && focused() != names::Resume; ++i)
                    press(dir);
            EXPECT_EQ(focused(), names::Resume);
        }
        press(leave);
        EXPECT_EQ(m.time_scale(), 1.0f);
        EXPECT_FALSE(m.gc->PausePanel->active_self());
    }
    EXPECT_TRUE(input->crouch_toggled());  // the presses on the pause panel were not the player's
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
