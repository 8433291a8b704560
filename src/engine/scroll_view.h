// A vertical list that a finger drags, as lists behave on phones: the content (one child laid out
// across the view's width, `content_height` tall) moves under a window the size of the view, and
// what lies outside the window is neither drawn nor touched. A drag that starts on a button of
// the list scrolls once it has gone far enough up or down, and the button then does not fire.
// Let go while moving, the list glides on and slows down.
#pragma once

#include "engine/ui.h"

namespace engine {

class ScrollView : public UIElement {
public:
    ScrollView() { raycast_target = true; }
    GameObject* content = nullptr;  // a child of this object; its place is set by the view
    float content_height = 0.0f;    // canvas units
    float drag_threshold = 12.0f;   // canvas units a press travels up or down before it scrolls
    float glide_decay = 4.0f;       // how fast a fling slows, per second (0: no glide)

    // 1 at the top, 0 at the bottom, as a vertical scroll bar reads; 1 while all of it fits.
    float value() const;
    void set_value(float v);
    float overflow() const;  // how much taller than the view the content is (0 when it fits)
    float offset() const { return offset_; }  // canvas units scrolled down from the top
    void scroll_to(float offset);
    // Brings the content's child rectangle `r` (canvas units) wholly into view.
    void reveal(const Rect& r);

    void awake() override { place_content(); }
    void on_enable() override;
    void on_disable() override;
    void update() override;
    bool handles_pointer() const override { return true; }
    bool takes_drag(const PointerEvent& ev) const override;
    void on_pointer_down(const PointerEvent& ev) override;
    void on_drag(const PointerEvent& ev) override;
    void on_pointer_up(const PointerEvent& ev) override;

private:
    void place_content();
    float offset_ = 0.0f;
    float value_ = 1.0f;
    float press_offset_ = 0.0f;
    float velocity_ = 0.0f;  // canvas units a second, while gliding
    float last_y_ = 0.0f;
    double last_time_ = 0.0;
    bool dragging_ = false;
    bool counted_ = false;  // among the UI's shown scroll views
};

}  // namespace engine
