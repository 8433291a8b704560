#include "game/mission/hud/arrow_pointing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "support/test_world.h"

namespace {

using engine::GameObject;

struct Arrows {
    bool up, down;
    bool operator==(const Arrows&) const = default;
};

// A list four times its window's height, with its hint.
struct HintRig {
    testing_support::TestWorld t;
    engine::ScrollView* list = nullptr;
    game::ArrowPointing* hint = nullptr;
    GameObject *up = nullptr, *down = nullptr;

    explicit HintRig(float start_value) {
        t.load("S", [&](engine::Scene& s) {
            GameObject& canvas = s.create("Canvas");
            canvas.add<engine::Canvas>();
            GameObject& lo = s.create("List", &canvas);
            list = &lo.add<engine::ScrollView>();
            list->place(engine::Anchor::centre, {0, 0}, {400, 200});
            GameObject& content = s.create("Rows", &lo);
            content.add<engine::UIElement>();
            list->content = &content;
            list->content_height = 800.0f;
            list->set_value(start_value);
            up = &s.create("Up", &canvas);
            down = &s.create("Down", &canvas);
            hint = &canvas.add<game::ArrowPointing>();
            hint->scrollBar = list;
            hint->upArrow = up;
            hint->downArrow = down;
        });
    }
    Arrows shown() const { return {up->active_self(), down->active_self()}; }
};

TEST(ArrowPointingTest, StartShowsTheWayTheListCanGo) {
    struct Case {
        float value;
        Arrows arrows;
    };
    for (const Case& c :
         {Case{1.0f, {false, true}}, Case{0.5f, {true, false}}, Case{0.0f, {true, false}}}) {
        HintRig rig(c.value);
        rig.hint->show_at_start(rig.list->value());
        EXPECT_EQ(rig.shown(), c.arrows) << c.value;
    }
}

TEST(ArrowPointingTest, BandsOnceAFrameAndTheGapsBetweenThemKeepWhatWasShown) {
    HintRig rig(1.0f);
    rig.t.step();  // the start and a first frame: at the top, down only
    EXPECT_EQ(rig.shown(), (Arrows{false, true}));
    // Each value after the one before it; the scroll view is moved, the hint reads it.
    struct Case {
        float value;
        Arrows arrows;
    };
    const float below_quarter = std::nextafter(0.25f, 0.0f);
    for (const Case& c : {
             Case{0.9f, {false, true}},
             Case{0.75f, {false, true}},  // 0.7 <= v < 0.8: unchanged from 0.9
             Case{0.5f, {true, true}},
             Case{0.3f, {true, true}},   // 0.3f is a little over 0.3 as a double
             Case{0.28f, {true, true}},  // 0.25 <= v <= 0.3: unchanged
             Case{0.25f, {true, true}},  // 0.25 itself is in the gap
             Case{below_quarter, {true, false}},
             Case{0.0f, {true, false}},
             Case{0.27f, {true, false}},  // back into the gap from below: unchanged
             Case{0.7f, {true, true}},    // 0.7f is a little under 0.7 as a double
             Case{0.79f, {true, true}},
             Case{0.8f, {false, true}},
         }) {
        rig.list->set_value(c.value);
        rig.t.step();
        EXPECT_EQ(rig.shown(), c.arrows) << c.value;
    }
}

}  // namespace
