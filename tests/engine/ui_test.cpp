// UI layout on the reference canvas, hit testing and the event system.
#include <gtest/gtest.h>

#include "engine/scene.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Builds a small canvas of overlapping buttons and checks where elements are laid out, which of
// them a touch reaches, what clicks and toggles do, and what ends up in the draw list. The
// fixture's setup fills this struct with the two button objects, and their listeners raise its
// counters. Tests send touches one phase per frame, or tap an object by name, then compare the
// counters. The object pointers hold only while the scene lives and the object is not destroyed.
struct Fixture {
    GameObject* back = nullptr;
    GameObject* front = nullptr;
    int back_clicks = 0, front_clicks = 0;
};

// On the 1280 x 720 canvas Back covers x 440..840, y 160..560 and Front x 640..840, y 310..410. So
// (740, 360) lies on both, with Front on top, and (540, 360) on Back alone.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.load("S", [this](Scene& s) {
            GameObject& canvas = s.create("Canvas");
            canvas.add<Canvas>();
            GameObject& back = s.create("Back", &canvas);
            back.add<Image>().place(Anchor::centre, {0, 0}, {400, 400});
            back.add<Button>().add_listener([this] { f.back_clicks++; });
            GameObject& front = s.create("Front", &canvas);
            front.add<Image>().place(Anchor::centre, {100, 0}, {200, 100});
            front.add<Button>().add_listener([this] { f.front_clicks++; });
            GameObject& label = s.create("Label", &front);
            // Stretched with no offset and no size, the label takes exactly its parent's rect.
            label.add<Text>().place(Anchor::stretch, {0, 0}, {0, 0});
            f.back = &back;
            f.front = &front;
        });
    }
    // Turns the canvas point into screen pixels, as input is given in those, and steps once so
    // that each phase is handled in a frame of its own. The id tells fingers apart.
    void touch(int id, TouchPhase phase, glm::vec2 canvas_point) {
        glm::vec2 p = t.world.canvas_to_screen(canvas_point);
        t.world.inject_input([=](Input& in) {
            if (phase == TouchPhase::began) in.touch_down(id, p);
            if (phase == TouchPhase::moved) in.touch_move(id, p);
            if (phase == TouchPhase::ended) in.touch_up(id, p);
        });
        t.step();
    }
    TestWorld t;
    Fixture f;
};

TEST_F(UiTest, RectsAreAnchoredInTheParentAndScaledToTheWindow) {
    // Canvas centre plus the offset, less half the size: x = 640 + 100 - 100, y = 360 - 50.
    EXPECT_EQ(f.front->get<Image>()->rect(), (Rect{640 + 100 - 100, 360 - 50, 200, 100}));
    EXPECT_EQ(f.front->find_child("Label")->get<Text>()->rect(), f.front->get<Image>()->rect());
    t.platform.set_size({2560, 1440});
    EXPECT_FLOAT_EQ(t.world.ui_scale(), 2.0f);
    // The height sets the scale: 1080 / 720 = 1.5, so the width is 2400 / 1.5 = 1600 and its
    // centre moves from 640 to 800.
    t.platform.set_size({2400, 1080});  // a wide phone: the canvas widens, the height stays 720
    EXPECT_FLOAT_EQ(t.world.canvas_size().y, 720.0f);
    EXPECT_FLOAT_EQ(t.world.canvas_size().x, 1600.0f);
    EXPECT_FLOAT_EQ(f.front->get<Image>()->rect().x, 800 + 100 - 100);
}

// Front was created after Back under the same canvas, so it lies on top and comes first in the
// list. Switching it off takes it out of the hits and leaves Back.
TEST_F(UiTest, HitTestListsElementsUnderAPointTopmostFirst) {
    auto hits = t.world.ui().hit_test({740, 360});
    ASSERT_EQ(hits.size(), 2u);  // the label is not a touch target
    EXPECT_EQ(&hits[0]->game_object(), f.front);
    EXPECT_EQ(&hits[1]->game_object(), f.back);
    EXPECT_EQ(t.world.ui().hit_test({540, 360}).size(), 1u);
    EXPECT_TRUE(t.world.ui().hit_test({10, 10}).empty());
    f.front->set_active(false);
    EXPECT_EQ(t.world.ui().hit_test({740, 360}).size(), 1u);
}

// A click needs press and release on the same button. The second finger lets go over Back, which
// was never pressed, so neither counter moves, and Front must also drop its pressed state.
TEST_F(UiTest, ClickFiresOnReleaseOverThePressedButtonOnly) {
    touch(1, TouchPhase::began, {740, 360});
    EXPECT_EQ(f.front_clicks, 0);
    EXPECT_TRUE(f.front->get<Button>()->pressed());
    touch(1, TouchPhase::ended, {740, 360});
    EXPECT_EQ(f.front_clicks, 1);
    EXPECT_EQ(f.back_clicks, 0);  // the front button covers it

    touch(2, TouchPhase::began, {740, 360});
    touch(2, TouchPhase::moved, {540, 360});
    touch(2, TouchPhase::ended, {540, 360});  // slid off onto the other button: no click
    EXPECT_EQ(f.front_clicks, 1);
    EXPECT_EQ(f.back_clicks, 0);
    EXPECT_FALSE(f.front->get<Button>()->pressed());
}

// The two presses overlap in time, so a single shared "pressed button" would lose one of the
// clicks.
TEST_F(UiTest, EachFingerKeepsItsOwnButton) {
    touch(1, TouchPhase::began, {740, 360});
    touch(2, TouchPhase::began, {540, 360});
    touch(1, TouchPhase::ended, {740, 360});
    touch(2, TouchPhase::ended, {540, 360});
    EXPECT_EQ(f.front_clicks, 1);
    EXPECT_EQ(f.back_clicks, 1);
}

