// The slider and the scroll view, driven by touches as a player's finger (or the mouse) would.
#include <gtest/gtest.h>

#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "engine/slider.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.load("S", [this](Scene& s) {
            GameObject& canvas = s.create("Canvas");
            canvas.add<Canvas>();
            // A slider 400 wide from x 440 to 840, 0..2 in steps of 0.25.
            GameObject& so = s.create("Slider", &canvas);
            slider = &so.add<Slider>();
            slider->place(Anchor::centre, {0, -250}, {400, 60});
            slider->min_value = 0.0f;
            slider->max_value = 2.0f;
            slider->step = 0.25f;
            value_text = &s.create("Value", &canvas).add<Text>();
            slider->value_text = value_text;
            slider->on_value_changed.push_back([this](float v) { changes.push_back(v); });

            // A list 200 tall (y 260..460) of ten rows 80 tall: 600 to scroll.
            GameObject& lo = s.create("List", &canvas);
            list = &lo.add<ScrollView>();
            list->place(Anchor::centre, {0, 0}, {400, 200});
            GameObject& content = s.create("Rows", &lo);
            content.add<UIElement>();
            list->content = &content;
            list->content_height = 800.0f;
            for (int i = 0; i < 10; ++i) {
                GameObject& row = s.create("Row" + std::to_string(i), &content);
                row.add<Image>().place(Anchor::top, {0, 80.0f * float(i)}, {400, 80});
                row.add<Button>().add_listener([this, i] { clicked.push_back(i); });
            }
            // Row 1's right half is a slider (x 640..840, y 340..420 on the canvas).
            row_slider = &s.create("RowSlider", s.find("Row1")).add<Slider>();
            row_slider->place(Anchor::right, {0, 0}, {200, 80});
        });
    }
    void touch(TouchPhase phase, glm::vec2 canvas_point, int id = 0) {
        const glm::vec2 p = t.world.canvas_to_screen(canvas_point);
        t.world.inject_input([=](Input& in) {
            if (phase == TouchPhase::began) in.touch_down(id, p);
            if (phase == TouchPhase::moved) in.touch_move(id, p);
            if (phase == TouchPhase::ended) in.touch_up(id, p);
        });
        t.step();
    }
    // A finger that lands, goes to each point in a frame of its own and lifts at the last.
    void drag(std::initializer_list<glm::vec2> points, int id = 0) {
        auto it = points.begin();
        touch(TouchPhase::began, *it, id);
        glm::vec2 last = *it;
        for (++it; it != points.end(); ++it)
            touch(TouchPhase::moved, last = *it, id);
        touch(TouchPhase::ended, last, id);
    }
    Rect row_rect(int i) { return t.scene().find("Row" + std::to_string(i))->get<Image>()->rect(); }

    TestWorld t;
    Slider* slider = nullptr;
    Text* value_text = nullptr;
    ScrollView* list = nullptr;
    Slider* row_slider = nullptr;
    std::vector<float> changes;
    std::vector<int> clicked;
};

TEST_F(WidgetsTest, SliderFollowsTheFingerInWholeSteps) {
    // A tap at 30 % of the track jumps there (0.6, stepped to 0.5); a drag sideways moves the
    // handle, past the right end it holds at the top; the text shows every value.
    drag({{440 + 120, 110}});
    drag({{440 + 120, 110}, {440 + 300, 110}, {900, 110}});
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1.5f, 2.0f}));
    EXPECT_FLOAT_EQ(slider->value(), 2.0f);
    EXPECT_EQ(value_text->text, "2.00");
    slider->format = [](float v) { return std::to_string(int(v * 100)) + " %"; };
    slider->set_value(-3.0f, false);  // clamped, and no listener told
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(value_text->text, "0 %");
    EXPECT_EQ(changes.size(), 3u);
    slider->interactable = false;
    drag({{800, 110}});
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

