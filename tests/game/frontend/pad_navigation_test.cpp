// Menus by the gamepad and the arrow keys: a visible focus moved between the buttons a finger
// could press, A or Enter pressing it, B as the back key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/menu_scene.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/menu_controller.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "support/game_test_world.h"

namespace {

using engine::Input;
using engine::Key;
using engine::PadButton;
using testing_support::GameTestWorld;

struct PadMenu : ::testing::Test {
    GameTestWorld tw;
    void SetUp() override {
        tw.load(game::kMainMenuScene, [](engine::Scene& s) { content::build_menu_scene(s); });
        tw.step();
    }
    void press(PadButton b) {
        tw.world.inject_input([b](Input& in) { in.pad_button_event(b, true); });
        tw.step();
        tw.world.inject_input([b](Input& in) { in.pad_button_event(b, false); });
        tw.step();
    }
    void key(Key k) {
        tw.world.inject_input([k](Input& in) { in.key_event(k, true); });
        tw.step();
        tw.world.inject_input([k](Input& in) { in.key_event(k, false); });
        tw.step();
    }
    std::string focused() {
        const engine::UIElement* f = tw.world.ui().focus();
        return f ? f->game_object().name : "";
    }
    bool shown(const char* name) { return tw.scene().find(name) != nullptr; }
    // Moves the focus with `step` until it is on `name`, as a player looking for it would.
    bool walk_to(const char* name, const std::function<void(PadButton)>& step) {
        for (PadButton dir : {PadButton::dpad_down, PadButton::dpad_right, PadButton::dpad_up,
                              PadButton::dpad_left})
            for (int i = 0; i < 8 && focused() != name; ++i)
                step(dir);
        return focused() == name;
    }
};

TEST_F(PadMenu, TheDpadMovesAVisibleFocusToAButtonAndAPressesIt) {
    EXPECT_EQ(focused(), "");  // no focus until the pad or the keys ask for one
    press(PadButton::dpad_down);
    ASSERT_NE(focused(), "");
    const std::string first = focused();
    press(PadButton::dpad_down);
    EXPECT_NE(focused(), first);  // it moves

    ASSERT_TRUE(walk_to("Setting", [&](PadButton b) { press(b); }));
    // The frame is drawn around the focused button, in window pixels.
    const engine::Rect r = tw.world.ui().focus()->rect().scaled(tw.world.ui_scale());
    glm::vec2 lo{1e9f}, hi{-1e9f};
    int sides = 0;
    for (const engine::ScreenDraw& d : tw.world.last_draw().screen)
        if (d.kind == engine::ScreenDraw::Kind::quad && d.colour.r == 1.0f && d.colour.g == 0.8f &&
            d.colour.b == 0.25f) {
            ++sides;
            lo = glm::min(lo, d.rect.min());
            hi = glm::max(hi, d.rect.max());
        }
    EXPECT_EQ(sides, 4);
    EXPECT_LT(lo.x, r.x);
    EXPECT_LT(lo.y, r.y);
    EXPECT_GT(hi.x, r.x + r.w);
    EXPECT_GT(hi.y, r.y + r.h);

    press(PadButton::a);
    ASSERT_TRUE(shown("SettingPanel"));
    // The open dialog's buttons are all the focus can reach now.
    const auto reachable = tw.world.ui().navigable();
    ASSERT_FALSE(reachable.empty());
    for (const engine::UIElement* e : reachable) {
        const engine::GameObject* o = &e->game_object();
        while (o && o->name != "SettingPanel")
            o = o->transform.parent();
        EXPECT_NE(o, nullptr) << e->game_object().name << " is under the dialog";
    }
    // B is the back key: the dialog closes.
    press(PadButton::b);
    EXPECT_FALSE(shown("SettingPanel"));
}

TEST_F(PadMenu, ArrowKeysAndEnterDoTheSameAndATouchTakesTheFocusAway) {
    ASSERT_TRUE(walk_to("Setting", [&](PadButton b) {
        key(b == PadButton::dpad_down    ? Key::down
            : b == PadButton::dpad_right ? Key::right
            : b == PadButton::dpad_up    ? Key::up
                                         : Key::left);
    }));
    key(Key::enter);
    ASSERT_TRUE(shown("SettingPanel"));
    key(Key::back);
    ASSERT_FALSE(shown("SettingPanel"));

    key(Key::down);
    ASSERT_NE(focused(), "");
    tw.world.inject_input([](Input& in) { in.touch_down(0, {5, 5}); });
    tw.step();
    EXPECT_EQ(focused(), "");
    tw.world.inject_input([](Input& in) { in.touch_up(0, {5, 5}); });
    tw.step();
    press(PadButton::a);  // nothing focused: A presses nothing
    EXPECT_FALSE(shown("SettingPanel"));
    EXPECT_FALSE(shown("ExitPanel"));
}

}  // namespace