TEST_F(UiTest, ButtonThatIsNotInteractableOrHiddenDoesNotClick) {
    f.front->get<Button>()->interactable = false;
    // The tap reports true although the button is disabled: the result tells that the element
    // could be tapped, not that it clicked. With the object inactive it is false.
    EXPECT_TRUE(t.tap("Front"));
    EXPECT_EQ(f.front_clicks, 0);
    EXPECT_EQ(f.back_clicks, 0);  // still covered: a disabled button is not see-through
    f.front->get<Button>()->interactable = true;
    f.front->set_active(false);
    EXPECT_FALSE(t.tap("Front"));
    EXPECT_TRUE(t.tap("Back"));
    EXPECT_EQ(f.back_clicks, 1);
}

// The release point also lies on Back, now uncovered, but the press did not begin there, so Back
// must not click either.
TEST_F(UiTest, ButtonDestroyedWhilePressedIsForgotten) {
    touch(1, TouchPhase::began, {740, 360});
    t.scene().destroy(*f.front);
    t.step();
    touch(1, TouchPhase::ended, {740, 360});
    EXPECT_EQ(f.front_clicks, 0);
    EXPECT_EQ(f.back_clicks, 0);
}

TEST_F(UiTest, ToggleFlipsAndShowsItsCheckmark) {
    GameObject& tog = t.scene().create("Music", t.scene().find("Canvas"));
    tog.add<Image>().place(Anchor::top_left, {50, 50}, {60, 60});
    auto& toggle = tog.add<Toggle>();
    GameObject& check = t.scene().create("Check", &tog);
    toggle.checkmark = &check;
    std::vector<bool> changes;
    toggle.on_value_changed.push_back([&](bool on) { changes.push_back(on); });
    // This call leaves no entry in changes, which ends up holding just the two taps: off, then on.
    toggle.set_is_on(true, false);
    EXPECT_TRUE(t.tap("Music"));
    EXPECT_FALSE(toggle.is_on());
    EXPECT_FALSE(check.active_self());
    EXPECT_TRUE(t.tap("Music"));
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(check.active_self());
}

// Two images and one text make three draws; the canvas and the buttons add none of their own.
// Parents come before children, so the label is last.
TEST_F(UiTest, DrawListHasQuadsAndTextsInHierarchyOrder) {
    f.front->find_child("Label")->get<Text>()->text = "Go";
    t.step();
    const auto& screen = t.world.last_draw().screen;
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_EQ(screen[0].kind, ScreenDraw::Kind::quad);
    EXPECT_EQ(screen[2].kind, ScreenDraw::Kind::text);
    EXPECT_EQ(screen[2].text, "Go");
}

// An outlined text is one draw that carries its rim: its colour, faded with the text, and a
// width that grows with the size; a see-through outline is no rim at all.
TEST_F(UiTest, AnOutlinedTextIsOneDrawCarryingItsRim) {
    Text& label = *f.front->find_child("Label")->get<Text>();
    label.text = "Go";
    // The rim's alpha is the outline's times the text's: 0.8 x 0.5 = 0.4 in the second case. In
    // the third the outline's alpha is zero, and the whole rim colour is expected to be zero, not
    // white with no alpha.
    const struct {
        Colour outline;
        float font_size, alpha;
        Colour want_rim;
        float want_px;
    } cases[] = {
        {{0.2f, 0.4f, 0.6f, 0.8f}, 24, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}, 1},
        {{0, 0, 0, 0.8f}, 50, 0.5f, {0, 0, 0, 0.4f}, 3},  // at the fixture's scale of 1
        {{1, 1, 1, 0}, 50, 1.0f, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        label.outline = c.outline;
        label.font_size = c.font_size;
        label.alpha = c.alpha;
        t.step();
        const auto& screen = t.world.last_draw().screen;
        // The count stays at three with an outline, so the rim is no extra draw. It is asserted
        // because the next line indexes the list.
        ASSERT_EQ(screen.size(), 3u) << c.font_size;
        const ScreenDraw& d = screen[2];
        EXPECT_FLOAT_EQ(d.font_px, c.font_size);
        EXPECT_FLOAT_EQ(d.colour.a, c.alpha);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(d.outline[i], c.want_rim[i]) << c.font_size << " channel " << i;
        EXPECT_FLOAT_EQ(d.outline_px, c.want_px) << c.font_size;
    }
}

}  // namespace

namespace {

// Skip covers x 690..790, y 310..410, all of it over Front, so the first tap shows that the
// overlay takes the touch. After the scene change the pointers in f are stale and are left alone;
// the second tap shows that the overlay's object and its listener both survived.
TEST_F(UiTest, OverlayOutlivesSceneChangesAndTakesTouchesFirst) {
    GameObject& canvas = t.world.overlay().create("OverlayCanvas");
    canvas.add<Canvas>();
    GameObject& skip = t.world.overlay().create("Skip", &canvas);
    skip.add<Image>().place(Anchor::centre, {100, 0}, {100, 100});
    int skips = 0;
    skip.add<Button>().add_listener([&] { ++skips; });
    EXPECT_TRUE(t.tap("Skip"));
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(f.front_clicks, 0);  // under the overlay
    t.world.register_scene("Other", [](Scene&) {});
    t.world.load_scene("Other");
    t.step();
    EXPECT_TRUE(t.tap("Skip"));
    EXPECT_EQ(skips, 2);
}

}  // namespace
