// Touches with phases, keys, the mouse and a gamepad, as the game reads them during a frame.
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

// A gamepad's buttons and axes, in the layout of the common console pad (A at the bottom).
enum class PadButton : std::uint8_t {
    a,
    b,
    x,
    y,
    back,
    guide,
    start,
    left_stick,
    right_stick,
    left_shoulder,
    right_shoulder,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    count
};
// Sticks from -1 to 1 (y down, as pads report it), triggers from 0 to 1.
enum class PadAxis : std::uint8_t {
    left_x,
    left_y,
    right_x,
    right_y,
    left_trigger,
    right_trigger,
    count
};

std::string_view pad_button_name(PadButton button);
bool pad_button_from_name(std::string_view name, PadButton& out);
std::string_view pad_axis_name(PadAxis axis);
bool pad_axis_from_name(std::string_view name, PadAxis& out);

// The app's place on the screen changing: a desktop window's focus, a phone's foreground.
enum class AppEvent : std::uint8_t { focus_lost, focus_gained, background, foreground };

// Hears what is fed in while it is attached (a session being recorded).
class InputListener {
public:
    virtual ~InputListener() = default;
    virtual void on_touch(int id, TouchPhase phase, glm::vec2 pos) = 0;  // began, moved or ended
    virtual void on_key(Key k, bool down) = 0;
    virtual void on_mouse_button(int /*button*/, bool /*down*/, glm::vec2 /*pos*/) {}
    virtual void on_mouse_move(glm::vec2 /*pos*/, glm::vec2 /*rel*/) {}
    virtual void on_wheel(float /*amount*/) {}
    virtual void on_app(AppEvent) {}
    virtual void on_pad_connected(bool /*connected*/) {}
    virtual void on_pad_button(PadButton, bool /*down*/) {}
    virtual void on_pad_axis(PadAxis, float /*value*/) {}
};

// Held buttons with the frame's presses and releases; a press and release in one frame still
// holds for that frame.
template <typename Button, int N>
class ButtonEdges {
public:
    bool held(Button b) const { return held_[int(b)]; }
    bool down(Button b) const { return down_[int(b)]; }
    bool up(Button b) const { return up_[int(b)]; }
    bool any_down() const;
    void begin_frame();
    void event(Button b, bool down);
    void forget_all();  // held ones end without one (their release went to another app)

private:
    bool held_[N] = {};
    bool down_[N] = {};
    bool up_[N] = {};
    std::vector<Button> pending_up_;
};

class Input {
public:
    // --- read by the game during a frame
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* touch(int id) const;
    bool key(Key k) const { return keys_.held(k); }
    bool key_down(Key k) const { return keys_.down(k); }
    bool key_up(Key k) const { return keys_.up(k); }
    // The app left the foreground in this frame (a phone's home key, a desktop's lost focus).
    bool went_to_background() const { return background_; }
    bool came_to_foreground() const { return foreground_; }
    glm::vec2 mouse_position() const { return mouse_pos_; }
    glm::vec2 mouse_delta() const { return mouse_delta_; }  // relative motion, window pixels
    bool mouse_button(int button) const { return mouse_held_[button & 3]; }
    bool mouse_button_down(int button) const { return mouse_down_[button & 3]; }
    float scroll() const { return scroll_; }
    bool any_input_this_frame() const;
    // One pad at a time: the one attached first while it stays.
    bool pad_connected() const { return pad_connected_; }
    bool pad_button(PadButton b) const { return pad_.held(b); }
    bool pad_button_down(PadButton b) const { return pad_.down(b); }
    bool pad_button_up(PadButton b) const { return pad_.up(b); }
    float pad_axis(PadAxis a) const { return pad_axes_[int(a)]; }
    // A button pressed or a stick or trigger pushed well past its rest in this frame.
    bool pad_used() const { return pad_used_; }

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
    // The mouse as a player moves it: the left button held is also the touch `kMouseTouchId`.
    void mouse_press(int button, bool down, glm::vec2 pos);
    void mouse_move(glm::vec2 pos, glm::vec2 rel);
    void mouse_scroll(float amount);
    void app_background() { background_ = true; }
    // Leaving lets go of every finger, button and pad button: their releases go elsewhere.
    void app_event(AppEvent e);
    void pad_attach();
    void pad_detach();  // what it held is released
    void pad_button_event(PadButton b, bool down);
    void pad_axis_event(PadAxis a, float value);  // clamped to the axis' range
    void set_listener(InputListener* listener) { listener_ = listener; }

private:
    Touch* find(int id);
    std::vector<Touch> touches_;
    std::vector<std::pair<int, glm::vec2>> pending_up_;  // landed and lifted in one frame
    void release_pad();
    ButtonEdges<Key, int(Key::count)> keys_;
    ButtonEdges<PadButton, int(PadButton::count)> pad_;
    float pad_axes_[int(PadAxis::count)] = {};
    bool pad_connected_ = false;
    bool pad_used_ = false;
    glm::vec2 mouse_pos_{0.0f};
    glm::vec2 mouse_delta_{0.0f};
    bool background_ = false;
    bool foreground_ = false;
    bool mouse_held_[4] = {};
    bool mouse_down_[4] = {};
    float scroll_ = 0.0f;
    InputListener* listener_ = nullptr;
};

}  // namespace engine
