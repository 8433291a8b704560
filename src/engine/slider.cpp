/*
 * Turns drags, clicks and step moves into one clamped value and draws it as a track, a fill and a
 * handle. Pointer input goes through follow, which maps a canvas x to the range; it and nudge both
 * end in set_value, which refreshes the text before telling listeners. Drawing reads the value
 * back as a fraction.
 */
#include "engine/slider.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace engine {

void Slider::nudge(int steps) {
    const float by = step > 0.0f ? step : std::abs(max_value - min_value) / 20.0f;
    set_value(value_ + float(steps) * by);
}

void Slider::set_value(float v, bool notify) {
    const float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    v = std::clamp(v, lo, hi);
    // Steps count from the low end, and the cap matters when the range is no whole number of
    // steps: 0..10 by 4 turns 10 into 12, then back to 10.
    if (step > 0.0f) v = std::min(hi, lo + std::round((v - lo) / step) * step);
    const bool changed = v != value_;
    value_ = v;
    show();
    if (!changed || !notify) return;
    // Copy: a listener may rebuild the screen.
    auto handlers = on_value_changed;
    for (auto& h : handlers)
        h(value_);
}

float Slider::fraction() const {
    const float span = max_value - min_value;
    // The span keeps its sign, so a reversed range works: from 10 to 0, value 4 gives -6 / -10 =
    // 0.6.
    return span == 0.0f ? 0.0f : std::clamp((value_ - min_value) / span, 0.0f, 1.0f);
}

void Slider::on_drag(const PointerEvent& ev) {
    const glm::vec2 d = ev.position - ev.press_position;
    // Once set, this holds until the press ends, so later vertical drift still moves the handle.
    if (!sliding_ && std::abs(d.x) >= 6.0f && std::abs(d.x) >= std::abs(d.y)) sliding_ = true;
    if (sliding_) follow(ev.position);
}

void Slider::follow(glm::vec2 p) {
    if (!interactable) return;
    const Rect r = rect();
    if (r.w <= 0.0f) return;
    set_value(min_value + (max_value - min_value) * std::clamp((p.x - r.x) / r.w, 0.0f, 1.0f));
}

void Slider::show() {
    if (!value_text) return;
    value_text->text = format ? format(value_) : fmt::format("{:.2f}", value_);
}

void Slider::draw(std::vector<ScreenDraw>& out, float scale) const {
    const Rect r = rect();
    const float a = effective_alpha();
    auto quad = [&](Rect q, Colour c) {
        ScreenDraw& d = out.emplace_back();
        d.kind = ScreenDraw::Kind::quad;
        d.rect = q.scaled(scale);
        d.colour = c * tint;
        d.colour.a *= a;
    };
    // A thin track across the middle, filled up to the handle, which is as tall as the slider.
    const float track_h = std::max(4.0f, r.h * 0.2f);
    const float handle_w = std::max(12.0f, r.h * 0.45f);
    const float x = r.x + r.w * fraction();
    quad({r.x, r.y + (r.h - track_h) / 2, r.w, track_h}, track_colour);
    quad({r.x, r.y + (r.h - track_h) / 2, x - r.x, track_h}, fill_colour);
    quad({x - handle_w / 2, r.y, handle_w, r.h}, handle_colour);
}

}  // namespace engine