TEST_F(WidgetsTest, DragScrollsTheListAndItsValueRunsFromTopToBottom) {
    EXPECT_FLOAT_EQ(list->overflow(), 600.0f);
    EXPECT_FLOAT_EQ(list->value(), 1.0f);
    list->glide_decay = 0.0f;
    // Up by 150: the content follows the finger, the press on row 1 is no click.
    drag({{640, 350}, {640, 300}, {640, 200}});
    EXPECT_FLOAT_EQ(list->offset(), 150.0f);
    EXPECT_FLOAT_EQ(list->value(), 0.75f);
    EXPECT_FLOAT_EQ(row_rect(0).y, 260.0f - 150.0f);
    EXPECT_TRUE(clicked.empty());
    // Far past the end holds at the bottom; a tap then presses the row under the finger.
    drag({{640, 450}, {640, 400}, {640, -900}});
    EXPECT_FLOAT_EQ(list->value(), 0.0f);
    drag({{640, 300}});
    EXPECT_EQ(clicked, std::vector<int>{(600 + 40) / 80});
    // Up and down from a slider in the list scrolls and leaves the slider as it was.
    list->scroll_to(0.0f);
    drag({{740, 380}, {740, 350}, {745, 300}});
    EXPECT_FLOAT_EQ(list->offset(), 80.0f);
    EXPECT_FLOAT_EQ(row_slider->value(), 0.0f);
    drag({{740, 300}, {760, 300}});  // sideways, the same slider: it moves
    EXPECT_GT(row_slider->value(), 0.5f);
    list->scroll_to(600.0f);
    // A move shorter than the threshold is still a tap.
    clicked.clear();
    drag({{640, 310}, {640, 318}});
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(WidgetsTest, WhatLiesOutsideTheListIsNeitherDrawnNorTouched) {
    t.step();
    // Row 3 (y 500..580 on the canvas) lies below the list's window: a touch there misses it,
    // and it draws nothing; row 2 is cut at the window's edge by a clip of the window.
    const std::vector<UIElement*> hits = t.world.ui().hit_test({640, 520});
    for (UIElement* e : hits) {
        EXPECT_NE(e->game_object().name, "Row3");
    }
    const float s = t.world.ui_scale();
    int row2_draws = 0;
    for (const ScreenDraw& d : t.world.last_draw().screen) {
        EXPECT_GE(d.rect.y + d.rect.h, 0.0f);
        if (d.rect == row_rect(2).scaled(s)) {
            ++row2_draws;
            EXPECT_EQ(d.clip, list->rect().scaled(s));
        }
        EXPECT_FALSE(d.rect == row_rect(3).scaled(s)) << "a row out of the window was drawn";
    }
    EXPECT_EQ(row2_draws, 1);
    // The slider is in no list: not clipped.
    for (const ScreenDraw& d : t.world.last_draw().screen) {
        if (d.rect.y < list->rect().scaled(s).y - 50) {
            EXPECT_EQ(d.clip, Rect{});
        }
    }
}

TEST_F(WidgetsTest, AFlingGlidesOnAndStops) {
    // Quick moves, then a lift while moving: the list goes on past where the finger left it.
    drag({{640, 450}, {640, 420}, {640, 390}, {640, 360}});
    const float left_at = list->offset();
    EXPECT_GE(left_at, 90.0f);
    ASSERT_TRUE(t.step_until([&] { return list->offset() > left_at + 50.0f; }, 1.0));
    float before = -1.0f;
    ASSERT_TRUE(t.step_until(
        [&] {
            const bool still = list->offset() == before;
            before = list->offset();
            return still;
        },
        5.0));
    EXPECT_LE(list->offset(), list->overflow());
    // A finger that lands on the gliding list stops it.
    list->scroll_to(0.0f);
    drag({{640, 450}, {640, 420}, {640, 390}, {640, 360}});
    touch(TouchPhase::began, {640, 300});
    const float held = list->offset();
    t.step(10);
    EXPECT_FLOAT_EQ(list->offset(), held);
    touch(TouchPhase::ended, {640, 300});
}

}  // namespace
