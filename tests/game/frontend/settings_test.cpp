// The settings screen as a player meets it: from the menu and from the pause panel, by touch,
// with its rows in a list that scrolls; what it writes, what it resets, the keys it rebinds, and
// what holds after a restart.
#include "game/frontend/settings_screen.h"

#include <gtest/gtest.h>

#include "content/menu_scene.h"
#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "engine/slider.h"
#include "game/frontend/settings_applier.h"
#include "game/state/keys.h"
#include "support/mission_fixture.h"
#include "support/test_world.h"

namespace {

using engine::Key;
using testing_support::TempDir;
using testing_support::TestWorld;
namespace keys = game::keys;

struct SettingsMenu {
    TestWorld tw;
    game::SettingsScreen* screen = nullptr;
    game::SettingsApplier* applier = nullptr;

    explicit SettingsMenu(const TempDir* dir = nullptr) {
        if (dir) tw.world.prefs().open(*dir / "save.db");
        applier = &game::install_settings(tw.world);
        tw.load(game::kMainMenuScene, [](engine::Scene& s) { content::build_menu_scene(s); });
        EXPECT_TRUE(tw.tap("Setting"));
        screen = tw.scene().find("SettingPanel")->get<game::SettingsScreen>();
    }
    engine::Prefs& prefs() { return tw.world.prefs(); }
    game::Settings stored() { return game::Settings::read(prefs()); }
    engine::ScrollView& list() {
        return *tw.scene().find("SettingPanelList")->get<engine::ScrollView>();
    }
    // Scrolls the list until the row is in its window, as a finger would drag it.
    engine::UIElement& row(const std::string& name) {
        engine::UIElement& e = *tw.scene().find_any(name)->get<engine::UIElement>();
        const engine::Rect view = list().rect();
        const float x = view.x + 20.0f;
        for (int i = 0; i < 40 && !(e.rect().y >= view.y && e.rect().max().y <= view.max().y);
             ++i) {
            const float dy = e.rect().y < view.y ? 100.0f : -100.0f;
            drag({x, view.centre().y}, {x, view.centre().y + dy});
            list().scroll_to(list().offset());  // no glide between drags
        }
        return e;
    }
    void drag(glm::vec2 from, glm::vec2 to) {
        auto at = [this](glm::vec2 p) { return tw.world.canvas_to_screen(p); };
        tw.world.inject_input([=](engine::Input& in) { in.touch_down(9, at(from)); });
        tw.step();
        for (int i = 1; i <= 4; ++i) {
            const glm::vec2 p = from + (to - from) * (float(i) / 4.0f);
            tw.world.inject_input([=](engine::Input& in) { in.touch_move(9, at(p)); });
            tw.step();
        }
        tw.world.inject_input([=](engine::Input& in) { in.touch_up(9, at(to)); });
        tw.step();
    }
    bool tap_row(const std::string& name) {
        row(name);
        return tw.tap(name);
    }
    // A slider row set by a finger landing at `fraction` of its track.
    void slide(const std::string& name, float fraction) {
        const engine::Rect r = row(name).rect();
        const glm::vec2 p = tw.world.canvas_to_screen({r.x + r.w * fraction, r.centre().y});
        tw.world.inject_input([p](engine::Input& in) { in.touch_down(3, p); });
        tw.step();
        tw.world.inject_input([p](engine::Input& in) { in.touch_up(3, p); });
        tw.step();
    }
    std::string text(const std::string& name) {
        return tw.scene().find_any(name)->get<engine::Text>()->text;
    }
    void key(Key k) {
        tw.world.inject_input([k](engine::Input& in) { in.key_event(k, true); });
        tw.step();
        tw.world.inject_input([k](engine::Input& in) { in.key_event(k, false); });
        tw.step();
    }
    void pad(engine::PadButton b) {
        tw.world.inject_input([b](engine::Input& in) { in.pad_button_event(b, true); });
        tw.step();
        tw.world.inject_input([b](engine::Input& in) { in.pad_button_event(b, false); });
        tw.step();
    }
    std::string focused() {
        const engine::UIElement* f = tw.world.ui().focus();
        return f ? f->game_object().name : "";
    }
    bool in_window(const engine::UIElement& e) {
        const engine::Rect view = list().rect();
        return e.rect().y >= view.y - 0.5f && e.rect().max().y <= view.max().y + 0.5f;
    }
};

TEST(SettingsScreenTest, TouchesWriteTheStoreAtOnceAndTheScreenShowsIt) {
    SettingsMenu m;
    EXPECT_EQ(m.text("LookSpeedTouchValue"), "0.30°/dp");
    EXPECT_EQ(m.text("LookSpeedMouseValue"), "0.12°/px");
    EXPECT_EQ(m.text("LookSpeedPadValue"), "180°/s");
    m.slide("LookSpeedPad", 1.0f);
    EXPECT_FLOAT_EQ(m.stored().look_speed_pad, 720.0f);
    m.slide("LookSpeedTouch", 1.0f);
    EXPECT_FLOAT_EQ(m.stored().look_speed_touch, 1.0f);
    EXPECT_EQ(m.text("LookSpeedTouchValue"), "1.00°/dp");
    m.slide("EffectsVolume", 0.4f);
    EXPECT_FLOAT_EQ(m.stored().effects_volume, 0.4f);
    EXPECT_FLOAT_EQ(m.tw.world.audio().bus_volume(engine::AudioBus::effects), 0.4f);
    EXPECT_EQ(m.text("EffectsVolumeValue"), "40 %");
    m.slide("MusicVolume", 0.0f);
    EXPECT_FLOAT_EQ(m.tw.world.audio().bus_volume(engine::AudioBus::music), 0.0f);
    ASSERT_TRUE(m.tap_row("InvertLook"));
    EXPECT_TRUE(m.stored().invert_look);
    ASSERT_TRUE(m.tap_row("AimAssist"));
    EXPECT_EQ(game::get(m.prefs(), keys::AimAssist), 0);  // the key the mission always read

    // The cap goes 60, 30, unlimited, 60 and reaches the platform; the read-out counts frames.
    EXPECT_EQ(m.tw.platform.fps_cap(), 60);
    for (const auto& [label, cap] : {std::pair{"UNLIMITED", 0}, {"30", 30}, {"60", 60}}) {
        ASSERT_TRUE(m.tap_row("FpsCap"));
        EXPECT_EQ(m.text("FpsCapLabel"), label);
        EXPECT_EQ(m.tw.platform.fps_cap(), cap);
        EXPECT_EQ(m.stored().fps_cap, cap);
    }
    EXPECT_EQ(m.applier->fps_text(), "");
    ASSERT_TRUE(m.tap_row("ShowFps"));
    ASSERT_TRUE(m.tw.step_until([&] { return m.applier->fps_text() == "60 FPS"; }, 2.0));
    ASSERT_TRUE(m.tap_row("GraphicsQuality"));
    EXPECT_EQ(game::graphics_quality(m.prefs()), game::GraphicsQuality::low);
    EXPECT_EQ(m.text("GraphicsQualityLabel"), "LOW");
    EXPECT_FALSE(m.tw.world.show_particles);

    // Reset: every row back to its default; the two sound switches are not the screen's.
    game::set(m.prefs(), keys::sound, 0);
    ASSERT_TRUE(m.tap_row("ResetSettings"));
    EXPECT_EQ(m.stored(), game::Settings{});
    EXPECT_EQ(game::get(m.prefs(), keys::sound), 0);
    EXPECT_EQ(m.text("LookSpeedTouchValue"), "0.30°/dp");
    EXPECT_EQ(m.text("LookSpeedPadValue"), "180°/s");
    EXPECT_EQ(m.applier->fps_text(), "");
    EXPECT_FLOAT_EQ(m.tw.world.audio().bus_volume(engine::AudioBus::music), 1.0f);
    EXPECT_TRUE(m.tw.world.show_particles);
}

// The d-pad walks the whole list: each row it focuses is scrolled into the window, the last one
// is reached and A presses it.
TEST(SettingsScreenTest, TheDpadWalksDownTheListScrollingToEachRowAndAPressesTheLast) {
    SettingsMenu m;
    m.slide("LookSpeedTouch", 1.0f);
    ASSERT_NE(m.stored(), game::Settings{});
    ASSERT_FALSE(m.in_window(*m.tw.scene().find_any("ResetSettings")->get<engine::UIElement>()));
    for (int i = 0; i < 60 && m.focused() != "ResetSettings"; ++i) {
        m.pad(engine::PadButton::dpad_down);
        ASSERT_TRUE(m.in_window(*m.tw.world.ui().focus())) << m.focused();
    }
    ASSERT_EQ(m.focused(), "ResetSettings");
    EXPECT_GT(m.list().offset(), 0.0f);
    m.pad(engine::PadButton::a);
    EXPECT_EQ(m.stored(), game::Settings{});
    // Back up to the top: the list follows the focus there too.
    for (int i = 0; i < 60 && m.list().offset() > 0.0f; ++i)
        m.pad(engine::PadButton::dpad_up);
    EXPECT_EQ(m.list().offset(), 0.0f);
}

// Left and right move a focused slider one step, from the pad and the arrows; A leaves it be.
TEST(SettingsScreenTest, ADpadOrArrowMovesAFocusedSliderOneStep) {
    SettingsMenu m;
    auto& slider = *m.tw.scene().find_any("LookSpeedTouch")->get<engine::Slider>();
    for (int i = 0; i < 60 && m.focused() != "LookSpeedTouch"; ++i)
        m.pad(engine::PadButton::dpad_down);
    ASSERT_EQ(m.focused(), "LookSpeedTouch");
    const float start = m.stored().look_speed_touch;
    m.pad(engine::PadButton::dpad_right);
    EXPECT_NEAR(m.stored().look_speed_touch, start + slider.step, 1e-5f);
    EXPECT_EQ(m.focused(), "LookSpeedTouch");
    m.key(Key::left);
    m.key(Key::left);
    EXPECT_NEAR(m.stored().look_speed_touch, start - slider.step, 1e-5f);
    m.pad(engine::PadButton::a);
    EXPECT_NEAR(m.stored().look_speed_touch, start - slider.step, 1e-5f);
    EXPECT_EQ(m.text("LookSpeedTouchValue"), "0.29°/dp");
}

// A row waiting for its key takes the arrows and Enter too: the menus' key focus stands aside
// until the key is taken.
TEST(SettingsScreenTest, AKeyRowWaitingTakesTheArrowsAndEnterFromTheFocus) {
    SettingsMenu m;
    ASSERT_TRUE(m.tap_row("Key_fire"));
    m.key(Key::down);
    EXPECT_EQ(m.stored().keys[kit::KeyAction::fire], Key::down);
    EXPECT_EQ(m.tw.world.ui().focus(), nullptr);
    ASSERT_TRUE(m.tap_row("Key_jump"));
    m.key(Key::enter);
    EXPECT_EQ(m.stored().keys[kit::KeyAction::jump], Key::enter);
    EXPECT_FALSE(m.screen->capturing());
    m.key(Key::up);  // taken: the arrows move the focus again
    EXPECT_NE(m.tw.world.ui().focus(), nullptr);
}

TEST(SettingsScreenTest, KeyRowsTakeTheNextKeySwapATakenOneAndEscapeCancels) {
    SettingsMenu m;
    EXPECT_EQ(m.text("Key_fireLabel"), "F");
    ASSERT_TRUE(m.tap_row("Key_fire"));
    EXPECT_TRUE(m.screen->capturing());
    EXPECT_EQ(m.text("SettingPanelKeyPromptText"), "Press a key for Fire (Esc cancels)");
    m.key(Key::b);
    EXPECT_FALSE(m.screen->capturing());
    EXPECT_EQ(m.prefs().get_string(keys::key_binding("fire")), "b");
    EXPECT_EQ(m.text("Key_fireLabel"), "B");

    // R belongs to reload: the two trade keys.
    ASSERT_TRUE(m.tap_row("Key_fire"));
    m.key(Key::r);
    EXPECT_EQ(m.stored().keys[kit::KeyAction::fire], Key::r);
    EXPECT_EQ(m.stored().keys[kit::KeyAction::reload], Key::b);
    EXPECT_EQ(m.text("Key_reloadLabel"), "B");

    // Escape cancels the wait and nothing else: the screen stays up, the key stays.
    ASSERT_TRUE(m.tap_row("Key_jump"));
    m.key(Key::back);
    EXPECT_FALSE(m.screen->capturing());
    EXPECT_NE(m.tw.scene().find("SettingPanel"), nullptr);
    EXPECT_EQ(m.stored().keys[kit::KeyAction::jump], Key::space);
    m.key(Key::back);  // and the next back closes the screen
    EXPECT_EQ(m.tw.scene().find("SettingPanel"), nullptr);
}

TEST(SettingsScreenTest, WhatWasSetHoldsAfterARestartAndADamagedValueReadsAsItsDefault) {
    TempDir dir;
    {
        SettingsMenu m(&dir);
        m.slide("LookSpeedMouse", 0.5f);
        ASSERT_TRUE(m.tap_row("InvertLook"));
        ASSERT_TRUE(m.tap_row("FpsCap"));  // 60 -> unlimited
        ASSERT_TRUE(m.tap_row("Key_zoom"));
        m.key(Key::x);
        m.prefs().close();
    }
    SettingsMenu again(&dir);
    const game::Settings s = again.stored();
    EXPECT_FLOAT_EQ(s.look_speed_mouse, 0.26f);
    EXPECT_TRUE(s.invert_look);
    EXPECT_EQ(s.fps_cap, 0);
    EXPECT_EQ(again.tw.platform.fps_cap(), 0);
    EXPECT_EQ(s.keys[kit::KeyAction::zoom], Key::x);
    EXPECT_EQ(again.text("LookSpeedMouseValue"), "0.26°/px");
    EXPECT_EQ(again.text("Key_zoomLabel"), "X");

    // An edited save: a cap the screen does not offer, a speed out of range, a key no keyboard
    // has, two actions on one key.
    engine::Prefs& p = again.prefs();
    game::set(p, keys::FpsCap, 45);
    game::set(p, keys::LookSpeedTouch, 90.0f);
    p.set_string(keys::key_binding("fire"), "hyperspace");
    p.set_string(keys::key_binding("jump"), "g");  // grenade's
    const game::Settings e = game::Settings::read(p);
    EXPECT_EQ(e.fps_cap, 60);
    EXPECT_FLOAT_EQ(e.look_speed_touch, 1.0f);
    EXPECT_EQ(e.keys[kit::KeyAction::fire], Key::f);
    EXPECT_EQ(e.keys[kit::KeyAction::jump], Key::space);
    EXPECT_EQ(e.keys[kit::KeyAction::grenade], Key::g);
}

TEST(SettingsScreenTest, ThePausePanelOpensThemAndTheMissionStaysPaused) {
    testing_support::MissionFixture m;
    m.load();
    ASSERT_TRUE(m.t.tap("Start"));
    ASSERT_TRUE(m.t.tap("Pause"));
    ASSERT_TRUE(m.t.tap("Settings"));
    ASSERT_TRUE(m.shown("PauseSettings"));
    EXPECT_TRUE(m.shown("LevelPaused"));
    EXPECT_FLOAT_EQ(m.time_scale(), 0.0f);
    auto& screen = *m.t.scene().find("PauseSettings")->get<game::SettingsScreen>();
    screen.lookTouch->set_value(0.5f);
    EXPECT_FLOAT_EQ(game::Settings::read(m.prefs()).look_speed_touch, 0.5f);
    // Back closes the settings first, then resumes.
    m.t.world.inject_input([](engine::Input& in) { in.key_event(Key::back, true); });
    m.t.step();
    m.t.world.inject_input([](engine::Input& in) { in.key_event(Key::back, false); });
    m.t.step();
    EXPECT_FALSE(m.shown("PauseSettings"));
    EXPECT_TRUE(m.shown("LevelPaused"));
    EXPECT_FLOAT_EQ(m.time_scale(), 0.0f);
    ASSERT_TRUE(m.t.tap("Resume"));
    EXPECT_FLOAT_EQ(m.time_scale(), 1.0f);
}

}  // namespace
