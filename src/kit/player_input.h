// Turns touches, keys and the mouse into one PlayerCommand a frame, the same for the movement
// and the weapons whatever reads it first. Desktop keys (always on with `keyboard_and_mouse`),
// the first of each pair rebindable in `keys`:
//   W A S D / arrows move, Shift runs while held, C crouches (toggle), Ctrl crouches while held,
//   Space jumps, F fires while held, R reloads, E picks up, Q or Tab switches weapon (the wheel
//   both ways, 1 to 9 the nth carried weapon), Z zooms, G throws a grenade. The second keys (the
//   arrows, Ctrl, Tab, 1 to 9) serve only while no action is bound to them. A left click on the 3D
//   view or the look pad captures the mouse: it then looks, its left button fires and its right
//   button zooms. Escape (the back key) frees it and still acts as back; a pause (time scale 0)
//   frees it too.
// A gamepad (always on with `gamepad`): the left stick moves (pushed past 90 % it runs), the
//   right stick looks, the right trigger fires, the left trigger zooms, the shoulders switch to
//   the next (right) or the previous (left) weapon, A jumps, B crouches (toggle), X reloads and
//   Y throws a grenade.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/component.h"
#include "engine/input.h"
#include "kit/player_command.h"

namespace kit {

// What a desktop key does; each has one key of its own.
enum class KeyAction : std::uint8_t {
    forward,
    back,
    left,
    right,
    run,
    crouch,
    jump,
    fire,
    reload,
    pick,
    switch_weapon,
    zoom,
    grenade,
    count
};
inline constexpr int kKeyActions = int(KeyAction::count);

std::string_view action_name(KeyAction a);  // "forward", "fire", ...

struct KeyBindings {
    std::array<engine::Key, kKeyActions> keys = {
        engine::Key::w, engine::Key::s,     engine::Key::a, engine::Key::d, engine::Key::left_shift,
        engine::Key::c, engine::Key::space, engine::Key::f, engine::Key::r, engine::Key::e,
        engine::Key::q, engine::Key::z,     engine::Key::g};

    engine::Key& operator[](KeyAction a) { return keys[std::size_t(a)]; }
    engine::Key operator[](KeyAction a) const { return keys[std::size_t(a)]; }
    bool bound(engine::Key k) const;  // some action has it
    bool operator==(const KeyBindings&) const = default;
};

class AimAssist;
class TouchControls;

class PlayerInput : public engine::Component {
public:
    TouchControls* touch = nullptr;  // null: no on-screen controls
    bool keyboard_and_mouse = true;
    float mouse_sensitivity = 0.12f;  // degrees per window pixel of mouse travel
    float look_scale = 1.0f;          // set by the weapons: slower while zoomed
    bool invert_look = false;         // up on the pad or the mouse looks down
    KeyBindings keys;
    bool gamepad = true;
    float pad_look_speed = 180.0f;  // degrees a second with the right stick pushed all the way
    // How the look speed grows with the push: 1 in proportion, more keeps small pushes fine.
    float pad_look_curve = 2.0f;
    float pad_dead_zone = 0.15f;      // of a stick's travel, ignored (a worn stick drifts)
    AimAssist* aim_assist = nullptr;  // eases the touch look onto enemies; never the mouse's
    // A bot or a lesson adds its intent here, after the player's own.
    std::function<void(PlayerCommand&)> on_command;
    // Runs before each frame's command is gathered: the game sets the player's settings here, so
    // a change holds from the frame it is made in.
    std::function<void()> before_gather;

    // This frame's command; gathered on the first call of a frame.
    const PlayerCommand& command();
    bool crouch_toggled() const { return crouch_on_; }
    bool run_toggled() const { return run_on_; }

    void set_mouse_captured(bool captured);
    bool mouse_captured() const { return captured_; }

    void update() override { command(); }
    void on_disable() override;

private:
    void gather();
    void gather_pad(PlayerCommand& c, bool& crouch_press);

    PlayerCommand command_;
    std::uint64_t gathered_frame_ = ~std::uint64_t(0);
    bool crouch_on_ = false;
    bool run_on_ = false;
    bool captured_ = false;
    bool capture_click_ = false;  // the left button still held from the capturing click
    bool zoom_trigger_ = false;   // the left trigger is pulled (it zooms once a pull)
};

// Shakes the player's gamepad, if one is plugged in and has motors; `strength` 0 to 1.
void rumble_pad(engine::World& world, float strength, double seconds);

}  // namespace kit
