#include "engine/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/world.h"

namespace engine {

float ScrollView::overflow() const {
    return std::max(0.0f, content_height - rect().h);
}

float ScrollView::value() const {
    return overflow() <= 0.0f ? 1.0f : value_;
}

void ScrollView::set_value(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    scroll_to((1.0f - v) * overflow());
    if (overflow() > 0.0f) value_ = v;  // as given, not as worked back from the offset
}

void ScrollView::scroll_to(float offset) {
    const float o = overflow();
    offset_ = std::clamp(offset, 0.0f, o);
    value_ = o <= 0.0f ? 1.0f : std::clamp(1.0f - offset_ / o, 0.0f, 1.0f);
    place_content();
}

void ScrollView::reveal(const Rect& r) {
    const Rect view = rect();
    if (r.y < view.y)
        scroll_to(offset_ - (view.y - r.y));
    else if (r.y + r.h > view.y + view.h)
        scroll_to(offset_ + (r.y + r.h - view.y - view.h));
}

void ScrollView::place_content() {
    if (!content) return;
    // Across the top of the view, moved up by the offset.
    UIElement* e = content->get<UIElement>();
    if (!e) return;
    e->anchor_min = {0.0f, 0.0f};
    e->anchor_max = {1.0f, 0.0f};
    e->pivot = {0.5f, 0.0f};
    e->position = {0.0f, -offset_};
    e->size = {0.0f, content_height};
}

void ScrollView::on_enable() {
    if (!counted_) world().ui().clip_view_enabled(+1);
    counted_ = true;
    scroll_to(offset_);  // the view may have changed size while hidden
}

void ScrollView::on_disable() {
    if (counted_) world().ui().clip_view_enabled(-1);
    counted_ = false;
    dragging_ = false;
    velocity_ = 0.0f;
}

void ScrollView::update() {
    // A finger that lands on a gliding list stops it, whatever row it lands on.
    if (velocity_ != 0.0f && !dragging_)
        for (const Touch& touch : world().input().touches())
            if (touch.phase == TouchPhase::began &&
                rect().contains(world().screen_to_canvas(touch.position)))
                velocity_ = 0.0f;
    if (dragging_ || velocity_ == 0.0f) {
        if (!dragging_ && offset_ > overflow()) scroll_to(offset_);  // the content shrank
        return;
    }
    // Real time: a list glides the same while the game is paused.
    const float dt = world().time().unscaled_delta_time();
    scroll_to(offset_ + velocity_ * dt);
    velocity_ *= std::exp(-glide_decay * dt);
    if (std::abs(velocity_) < 20.0f || offset_ <= 0.0f || offset_ >= overflow()) velocity_ = 0.0f;
}

bool ScrollView::takes_drag(const PointerEvent& ev) const {
    const glm::vec2 d = ev.position - ev.press_position;
    return overflow() > 0.0f && std::abs(d.y) > drag_threshold && std::abs(d.y) > std::abs(d.x);
}

void ScrollView::on_pointer_down(const PointerEvent& ev) {
    dragging_ = true;
    velocity_ = 0.0f;
    press_offset_ = offset_;
    last_y_ = ev.press_position.y;
    last_time_ = world().time().unscaled_time();
}

void ScrollView::on_drag(const PointerEvent& ev) {
    if (!dragging_) return;
    scroll_to(press_offset_ + (ev.press_position.y - ev.position.y));
    const double now = world().time().unscaled_time();
    if (now > last_time_) {
        // The finger's speed over its last move, for the glide when it lets go.
        velocity_ = float((last_y_ - ev.position.y) / (now - last_time_));
        last_y_ = ev.position.y;
        last_time_ = now;
    }
}

void ScrollView::on_pointer_up(const PointerEvent&) {
    dragging_ = false;
    // A finger that stopped before lifting leaves the list where it is.
    if (world().time().unscaled_time() - last_time_ > 0.1 || glide_decay <= 0.0f) velocity_ = 0.0f;
}

}  // namespace engine
