/*
 * Gathers touches, the keyboard and mouse, and a gamepad into one PlayerCommand per frame.
 * command() does this on the first call in a frame and returns the stored result after that,
 * because gather() flips toggles and a second run could flip them back. Touch is read first; the
 * keyboard, mouse and pad then add to its values or replace them. Only after that are the crouch
 * and run toggles, the look scale and the pause applied.
 */
#include "kit/player_input.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/world.h"
#include "kit/aim_assist.h"
#include "kit/touch_controls.h"

namespace kit {

using engine::Key;

// Indexed by the enum's value, so the names must stay in KeyAction's order. Leaving one out still
// compiles, but shifts those after it and leaves an empty name at the end.
std::string_view action_name(KeyAction a) {
    static constexpr std::array<std::string_view, kKeyActions> kNames = {
        "forward", "back",   "left",   "right",         "run",  "crouch", "jump",
        "fire",    "reload", "pickup", "switch_weapon", "zoom", "grenade"};
    return kNames[std::size_t(a)];
}

// Lets the fixed second keys give way to a chosen binding: with reload put on Tab, Tab no longer
// switches weapons.
bool KeyBindings::bound(Key k) const {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

const PlayerCommand& PlayerInput::command() {
    const std::uint64_t frame = world().time().frame_count();
    if (frame != gathered_frame_) {
        // Marked before gathering, so a hook that calls command() from inside gather() gets the
        // previous command instead of recursing.
        gathered_frame_ = frame;
        gather();
    }
    return command_;
}

// While the mouse is captured the touch controls are told to ignore it, since gather() then reads
// its motion as look.
void PlayerInput::set_mouse_captured(bool captured) {
    if (captured == captured_) return;
    captured_ = captured;
    world().platform().set_relative_mouse(captured);
    if (touch) touch->set_ignore_mouse(captured);
}

// Undoes what gather() leaves set during play: navigation switched off and the mouse captured.
// Clearing the command drops a held fire, while the crouch and run toggles are kept.
void PlayerInput::on_disable() {
    world().ui().set_navigation(true);
    set_mouse_captured(false);
    command_ = {};
}

void PlayerInput::gather() {
    if (before_gather) before_gather();
    PlayerCommand c;
    const engine::Input& in = world().input();
    const bool frozen = world().time().time_scale <= 0.0f;
    // In play the arrows and the d-pad are the player's; paused, they move between buttons.
    world().ui().set_navigation(frozen);

    // Capture and release of the desktop mouse.
    bool capture_frame = false;
    bool mouse_on_pad = touch && touch->rotate && touch->rotate->take_mouse_press();
    if (keyboard_and_mouse) {
        // Release is checked before capture. A pause lets the mouse go, and the frozen test below
        // keeps it free until play resumes.
        if (captured_ && (frozen || in.key_down(Key::back))) set_mouse_captured(false);
        if (!captured_ && !frozen) {
            const engine::Touch* m = in.touch(engine::kMouseTouchId);
            const bool on_view = m && m->phase == engine::TouchPhase::began &&
                                 !world().ui().touch_over_ui(engine::kMouseTouchId);
            if (on_view || mouse_on_pad) {
                set_mouse_captured(true);
                capture_click_ = true;  // the click that takes the mouse is not a shot
                capture_frame = true;   // nor a turn: the pointer's way to the click is no look
            }
        }
        // The mark lasts until the button comes up, so holding down the capturing click does not
        // start firing.
        if (!in.mouse_button(0)) capture_click_ = false;
    }

    // Presses from the different sources are collected here and applied once near the end, so a
    // button and a key in the same frame flip the toggle once, not twice.
    bool crouch_press = false, run_press = false;
    if (touch) {
        if (touch->move) {
            c.move = touch->move->value();
            c.run = touch->move->running();
        }
        auto held = [](ControlButton* b) { return b && b->held(); };
        if (touch->rotate) c.look = touch->look_degrees(touch->rotate->take_drag());
        if (invert_look) c.look.y = -c.look.y;  // before the assist, which pulls the true way
        // The look is multiplied by look_scale further down, so it is divided out here to let the
        // assist work in final degrees. With a scale of 0.5, a drag of 4 goes in as 2; if 3 comes
        // back, 6 is stored and ends up as 3.
        if (aim_assist && !frozen)
            c.look = aim_assist->assist(c.look * look_scale, held(touch->shoot)) / look_scale;
        auto pressed = [](ControlButton* b) { return b && b->take_press(); };
        c.fire = held(touch->shoot);
        c.jump = pressed(touch->jump);
        c.reload = pressed(touch->reload);
        c.pick = pressed(touch->pick);
        c.switch_weapon = pressed(touch->switch_weapon);
        c.switch_back = touch->switch_weapon && touch->switch_weapon->take_back_press();
        c.zoom = pressed(touch->zoom);
        c.grenade = pressed(touch->grenade);
        crouch_press = pressed(touch->cronch);
        run_press = pressed(touch->run);
    }

    bool crouch_held = false;
    if (keyboard_and_mouse) {
        // An action's own key, or a second key that no action has taken.
        auto held = [&](KeyAction a) { return in.key(keys[a]); };
        auto down = [&](KeyAction a) { return in.key_down(keys[a]); };
        auto spare = [&](Key k) { return !keys.bound(k) && in.key(k); };
        auto spare_down = [&](Key k) { return !keys.bound(k) && in.key_down(k); };
        glm::vec2 k{0.0f};
        if (held(KeyAction::forward) || spare(Key::up)) k.y += 1.0f;
        if (held(KeyAction::back) || spare(Key::down)) k.y -= 1.0f;
        if (held(KeyAction::right) || spare(Key::right)) k.x += 1.0f;
        if (held(KeyAction::left) || spare(Key::left)) k.x -= 1.0f;
        // Forward and right together make (1, 1), shortened to about (0.71, 0.71) so that
        // diagonals are no faster. With no keys, or opposite ones that cancel, the touch stick's
        // move stands and no zero vector is normalized.
        if (k != glm::vec2(0.0f)) c.move = glm::normalize(k);
        c.run = c.run || held(KeyAction::run);
        crouch_held = spare(Key::left_ctrl);
        crouch_press = crouch_press || down(KeyAction::crouch);
        c.jump = c.jump || down(KeyAction::jump);
        c.fire = c.fire || held(KeyAction::fire);
        c.reload = c.reload || down(KeyAction::reload);
        c.pick = c.pick || down(KeyAction::pick);
        c.switch_weapon = c.switch_weapon || down(KeyAction::switch_weapon) || spare_down(Key::tab);
        // The wheel turned up goes back through the list, down goes on.
        if (in.scroll() < 0.0f) c.switch_weapon = true;
        if (in.scroll() > 0.0f) c.switch_back = true;
        // Gives slots 0 to 8 and relies on the number keys having consecutive values from n1. If
        // two go down in one frame, the higher wins.
        for (int n = 0; n < 9; ++n)
            if (spare_down(Key(int(Key::n1) + n))) c.select_slot = n;
        c.zoom = c.zoom || down(KeyAction::zoom);
        c.grenade = c.grenade || down(KeyAction::grenade);
        if (captured_ && !capture_frame) {
            const glm::vec2 d = in.mouse_delta() * mouse_sensitivity;
            // Mouse y grows downward while pitch grows upward, hence the minus when not inverted.
            c.look += glm::vec2(d.x, invert_look ? d.y : -d.y);
        }
        if (captured_) {
            c.fire = c.fire || (in.mouse_button(0) && !capture_click_);
            c.zoom = c.zoom || in.mouse_button_down(2);
        }
    }

    if (gamepad && in.pad_connected() && !frozen) gather_pad(c, crouch_press);

    if (crouch_press) crouch_on_ = !crouch_on_;
    if (run_press) run_on_ = !run_on_;
    if (c.jump && crouch_on_) {  // jump from a crouch stands up first
        crouch_on_ = false;
        c.jump = false;
    }
    // Crouching drops the run toggle, so standing up does not resume the run. A held run key still
    // sets c.run.
    if (crouch_on_) run_on_ = false;
    c.crouch = crouch_on_ || crouch_held;
    c.run = c.run || run_on_;
    c.look *= look_scale;
    if (touch) {
        if (touch->cronch) touch->cronch->lit = crouch_on_;
        if (touch->run) touch->run->lit = run_on_;
    }
    if (frozen) {  // paused: nothing acts, a crouch stays
        PlayerCommand still;
        still.crouch = c.crouch;
        c = still;
    }
    // Called after the pause has cleared the command, so the hook is not handed actions while time
    // is frozen.
    if (on_command) on_command(c);
    command_ = c;
}

namespace {

// A stick's push past the dead zone, rescaled so the far edge is still 1.
glm::vec2 stick(const engine::Input& in, engine::PadAxis x, engine::PadAxis y, float dead_zone,
                float& push) {
    const glm::vec2 v{in.pad_axis(x), -in.pad_axis(y)};  // pads report y down
    const float m = glm::length(v);
    // Reports the raw push, before the dead zone, so the caller's run threshold does not shift
    // with that setting.
    push = m;
    if (m <= dead_zone || dead_zone >= 1.0f) return {0.0f, 0.0f};
    // With a dead zone of 0.2, a push of 0.6 becomes 0.4 / 0.8 = 0.5. The cap handles diagonal
    // pushes longer than 1.
    return v / m * std::min(1.0f, (m - dead_zone) / (1.0f - dead_zone));
}

constexpr float kTriggerPulled = 0.5f;

}  // namespace

// Buttons are combined with "or", so an idle pad cancels nothing from the other sources. A stick
// past its dead zone replaces the move but adds to the look.
void PlayerInput::gather_pad(PlayerCommand& c, bool& crouch_press) {
    using engine::PadAxis;
    using engine::PadButton;
    const engine::Input& in = world().input();
    float push = 0.0f;
    const glm::vec2 move = stick(in, PadAxis::left_x, PadAxis::left_y, pad_dead_zone, push);
    if (move != glm::vec2(0.0f)) {
        c.move = move;
        c.run = c.run || push > 0.9f;
    }
    const glm::vec2 look = stick(in, PadAxis::right_x, PadAxis::right_y, pad_dead_zone, push);
    if (look != glm::vec2(0.0f)) {
        const float m = glm::length(look);
        // Bends the length alone and keeps the direction: with a curve of 2, half a push turns at
        // a quarter of the full speed.
        const float curved = std::pow(m, std::max(pad_look_curve, 0.1f));
        // A stick gives a turning rate, so it is multiplied by the frame time; mouse motion is
        // already an amount for this frame.
        glm::vec2 turn = look / m * curved * pad_look_speed * world().time().delta_time();
        if (invert_look) turn.y = -turn.y;
        c.look += turn;
    }
    c.fire = c.fire || in.pad_axis(PadAxis::right_trigger) >= kTriggerPulled;
    const bool zoom_pulled = in.pad_axis(PadAxis::left_trigger) >= kTriggerPulled;
    // A trigger reports a position, not a press, so the press is found by comparing with the last
    // gathered state. Holding it toggles the scope once.
    c.zoom = c.zoom || (zoom_pulled && !zoom_trigger_);
    zoom_trigger_ = zoom_pulled;
    c.switch_weapon = c.switch_weapon || in.pad_button_down(PadButton::right_shoulder);
    c.switch_back = c.switch_back || in.pad_button_down(PadButton::left_shoulder);
    c.jump = c.jump || in.pad_button_down(PadButton::a);
    crouch_press = crouch_press || in.pad_button_down(PadButton::b);
    c.reload = c.reload || in.pad_button_down(PadButton::x);
    c.grenade = c.grenade || in.pad_button_down(PadButton::y);
}

// Needs only the world, so PlayerHealth can call it without a PlayerInput; with no pad connected
// it does nothing.
void rumble_pad(engine::World& world, float strength, double seconds) {
    if (world.input().pad_connected()) world.platform().rumble(strength, seconds);
}

}  // namespace kit
