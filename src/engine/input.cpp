#include "engine/input.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {
constexpr std::array<std::string_view, int(Key::count)> kKeyNames = {
    "back", "home", "enter", "space", "tab", "shift", "ctrl", "w",  "a",    "s",    "d",     "c",
    "e",    "f",    "g",     "q",     "r",   "x",     "z",    "up", "down", "left", "right", "1",
    "2",    "3",    "4",     "5",     "6",   "7",     "8",    "9",  "b",    "h",    "i",     "j",
    "k",    "l",    "m",     "n",     "o",   "p",     "t",    "u",  "v",    "y",    "0"};
// The names SDL gives the same buttons and axes, so a pad's mapping reads the same.
constexpr std::array<std::string_view, int(PadButton::count)> kPadButtonNames = {"a",
                                                                                 "b",
                                                                                 "x",
                                                                                 "y",
                                                                                 "back",
                                                                                 "guide",
                                                                                 "start",
                                                                                 "leftstick",
                                                                                 "rightstick",
                                                                                 "leftshoulder",
                                                                                 "rightshoulder",
                                                                                 "dpup",
                                                                                 "dpdown",
                                                                                 "dpleft",
                                                                                 "dpright"};
constexpr std::array<std::string_view, int(PadAxis::count)> kPadAxisNames = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

template <typename T, std::size_t N>
bool from_name(const std::array<std::string_view, N>& names, std::string_view name, T& out) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) {
            out = T(i);
            return true;
        }
    return false;
}

// A stick or trigger this far from rest is a player at the pad, not a worn stick's drift.
constexpr float kPadUseThreshold = 0.5f;
}  // namespace

std::string_view key_name(Key key) {
    return kKeyNames[int(key)];
}

bool key_from_name(std::string_view name, Key& out) {
    return from_name(kKeyNames, name, out);
}

std::string_view pad_button_name(PadButton button) {
    return kPadButtonNames[int(button)];
}

bool pad_button_from_name(std::string_view name, PadButton& out) {
    return from_name(kPadButtonNames, name, out);
}

std::string_view pad_axis_name(PadAxis axis) {
    return kPadAxisNames[int(axis)];
}

bool pad_axis_from_name(std::string_view name, PadAxis& out) {
    return from_name(kPadAxisNames, name, out);
}

template <typename Button, int N>
bool ButtonEdges<Button, N>::any_down() const {
    return std::find(std::begin(down_), std::end(down_), true) != std::end(down_);
}

template <typename Button, int N>
void ButtonEdges<Button, N>::begin_frame() {
    std::fill(std::begin(down_), std::end(down_), false);
    std::fill(std::begin(up_), std::end(up_), false);
    // Releases held back from the last frame, so its press was seen first.
    std::vector<Button> pending = std::move(pending_up_);
    pending_up_.clear();
    for (Button b : pending)
        event(b, false);
}

template <typename Button, int N>
void ButtonEdges<Button, N>::event(Button b, bool down) {
    const int i = int(b);
    if (down) {
        if (!held_[i]) down_[i] = true;
        held_[i] = true;
        return;
    }
    if (!held_[i]) return;
    if (down_[i]) {  // pressed and released in one frame: held for this frame
        pending_up_.push_back(b);
        return;
    }
    held_[i] = false;
    up_[i] = true;
}

template <typename Button, int N>
void ButtonEdges<Button, N>::forget_all() {
    std::fill(std::begin(held_), std::end(held_), false);
    pending_up_.clear();
}

template class ButtonEdges<Key, int(Key::count)>;
template class ButtonEdges<PadButton, int(PadButton::count)>;

const Touch* Input::touch(int id) const {
    for (const Touch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

Touch* Input::find(int id) {
    for (Touch& t : touches_)
        if (t.id == id && t.phase != TouchPhase::ended && t.phase != TouchPhase::canceled)
            return &t;
    return nullptr;
}

bool Input::any_input_this_frame() const {
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::stationary) return true;
    return keys_.any_down() || pad_used_;
}

void Input::begin_frame() {
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::stationary;
        t.delta = {0, 0};
    }
    // Lifts held back from the last frame, so its `began` was seen first.
    for (auto& [id, pos] : pending_up_)
        touch_up(id, pos);
    pending_up_.clear();
    keys_.begin_frame();
    pad_.begin_frame();
    std::fill(std::begin(mouse_down_), std::end(mouse_down_), false);
    mouse_delta_ = {0, 0};
    scroll_ = 0.0f;
    background_ = false;
    foreground_ = false;
    pad_used_ = false;
}

