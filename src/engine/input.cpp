#include "engine/input.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {
constexpr std::array<std::string_view, int(Key::count)> kKeyNames = {
    "back", "home", "enter", "space", "tab", "shift", "ctrl", "w",  "a",    "s",    "d",     "c",
    "e",    "f",    "g",     "q",     "r",   "x",     "z",    "up", "down", "left", "right", "1",
    "2",    "3",    "4",     "5",     "6",   "7",     "8",    "9",  "b",    "h",    "i",     "j",
    "k",    "l",    "m",     "n",     "o",   "p",     "t",    "u",  "v",    "y",    "0"};
}

std::string_view key_name(Key key) {
    return kKeyNames[int(key)];
}

bool key_from_name(std::string_view name, Key& out) {
    for (int i = 0; i < int(Key::count); ++i)
        if (kKeyNames[i] == name) {
            out = Key(i);
            return true;
        }
    return false;
}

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
    for (int i = 0; i < int(Key::count); ++i)
        if (down_[i]) return true;
    return false;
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
    std::fill(std::begin(down_), std::end(down_), false);
    std::fill(std::begin(up_), std::end(up_), false);
    std::fill(std::begin(mouse_down_), std::end(mouse_down_), false);
    for (Key k : pending_key_up_)
        key_event(k, false);
    pending_key_up_.clear();
    mouse_delta_ = {0, 0};
    scroll_ = 0.0f;
    background_ = false;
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
    std::fill(std::begin(held_), std::end(held_), false);
    std::fill(std::begin(mouse_held_), std::end(mouse_held_), false);
}

void Input::key_event(Key k, bool down) {
    if (listener_) listener_->on_key(k, down);
    int i = int(k);
    if (down) {
        if (!held_[i]) down_[i] = true;
        held_[i] = true;
    } else {
        if (!held_[i]) return;
        if (down_[i]) {  // pressed and released in one frame: held for this frame
            pending_key_up_.push_back(k);
            return;
        }
        held_[i] = false;
        up_[i] = true;
    }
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

}  // namespace engine
