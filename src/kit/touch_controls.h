// The on-screen controls of a phone: a floating move stick, a look pad and nine buttons, named
// "Move", "Rotate", "cronch", "jump", "shoot", "reload", "pick", "switch", "zoom", "run" and
// "grenade". Every finger belongs to the control it landed on until it lifts, so a finger that
// looks never fires and a finger that fires never turns, and two thumbs move and look at once.
#pragma once

#include <array>
#include <functional>

#include <glm/glm.hpp>

#include "engine/ui.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kit {

inline constexpr int kNoFinger = -1000000;  // no finger holds the control

// What every control shares: while the desktop mouse drives the look, its button is not a finger.
class TouchControl : public engine::UIElement {
public:
    bool ignore_mouse = false;
    bool handles_pointer() const override { return true; }

protected:
    bool accepts(const engine::PointerEvent& ev) const;
    // A point of a zone (the stick's, the look pad's) where a shown button of the set lies over
    // it: the button owns it, and the zone lets it through.
    static bool over_a_button(const engine::UIElement& zone, glm::vec2 p);
};

// The move stick. Its rectangle is the zone where a thumb may land; with `floating` the ring
// centres where the thumb lands, otherwise it stays at `rest_centre`. Pushing the knob past
// `run_ratio` times the ring's radius runs.
class VirtualStick : public TouchControl {
public:
    bool floating = true;
    float ring_radius = 80.0f;          // canvas units for a full push
    float run_ratio = 1.3f;             // past the ring: run
    glm::vec2 rest_centre{190, 280};    // canvas units from the zone's top-left corner
    engine::UIElement* ring = nullptr;  // drawn around the centre
    engine::UIElement* knob = nullptr;  // drawn under the thumb

    glm::vec2 value() const;  // x right, y forward, length <= 1
    bool running() const;
    bool held() const { return finger_ != kNoFinger; }
    bool accepts_point(glm::vec2 canvas_point) const override;  // not under a shown button

    void on_pointer_down(const engine::PointerEvent& ev) override;
    void on_drag(const engine::PointerEvent& ev) override;
    void on_pointer_up(const engine::PointerEvent& ev) override;
    void on_disable() override;
    void late_update() override;  // places the ring and knob

private:
    int finger_ = kNoFinger;
    glm::vec2 centre_{0.0f};  // canvas units
    glm::vec2 offset_{0.0f};  // of the thumb from the centre
};

// The look pad: the first finger on it turns the view by how far it drags. Its zone lies under
// buttons, which own their squares: a touch on a shown button is not on the pad.
class LookPad : public TouchControl {
public:
    bool accepts_point(glm::vec2 canvas_point) const override;
    // Canvas units dragged since the last take; the mouse press that landed here (desktop).
    glm::vec2 take_drag();
    bool take_mouse_press();
    bool held() const { return finger_ != kNoFinger; }

    void on_pointer_down(const engine::PointerEvent& ev) override;
    void on_drag(const engine::PointerEvent& ev) override;
    void on_pointer_up(const engine::PointerEvent& ev) override;
    void on_disable() override;

private:
    int finger_ = kNoFinger;
    glm::vec2 drag_{0.0f};
    bool mouse_press_ = false;
};

// A button that acts when a finger lands on it (not on release: a shot cannot wait), and
// counts as held while any finger that landed on it stays down.
class ControlButton : public TouchControl {
public:
    engine::Image* face = nullptr;  // tinted while held or lit
    engine::Colour colour{1.0f};
    bool lit = false;  // shows a toggle that is on (crouch, run)

    // Above 0: a finger that slides this many dp sideways is a swipe, right a press and left a
    // press back; one that lifts without sliding so far is a press, counted as it lifts.
    float swipe_dp = 0.0f;

    bool held() const { return fingers_ > 0; }
    bool take_press();       // a finger landed (or, with swipe_dp, tapped or swiped right)
    bool take_back_press();  // a finger swiped left since the last take

    void on_pointer_down(const engine::PointerEvent& ev) override;
    void on_drag(const engine::PointerEvent& ev) override;
    void on_pointer_up(const engine::PointerEvent& ev) override;
    void on_disable() override;
    void update() override;

private:
    int fingers_ = 0;
    int presses_ = 0;
    int back_presses_ = 0;
    int swipe_finger_ = kNoFinger;  // the finger that may still swipe
    glm::vec2 swipe_from_{0.0f};    // canvas units where it landed
    bool swiped_ = false;
};

struct ControlSettings {
    float look_speed = 0.3f;     // degrees per dp dragged on the look pad
    bool floating_stick = true;  // false: the stick stays where it is drawn
    float min_control_dp = 48.0f;
};

// Owns the controls of one canvas and keeps every control at least `min_control_dp` big on the
// screen it is shown on (checked when the screen changes).
class TouchControls : public engine::Component {
public:
    ControlSettings settings;
    VirtualStick* move = nullptr;
    LookPad* rotate = nullptr;
    ControlButton *cronch = nullptr, *jump = nullptr, *shoot = nullptr, *reload = nullptr,
                  *pick = nullptr, *switch_weapon = nullptr, *zoom = nullptr, *run = nullptr,
                  *grenade = nullptr;

    // While the desktop mouse looks, its button belongs to no control.
    void set_ignore_mouse(bool ignore);
    // Off the screen while a gamepad plays; the next finger on the screen brings them back.
    bool hidden() const { return hidden_; }
    void set_hidden(bool hidden);
    // Degrees of look from a drag of `canvas_units` on this screen.
    glm::vec2 look_degrees(glm::vec2 canvas_units) const;
    void layout();  // sizes and places every control for the current screen
    // Runs inside every layout, after the controls sit as built and before the stick takes its
    // zone: where the HUD layout puts the controls the player has moved.
    std::function<void()> placed;

    void on_enable() override;
    void update() override;

private:
    struct Placement {
        engine::UIElement* element;
        engine::Anchor anchor;
        glm::vec2 position, size;
    };
    friend engine::GameObject& build_touch_controls(engine::Scene&, int);
    Placement placements_[11] = {};
    int placed_ = 0;
    std::array<TouchControl*, 11> controls() const;
    bool hidden_ = false;
    glm::ivec2 laid_out_for_{-1, -1};
    float laid_out_dp_ = -1.0f;
};

// A canvas named "TouchControls" holding the eleven controls, drawn in `sort_order`.
engine::GameObject& build_touch_controls(engine::Scene& scene, int sort_order = 5);

}  // namespace kit
