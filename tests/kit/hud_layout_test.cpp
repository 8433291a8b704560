#include "kit/hud_layout.h"

#include <gtest/gtest.h>

#include "engine/world.h"
#include "kit/player_scene.h"
#include "kit/touch_controls.h"
#include "support/rect_near.h"

namespace {

using engine::Anchor;
using engine::Rect;
using kit::HudLayout;
using kit::HudPlacer;
using kit_testing::PlayerScene;
using testing_support::expect_near;

kit::HudItemSetting at(Rect r, glm::vec2 canvas, float opacity = 1.0f) {
    return {kit::place_of(r, canvas), opacity};
}

TEST(HudLayoutText, ReadsBackWhatItWroteAndSkipsDamagedLines) {
    HudLayout layout;
    layout.items["shoot"] = {kit::HudItemPlace{Anchor::bottom_right, {-12.5f, -40}, {150, 151}},
                             0.7f};
    layout.items["Pause"] = {std::nullopt, 0.4f};
    int bad = -1;
    EXPECT_EQ(HudLayout::from_text(layout.to_text(), &bad), layout);
    EXPECT_EQ(bad, 0);

    const char* damaged =
        "shoot bottom_right -12.5 -40 150 151 0.7\n"
        "jump nowhere 1 2 3 4 1\n"  // no such anchor
        "run top 1 2 0 4 1\n"       // no width
        "zoom top 1 2 3 4 1.5\n"    // opacity past full
        "pick top 1 2 3 4\n"        // short
        "cronch top 1 2 3 4 nan\n"  // not a number
        "\n"
        "Pause - 0.4\n";
    EXPECT_EQ(HudLayout::from_text(damaged, &bad), layout);
    EXPECT_EQ(bad, 5);
}

TEST(HudLayoutText, ScreensFallIntoTheirClassByShapeTurnedOrNot) {
    const struct {
        glm::ivec2 screen;
        kit::ScreenClass expected;
    } cases[] = {
        {{1280, 720}, kit::ScreenClass::narrow_phone},   // 16:9
        {{2560, 1600}, kit::ScreenClass::narrow_phone},  // 16:10
        {{2160, 1080}, kit::ScreenClass::wide_phone},    // 18:9
        {{2400, 1080}, kit::ScreenClass::wide_phone},    // 20:9
        {{1080, 2400}, kit::ScreenClass::wide_phone},    // held upright
        {{1024, 768}, kit::ScreenClass::tablet},         // 4:3
        {{2160, 1440}, kit::ScreenClass::tablet},        // 3:2
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::screen_class(c.screen), c.expected) << c.screen.x << "x" << c.screen.y;
}

TEST(HudLayoutText, APlaceKeepsItsCornerOnAWiderScreen) {
    const glm::vec2 narrow{1280, 720}, wide{1600, 720};
    const Rect near_bottom_right{1100, 500, 150, 150};
    const Rect again = kit::resolve(kit::place_of(near_bottom_right, narrow), wide);
    EXPECT_EQ(again, (Rect{1420, 500, 150, 150}));
    const Rect top_middle{565, 20, 150, 60};
    EXPECT_EQ(kit::resolve(kit::place_of(top_middle, narrow), wide), (Rect{725, 20, 150, 60}));
}

struct PlacedTest : ::testing::Test {
    PlayerScene p;
    void SetUp() override {
        p.scripted = false;
        p.load();
        p.t.step();
    }
    HudPlacer& placer() { return *HudPlacer::of(p.t.scene()); }
    Rect rect(const char* name) { return p.t.world.ui().find_element(name)->rect(); }
    glm::vec2 screen(glm::vec2 canvas_point) { return p.t.world.canvas_to_screen(canvas_point); }
    void use(HudLayout layout) {
        placer().use(std::move(layout));
        p.t.step();
        p.seen.clear();
    }
    bool any_fire() const {
        for (const auto& c : p.seen)
            if (c.fire) return true;
        return false;
    }
};

TEST_F(PlacedTest, TheEmptyLayoutIsTheHudAsBuiltAlsoAfterAnother) {
    std::vector<Rect> built;
    for (const HudPlacer::Item& item : placer().items())
        built.push_back(placer().rect_of(item));
    ASSERT_EQ(built.size(), 13u);  // eleven controls and two read-outs

    const glm::vec2 canvas = p.t.world.canvas_size();
    HudLayout moved;
    for (const HudPlacer::Item& item : placer().items())
        moved.items[item.name] = at({300, 300, 120, 90}, canvas, 0.5f);
    use(moved);
    EXPECT_EQ(rect("shoot"), (Rect{300, 300, 120, 90}));
    EXPECT_FLOAT_EQ(p.t.world.ui().find_element("shoot")->effective_alpha(), 0.5f);

    use({});
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(placer().rect_of(placer().items()[i]), built[i]) << placer().items()[i].name;
        EXPECT_FLOAT_EQ(placer().items()[i].members[0]->effective_alpha(), 1.0f);
    }
}

