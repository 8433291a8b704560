// Touches with phases, keys and the mouse, as the game reads them during a frame.
// Fingers and the left mouse button both arrive as touches, so every screen works with either.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class TouchPhase : std::uint8_t { began, moved, stationary, ended, canceled };

inline constexpr int kMouseTouchId = -1;  // the left mouse button, held down, is this touch

struct Touch {
    int id = 0;
    glm::vec2 position{0.0f};  // window pixels, top-left origin
    glm::vec2 delta{0.0f};     // movement since the last frame, window pixels
    glm::vec2 start{0.0f};     // where it landed
    TouchPhase phase = TouchPhase::began;
};

// Keys the game uses. `back` is the phone's back key (Escape on a desktop), `home` its home key.
enum class Key : std::uint8_t {
    back,
    home,
    enter,
    space,
    tab,
    left_shift,
    left_ctrl,
    w,
    a,
    s,
    d,
    c,
    e,
    f,
    g,
    q,
    r,
    x,
    z,
    up,
    down,
    left,
    right,
    n1,
    n2,
    n3,
    n4,
    n5,
    n6,
    n7,
    n8,
    n9,
    // The other letters and 0: free for the player to bind.
    b,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    t,
    u,
    v,
    y,
    n0,
    count
};

std::string_view key_name(Key key);
bool key_from_name(std::string_view name, Key& out);

// Hears the touches and keys fed in while it is attached (a session being recorded).
class InputListener {
public:
    virtual ~InputListener() = default;
    virtual void on_touch(int id, TouchPhase phase, glm::vec2 pos) = 0;  // began, moved or ended
    virtual void on_key(Key k, bool down) = 0;
};

class Input {
public:
    // --- read by the game during a frame
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* touch(int id) const;
    bool key(Key k) const { return held_[int(k)]; }
    bool key_down(Key k) const { return down_[int(k)]; }
    bool key_up(Key k) const { return up_[int(k)]; }
    // The app left the foreground in this frame (a phone's home key, a desktop's lost focus).
    bool went_to_background() const { return background_; }
    glm::vec2 mouse_position() const { return mouse_pos_; }
    glm::vec2 mouse_delta() const { return mouse_delta_; }  // relative motion, window pixels
    bool mouse_button(int button) const { return mouse_held_[button & 3]; }
    bool mouse_button_down(int button) const { return mouse_down_[button & 3]; }
    float scroll() const { return scroll_; }
    bool any_input_this_frame() const;

    // --- fed by the backend and the input script
    void begin_frame();  // ends last frame's ended touches, marks the others stationary
    void touch_down(int id, glm::vec2 pos);
    void touch_move(int id, glm::vec2 pos);
    void touch_up(int id, glm::vec2 pos);
    void touch_cancel(int id);
    void cancel_all_touches();  // focus lost: no finger stays down
    void key_event(Key k, bool down);
    void mouse_motion(glm::vec2 pos, glm::vec2 rel);
    void mouse_button_event(int button, bool down);  // 0 left, 1 middle, 2 right
    void mouse_scroll(float amount) { scroll_ += amount; }
    void app_background() { background_ = true; }
    void set_listener(InputListener* listener) { listener_ = listener; }

private:
    Touch* find(int id);
    std::vector<Touch> touches_;
    std::vector<std::pair<int, glm::vec2>> pending_up_;  // landed and lifted in one frame
    bool held_[int(Key::count)] = {};
    bool down_[int(Key::count)] = {};
    bool up_[int(Key::count)] = {};
    std::vector<Key> pending_key_up_;  // pressed and released in one frame
    glm::vec2 mouse_pos_{0.0f};
    glm::vec2 mouse_delta_{0.0f};
    bool background_ = false;
    bool mouse_held_[4] = {};
    bool mouse_down_[4] = {};
    float scroll_ = 0.0f;
    InputListener* listener_ = nullptr;
};

}  // namespace engine
