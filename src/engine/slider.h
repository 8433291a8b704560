// A horizontal slider: a track with a fill and a handle, dragged by a finger or the mouse (both
// arrive as touches). The value moves in whole steps between `min_value` and `max_value` and is
// shown in an optional text; a tap on the track jumps the handle there. A press that sets off up
// or down leaves the value alone, so a list the slider sits in can take it for a scroll.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui.h"

namespace engine {

class Slider : public UIElement {
public:
    Slider() { raycast_target = true; }
    float min_value = 0.0f, max_value = 1.0f;
    float step = 0.0f;         // 0: any value
    bool interactable = true;  // false: touches do nothing
    Colour track_colour{0.2f, 0.24f, 0.3f, 1.0f};
    Colour fill_colour{0.98f, 0.78f, 0.24f, 1.0f};
    Colour handle_colour{1.0f};
    Text* value_text = nullptr;                // shows the value, through `format`
    std::function<std::string(float)> format;  // unset: two decimals
    std::vector<std::function<void(float)>> on_value_changed;

    float value() const { return value_; }
    // Clamps and steps `v`; tells the listeners when the value changes and `notify` is set.
    void set_value(float v, bool notify = true);
    float fraction() const;
    // Moves the value `steps` steps (a twentieth of the range each when there is no step).
    void nudge(int steps);  // 0 at the left end, 1 at the right

    void on_enable() override { show(); }
    bool handles_pointer() const override { return true; }
    void on_pointer_down(const PointerEvent&) override { sliding_ = false; }
    void on_drag(const PointerEvent& ev) override;
    void on_pointer_up(const PointerEvent&) override { sliding_ = false; }
    void on_click(const PointerEvent& ev) override { follow(ev.position); }
    void draw(std::vector<ScreenDraw>& out, float scale) const override;

private:
    void follow(glm::vec2 canvas_point);
    void show();
    float value_ = 0.0f;
    bool sliding_ = false;  // this press has gone sideways: it moves the handle
};

}  // namespace engine