TEST(HudPlacerLimits, AControlStaysOnTheScreenAndFingerSizedOnADenseSmallPhone) {
    PlayerScene p({{800, 480}, 1.0 / 60.0, 240.0f});
    p.load();
    p.t.step();
    HudPlacer& placer = *HudPlacer::of(p.t.scene());
    const glm::vec2 canvas = p.t.world.canvas_size();
    const float finger = p.t.world.dp_to_canvas(48.0f);
    ASSERT_GT(finger, 100.0f);

    HudLayout layout;
    layout.items["shoot"] = at({1200, 700, 20, 20}, canvas);  // tiny, hanging off the corner
    layout.items["Move"] = at({-300, 400, 30, 900}, canvas);  // a sliver, off the left and low
    layout.items["AmmoReadout"] = at({10, 10, 2, 2}, canvas);
    placer.use(layout);
    p.t.step();
    auto rect = [&](const char* name) { return p.t.world.ui().find_element(name)->rect(); };
    expect_near(rect("shoot"), {canvas.x - finger, canvas.y - finger, finger, finger}, "shoot");
    expect_near(rect("Move"), {0, 0, finger, canvas.y}, "Move");
    // A read-out takes no touch: it only keeps a readable least size.
    expect_near(rect("AmmoReadout"), {10, 10, placer.min_readout_side, placer.min_readout_side},
                "AmmoReadout");
}

TEST_F(PlacedTest, CoveringIsRefusedBetweenControlsButNotOnATouchArea) {
    const HudPlacer::Item& shoot = *placer().item("shoot");
    const HudPlacer::Item& move = *placer().item("Move");
    const Rect jump = rect("jump"), look = rect("Rotate");
    EXPECT_TRUE(placer().covers_another(shoot, {jump.x + 10, jump.y + 10, 100, 100}));
    EXPECT_TRUE(placer().covers_another(shoot, {20, 20, 200, 200}));  // the health read-out
    // Sharing an edge is no cover; a button may lie on the look pad.
    EXPECT_FALSE(placer().covers_another(shoot, {jump.x + jump.w, jump.y, 30, 100}));
    EXPECT_FALSE(placer().covers_another(shoot, {look.x + 20, look.y + 300, 150, 150}));
    // Two touch areas never share a thumb.
    EXPECT_TRUE(placer().covers_another(move, {look.x - 10, look.y + 200, 200, 200}));
}

// The look pad on the left, the stick's zone on the right, the fire button far left: the same
// finger rules hold, and a touch acts where a control now is, not where it was.
TEST_F(PlacedTest, InAMirroredLayoutEveryFingerKeepsToTheControlItLandedOn) {
    const glm::vec2 canvas = p.t.world.canvas_size();
    const Rect old_shoot = rect("shoot");
    HudLayout mirrored;
    mirrored.items["Rotate"] = at({0, 120, 700, 600}, canvas);
    mirrored.items["Move"] = at({740, 250, 540, 470}, canvas);
    mirrored.items["shoot"] = at({100, 520, 150, 150}, canvas);
    use(mirrored);
    kit::VirtualStick& stick = *p.t.scene().find("TouchControls")->get<kit::TouchControls>()->move;

    // Where the fire button was, a thumb now moves.
    p.touch_down(1, screen(old_shoot.centre()));
    p.t.step();
    p.touch_move(1, screen(old_shoot.centre() + glm::vec2(0, -60)));
    p.t.step();
    EXPECT_TRUE(stick.held());
    EXPECT_GT(p.seen.back().move.y, 0.5f);
    EXPECT_FALSE(any_fire());
    p.touch_up(1, screen(old_shoot.centre()));
    p.t.step(2);

    // A finger on the look pad slides over the new fire button: it turns and never fires.
    const glm::vec2 look_spot{400, 300}, shoot_at = rect("shoot").centre();
    p.touch_down(2, screen(look_spot));
    p.t.step();
    for (int i = 1; i <= 10; ++i) {
        p.touch_move(2, screen(glm::mix(look_spot, shoot_at, i / 10.0f)));
        p.t.step();
    }
    EXPECT_FALSE(any_fire());
    EXPECT_GT(std::abs(p.controller->state().pitch) + std::abs(p.controller->state().yaw), 1.0f);
    p.touch_up(2, screen(shoot_at));
    p.t.step(2);

    // A finger on the fire button fires and never turns while it slides onto the look pad.
    const float yaw = p.controller->state().yaw, pitch = p.controller->state().pitch;
    p.touch_down(3, screen(shoot_at));
    p.t.step();
    p.touch_move(3, screen(look_spot));
    p.t.step();
    EXPECT_GT(p.weapons->shots_fired(), 0);
    EXPECT_FLOAT_EQ(p.controller->state().yaw, yaw);
    EXPECT_FLOAT_EQ(p.controller->state().pitch, pitch);
    p.touch_up(3, screen(look_spot));
    p.t.step(2);

    // Two thumbs at once: the stick floats to where it lands and runs past its ring.
    const glm::vec2 stick_spot{780, 300};
    p.touch_down(4, screen(stick_spot));
    p.touch_down(5, screen(look_spot));
    p.t.step();
    EXPECT_EQ(stick.value(), glm::vec2(0.0f));
    p.touch_move(4, screen(stick_spot + glm::vec2(0, -stick.ring_radius * 1.5f)));
    p.touch_move(5, screen(look_spot + glm::vec2(40, 0)));
    p.t.step();
    EXPECT_GT(p.seen.back().move.y, 0.9f);
    EXPECT_TRUE(p.seen.back().run);
    EXPECT_GT(p.seen.back().look.x, 0.0f);
    EXPECT_FALSE(p.seen.back().fire);
}

}  // namespace