void Input::touch_down(int id, glm::vec2 pos) {
    if (listener_) listener_->on_touch(id, TouchPhase::began, pos);
    if (find(id)) touch_cancel(id);  // a lost lift: the old touch ends here
    touches_.push_back({id, pos, {0, 0}, pos, TouchPhase::began});
}

void Input::touch_move(int id, glm::vec2 pos) {
    Touch* t = find(id);
    if (!t) return;
    if (listener_) listener_->on_touch(id, TouchPhase::moved, pos);
    t->delta += pos - t->position;
    t->position = pos;
    if (t->phase == TouchPhase::stationary) t->phase = TouchPhase::moved;
}

void Input::touch_up(int id, glm::vec2 pos) {
    Touch* t = find(id);
    if (!t) return;
    if (listener_) listener_->on_touch(id, TouchPhase::ended, pos);
    if (t->phase == TouchPhase::began) {
        pending_up_.emplace_back(id, pos);
        return;
    }
    t->delta += pos - t->position;
    t->position = pos;
    t->phase = TouchPhase::ended;
}

void Input::touch_cancel(int id) {
    if (Touch* t = find(id)) t->phase = TouchPhase::canceled;
    std::erase_if(pending_up_, [&](const auto& p) { return p.first == id; });
}

void Input::cancel_all_touches() {
    for (Touch& t : touches_)
        if (t.phase != TouchPhase::ended) t.phase = TouchPhase::canceled;
    pending_up_.clear();
    keys_.forget_all();
    std::fill(std::begin(mouse_held_), std::end(mouse_held_), false);
}

void Input::key_event(Key k, bool down) {
    if (listener_) listener_->on_key(k, down);
    keys_.event(k, down);
}

void Input::mouse_motion(glm::vec2 pos, glm::vec2 rel) {
    mouse_pos_ = pos;
    mouse_delta_ += rel;
}

void Input::mouse_button_event(int button, bool down) {
    int b = button & 3;
    if (down && !mouse_held_[b]) mouse_down_[b] = true;
    mouse_held_[b] = down;
}

void Input::mouse_press(int button, bool down, glm::vec2 pos) {
    if (listener_) listener_->on_mouse_button(button, down, pos);
    mouse_button_event(button, down);
    if (button != 0) return;
    if (down)
        touch_down(kMouseTouchId, pos);
    else
        touch_up(kMouseTouchId, pos);
}

void Input::mouse_move(glm::vec2 pos, glm::vec2 rel) {
    if (listener_) listener_->on_mouse_move(pos, rel);
    mouse_motion(pos, rel);
    if (mouse_held_[0]) touch_move(kMouseTouchId, pos);
}

void Input::mouse_scroll(float amount) {
    if (listener_) listener_->on_wheel(amount);
    scroll_ += amount;
}

void Input::app_event(AppEvent e) {
    if (listener_) listener_->on_app(e);
    if (e == AppEvent::focus_gained || e == AppEvent::foreground) {
        foreground_ = true;
        return;
    }
    background_ = true;
    cancel_all_touches();
    release_pad();
}

void Input::release_pad() {
    pad_.forget_all();
    std::fill(std::begin(pad_axes_), std::end(pad_axes_), 0.0f);
}

void Input::pad_attach() {
    if (listener_) listener_->on_pad_connected(true);
    pad_connected_ = true;
}

void Input::pad_detach() {
    if (listener_) listener_->on_pad_connected(false);
    pad_connected_ = false;
    release_pad();
}

void Input::pad_button_event(PadButton b, bool down) {
    if (listener_) listener_->on_pad_button(b, down);
    if (down && !pad_.held(b)) pad_used_ = true;
    pad_.event(b, down);
}

void Input::pad_axis_event(PadAxis a, float value) {
    if (!std::isfinite(value)) return;
    const float low = a == PadAxis::left_trigger || a == PadAxis::right_trigger ? 0.0f : -1.0f;
    value = std::clamp(value, low, 1.0f);
    if (listener_) listener_->on_pad_axis(a, value);
    if (std::abs(value) >= kPadUseThreshold) pad_used_ = true;
    pad_axes_[int(a)] = value;
}

}  // namespace engine
