/*
 * Turns finger and mouse events into a move vector, a look drag and button presses that other code
 * polls. The pointer callbacks only record what a control's own finger does; the take methods hand
 * over what has gathered and clear it. build_touch_controls creates the canvas, fills the
 * placement table and calls layout, and TouchControls lays the set out again when the screen
 * changes and hides it while a gamepad is in use. The stick and the pad refuse points under a
 * shown button, which relies on zones and buttons being children of one parent.
 */
#include "kit/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/hud_layout.h"

namespace kit {

using engine::Anchor;
using engine::PointerEvent;

// Only the mouse's pointer id can be refused; real fingers pass even while ignore_mouse is set.
bool TouchControl::accepts(const PointerEvent& ev) const {
    return !(ignore_mouse && ev.touch_id == engine::kMouseTouchId);
}

// Searches the direct children of the zone's parent, so a button nested deeper or under another
// parent is not found. A zone without a parent has no buttons over it.
bool TouchControl::over_a_button(const engine::UIElement& zone, glm::vec2 p) {
    const engine::GameObject* set = zone.game_object().transform.parent();
    if (!set) return false;
    for (const engine::GameObject* o : set->transform.children())
        if (const auto* b = o->get<ControlButton>();
            b && o->active_in_hierarchy() && b->rect().contains(p))
            return true;
    return false;
}

// --- move stick

glm::vec2 VirtualStick::value() const {
    // The radius check keeps the division below from dividing by zero.
    if (!held() || ring_radius <= 0.0f) return {0.0f, 0.0f};
    glm::vec2 v{offset_.x / ring_radius, -offset_.y / ring_radius};  // screen y grows down
    const float len = glm::length(v);
    // Caps the length and keeps the direction: with a ring of 80, an offset of (80, -60) gives (1,
    // 0.75), 1.25 long, which becomes (0.8, 0.6).
    return len > 1.0f ? v / len : v;
}

bool VirtualStick::running() const {
    // Works on the raw offset, since value() stops at length 1 and could not tell a full push from
    // a run. A ring of 80 with a ratio of 1.3 runs beyond 104 canvas units.
    return held() && glm::length(offset_) > ring_radius * run_ratio;
}

bool VirtualStick::accepts_point(glm::vec2 p) const {
    return !over_a_button(*this, p);
}

void VirtualStick::on_pointer_down(const PointerEvent& ev) {
    if (!accepts(ev) || held()) return;  // a second thumb in the zone changes nothing
    finger_ = ev.touch_id;
    const engine::Rect r = rect();
    // A floating stick starts with a zero offset, so landing moves nothing. A fixed one measures
    // from its resting place, so a thumb that lands off centre pushes at once.
    centre_ = floating ? ev.position : r.min() + rest_centre;
    offset_ = ev.position - centre_;
}

void VirtualStick::on_drag(const PointerEvent& ev) {
    if (ev.touch_id != finger_) return;
    // The centre stays where the press put it, however far the thumb goes; the offset is not
    // limited here.
    offset_ = ev.position - centre_;
}

void VirtualStick::on_pointer_up(const PointerEvent& ev) {
    if (ev.touch_id != finger_) return;
    finger_ = kNoFinger;
    offset_ = {0.0f, 0.0f};
}

// Lets go without waiting for a lift: a finger left recorded here would make on_pointer_down turn
// away each later thumb.
void VirtualStick::on_disable() {
    finger_ = kNoFinger;
    offset_ = {0.0f, 0.0f};
}

void VirtualStick::late_update() {
    const engine::Rect r = rect();
    const glm::vec2 centre = held() ? centre_ : r.min() + rest_centre;
    // Only the drawn knob is held within the running distance; offset_ keeps its full length for
    // value() and running().
    glm::vec2 knob_at = offset_;
    const float reach = ring_radius * run_ratio;
    if (glm::length(knob_at) > reach) knob_at = glm::normalize(knob_at) * reach;
    if (ring) {
        const glm::vec2 s{ring_radius * 2.0f};
        // The ring is a child of the zone, so the canvas position is made relative to the zone's
        // corner, and half the size turns a centre into a top-left corner. A radius of 80 draws a
        // ring 160 wide and a knob 80 wide.
        ring->place(Anchor::top_left, centre - r.min() - s * 0.5f, s);
    }
    if (knob) {
        const glm::vec2 s{ring_radius};
        knob->place(Anchor::top_left, centre + knob_at - r.min() - s * 0.5f, s);
    }
}

// --- look pad

glm::vec2 LookPad::take_drag() {
    // Drags add up between takes, so several events in one frame all count, and a second take with
    // no drag in between returns zero. One reader should own this call.
    const glm::vec2 d = drag_;
    drag_ = {0.0f, 0.0f};
    return d;
}

bool LookPad::take_mouse_press() {
    const bool p = mouse_press_;
    mouse_press_ = false;
    return p;
}

bool LookPad::accepts_point(glm::vec2 p) const {
    return !over_a_button(*this, p);
}

void LookPad::on_pointer_down(const PointerEvent& ev) {
    // Recorded before accepts() is asked, so a mouse press is still reported while ignore_mouse
    // keeps the mouse from holding the pad.
    if (ev.touch_id == engine::kMouseTouchId) mouse_press_ = true;
    if (!accepts(ev) || held()) return;
    finger_ = ev.touch_id;
}

void LookPad::on_drag(const PointerEvent& ev) {
    if (ev.touch_id == finger_) drag_ += ev.delta;
}

void LookPad::on_pointer_up(const PointerEvent& ev) {
    // The gathered drag stays, so movement just before the lift still reaches the next
    // take_drag().
    if (ev.touch_id == finger_) finger_ = kNoFinger;
}

void LookPad::on_disable() {
    finger_ = kNoFinger;
    // Movement not yet taken is dropped, so the view does not jump when the pad comes back.
    drag_ = {0.0f, 0.0f};
}

// --- buttons

bool ControlButton::take_press() {
    if (presses_ == 0) return false;
    // Clears the whole count: two taps between takes are reported as one press.
    presses_ = 0;
    return true;
}

bool ControlButton::take_back_press() {
    if (back_presses_ == 0) return false;
    back_presses_ = 0;
    return true;
}

void ControlButton::on_pointer_down(const PointerEvent& ev) {
    if (!accepts(ev)) return;
    ++fingers_;
    // A plain button presses on landing. On a swipe button one finger at a time is tracked, and
    // another landing meanwhile counts as a press at once.
    if (swipe_dp <= 0.0f || swipe_finger_ != kNoFinger) {
        ++presses_;
        return;
    }
    // Which way it goes is known only once it slides or lifts.
    swipe_finger_ = ev.touch_id;
    swipe_from_ = ev.position;
    swiped_ = false;
}

void ControlButton::on_drag(const PointerEvent& ev) {
    if (ev.touch_id != swipe_finger_ || swiped_) return;
    // Measured from the landing point, not summed from deltas, so sliding out and back below the
    // threshold remains a tap. Vertical movement is ignored.
    const float dx = ev.position.x - swipe_from_.x;
    if (std::abs(dx) < world().dp_to_canvas(swipe_dp)) return;
    // One finger gives one swipe at most; sliding on or back changes nothing until it lifts and
    // lands again.
    swiped_ = true;
    ++(dx > 0.0f ? presses_ : back_presses_);
}

void ControlButton::on_pointer_up(const PointerEvent& ev) {
    if (!accepts(ev)) return;
    // on_disable may have zeroed the count while a finger was down; its late lift must not take
    // the count below zero.
    if (fingers_ > 0) --fingers_;
    if (ev.touch_id != swipe_finger_) return;
    if (!swiped_) ++presses_;  // a tap
    swipe_finger_ = kNoFinger;
}

// Untaken presses are dropped too, so nothing fires when the button is shown again. swiped_ needs
// no reset, as the next tracked landing sets it.
void ControlButton::on_disable() {
    fingers_ = 0;
    presses_ = 0;
    back_presses_ = 0;
    swipe_finger_ = kNoFinger;
}

void ControlButton::update() {
    if (!face) return;
    engine::Colour c = colour;
    // Being held wins over being lit. The darker face gains 0.2 of alpha up to 1, so 0.9 becomes
    // 1.0.
    if (held())
        c = glm::vec4(glm::vec3(colour) * 0.6f, std::min(1.0f, colour.a + 0.2f));
    else if (lit)
        c = glm::vec4(glm::mix(glm::vec3(colour), glm::vec3(1.0f, 0.85f, 0.3f), 0.6f), colour.a);
    face->colour = c;
}

// --- the set

std::array<TouchControl*, 11> TouchControls::controls() const {
    // Entries stay null until the build assigns them, so the loops over this array test each
    // pointer.
    return {move, rotate, cronch, jump, shoot, reload, pick, switch_weapon, zoom, run, grenade};
}

void TouchControls::set_ignore_mouse(bool ignore) {
    for (TouchControl* c : controls())
        if (c) c->ignore_mouse = ignore;
}

void TouchControls::set_hidden(bool hidden) {
    // update() asks for hiding on each frame of gamepad play; the early return leaves the objects
    // alone unless the state changes. Only the controls are deactivated, not this component's own
    // object, so update() can still notice the touch that brings them back.
    if (hidden == hidden_) return;
    hidden_ = hidden;
    for (TouchControl* c : controls())
        if (c) c->game_object().set_active(!hidden);
}

// Going through dp makes the same physical drag turn the view equally on different screens. If 1
// dp is 2 canvas units, dragging 100 units right is 50 dp, or 15 degrees at a speed of 0.3.
// Dragging up gives a positive pitch, as screen y grows down.
glm::vec2 TouchControls::look_degrees(glm::vec2 canvas_units) const {
    const float per_dp = world().dp_to_canvas(1.0f);
    if (per_dp <= 0.0f) return {0.0f, 0.0f};
    const glm::vec2 dp = canvas_units / per_dp;
    return {dp.x * settings.look_speed, -dp.y * settings.look_speed};
}

void TouchControls::layout() {
    const float min_side = world().dp_to_canvas(settings.min_control_dp);
    // The smallest button sets how much the cluster grows, so a dense small screen keeps every
    // button finger-sized and the cluster keeps its shape.
    float smallest = 1e9f;
    // The zones are left out: they do not scale with the cluster and are only raised to the
    // minimum side below.
    for (int i = 0; i < placed_; ++i) {
        const Placement& p = placements_[i];
        if (p.element == move || p.element == rotate) continue;
        smallest = std::min({smallest, p.size.x, p.size.y});
    }
    // Never shrinks. With a smallest side of 90 and a minimum of 135 canvas units, grow is 1.5. If
    // no button is placed, smallest keeps its start value and the factor is 1.
    const float grow = smallest < 1e9f ? std::max(1.0f, min_side / smallest) : 1.0f;
    for (int i = 0; i < placed_; ++i) {
        const Placement& p = placements_[i];
        if (p.element == move || p.element == rotate) {
            p.element->place(p.anchor, p.position, glm::max(p.size, glm::vec2(min_side)));
        } else {
            // Scaling the offset with the size keeps the gaps in proportion: at 1.5 a 150 wide
            // button at (-60, -150) becomes 225 wide at (-90, -225).
            p.element->place(p.anchor, p.position * grow, p.size * grow);
        }
    }
    if (placed) placed();
    if (move) {
        move->floating = settings.floating_stick;
        move->ring_radius = std::max(70.0f, world().dp_to_canvas(55.0f));
        const float r = move->ring_radius * move->run_ratio;
        const engine::Rect zone = move->rect();
        // Leaves 40 units between the running distance and the zone's left and bottom edges, but
        // goes no further than the zone's middle when it is small. In a 540 by 470 zone with a
        // radius of 80 and a ratio of 1.3, r is 104 and the centre is (144, 326).
        move->rest_centre = {std::min(r + 40.0f, zone.w * 0.5f),
                             std::max(zone.h - r - 40.0f, zone.h * 0.5f)};
    }
    // update() compares against these two values to decide whether another layout is due.
    laid_out_for_ = world().screen_size();
    laid_out_dp_ = min_side;
}

void TouchControls::on_enable() {
    // With nothing placed yet this only records the screen, since both loops are empty and move is
    // null.
    layout();
}

void TouchControls::update() {
    // Rotating a phone or moving the window to another screen changes what 48 dp is.
    if (world().screen_size() != laid_out_for_ ||
        world().dp_to_canvas(settings.min_control_dp) != laid_out_dp_)
        layout();
    // Copied each frame, so changing the setting takes effect without a new layout.
    if (move) move->floating = settings.floating_stick;
    const engine::Input& in = world().input();
    if (in.pad_used()) {
        set_hidden(true);
    } else if (hidden_) {
        const auto& touches = in.touches();
        // Only a touch that begins now counts; a finger already resting on the screen or a mouse
        // click leaves the set hidden.
        if (std::any_of(touches.begin(), touches.end(), [](const engine::Touch& t) {
                return t.id != engine::kMouseTouchId && t.phase == engine::TouchPhase::began;
            }))
            set_hidden(false);
    }
}

namespace {

// A soft-edged disc (filled) or ring, white, for the stick; made once per world.
engine::TextureId disc_sprite(engine::World& world, bool ring) {
    const char* name = ring ? "kit_stick_ring" : "kit_stick_knob";
    if (engine::TextureId id = world.textures().find(name)) return id;
    constexpr int n = 64;
    // Filling with 255 makes each pixel white and opaque; the loop then writes alpha alone, and
    // the image's colour supplies the tint.
    std::vector<std::uint8_t> rgba(std::size_t(n) * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The half pixel samples pixel centres. Alpha drops from 1 to 0 between 31 and 32
            // pixels from the middle, and the ring's inner edge rises from about 26.2 to 27.2.
            // Corners lie beyond 1 and clamp to clear.
            const float d = glm::length(glm::vec2(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f)) /
                            (n / 2.0f);                               // 0 centre, 1 edge
            float a = std::clamp((1.0f - d) * n / 2.0f, 0.0f, 1.0f);  // soft outer edge
            if (ring) a *= std::clamp((d - 0.82f) * n / 2.0f, 0.0f, 1.0f);
            rgba[(y * n + x) * 4 + 3] = std::uint8_t(a * 255.0f);
        }
    return world.textures().put(name, n, n, std::move(rgba));
}

engine::Image& plain_image(engine::Scene& s, engine::GameObject& parent, const char* name,
                           engine::Colour colour, bool catches_touches) {
    engine::GameObject& o = s.create(name, &parent);
    engine::Image& img = o.add<engine::Image>();
    img.colour = colour;
    img.raycast_target = catches_touches;
    return img;
}

}  // namespace

// The zones and buttons all hang directly from the root, where over_a_button looks for them;
// labels sit one level deeper.
engine::GameObject& build_touch_controls(engine::Scene& s, int sort_order) {
    engine::GameObject& root = s.create("TouchControls");
    root.add<engine::Canvas>().sort_order = sort_order;
    TouchControls& tc = root.add<TouchControls>();

    // A zone object gets an invisible image first (its rectangle, catching touches), then the
    // control that handles them.
    auto zone = [&](const char* name) -> engine::GameObject& {
        engine::GameObject& o = s.create(name, &root);
        engine::Image& img = o.add<engine::Image>();
        img.visible = false;
        return o;
    };
    auto placed = [&](engine::UIElement* e, Anchor a, glm::vec2 pos, glm::vec2 size) {
        // Two zones and nine buttons fill the eleven slots exactly. Another control needs a larger
        // placements_ array and an entry in controls().
        tc.placements_[tc.placed_++] = {e, a, pos, size};
    };

    engine::GameObject& move = zone("Move");
    tc.move = &move.add<VirtualStick>();
    placed(tc.move, Anchor::bottom_left, {0, 0}, {540, 470});
    auto& ring = plain_image(s, move, "MoveRing", engine::rgb(255, 255, 255, 120), false);
    ring.sprite = disc_sprite(s.world(), true);
    auto& knob = plain_image(s, move, "MoveKnob", engine::rgb(255, 255, 255, 110), false);
    knob.sprite = disc_sprite(s.world(), false);
    tc.move->ring = &ring;
    tc.move->knob = &knob;

    engine::GameObject& look = zone("Rotate");
    tc.rotate = &look.add<LookPad>();
    placed(tc.rotate, Anchor::bottom_right, {0, 0}, {700, 600});

    struct Def {
        const char* name;
        const char* label;
        // A pointer to member lets one loop fill the named fields of TouchControls.
        ControlButton* TouchControls::*field;
        Anchor anchor;
        glm::vec2 pos, size;
        engine::Colour colour;
    };
    const engine::Colour dark = engine::rgb(30, 36, 44, 150);
    const Def defs[] = {
        {"shoot",
         "FIRE",
         &TouchControls::shoot,
         Anchor::bottom_right,
         {-60, -150},
         {150, 150},
         engine::rgb(200, 50, 40, 170)},
        {"zoom", "ZOOM", &TouchControls::zoom, Anchor::bottom_right, {-85, -330}, {100, 100}, dark},
        {"reload",
         "RELOAD",
         &TouchControls::reload,
         Anchor::bottom_right,
         {-240, -60},
         {100, 100},
         dark},
        {"jump",
         "JUMP",
         &TouchControls::jump,
         Anchor::bottom_right,
         {-240, -190},
         {100, 100},
         dark},
        {"cronch",
         "CROUCH",
         &TouchControls::cronch,
         Anchor::bottom_right,
         {-370, -60},
         {100, 100},
         dark},
        {"run", "RUN", &TouchControls::run, Anchor::bottom_right, {-370, -190}, {100, 100}, dark},
        {"switch",
         "SWITCH",
         &TouchControls::switch_weapon,
         Anchor::top_right,
         {-240, 120},
         {120, 90},
         dark},
        {"grenade",
         "GRENADE",
         &TouchControls::grenade,
         Anchor::top_right,
         {-380, 120},
         {120, 90},
         engine::rgb(60, 80, 50, 170)},
        // Below the game's health pack and above the stick's ring at rest.
        {"pick", "PICK", &TouchControls::pick, Anchor::left, {40, -30}, {140, 90}, dark},
    };
    for (const Def& d : defs) {
        engine::GameObject& o = s.create(d.name, &root);
        engine::Image& face = o.add<engine::Image>();
        face.colour = d.colour;
        ControlButton& b = o.add<ControlButton>();
        b.face = &face;
        // The button keeps its own base colour because its update() overwrites the face's colour
        // each frame.
        b.colour = d.colour;
        tc.*d.field = &b;
        // Weapons go both ways on a phone too: swipe right for the next, left for the one before.
        if (d.field == &TouchControls::switch_weapon) b.swipe_dp = 24.0f;
        placed(&b, d.anchor, d.pos, d.size);
        engine::GameObject& label = s.create(std::string(d.name) + "Label", &o);
        engine::Text& t = label.add<engine::Text>();
        t.place(Anchor::stretch, {0, 0}, {0, 0});
        t.text = d.label;
        // Capitals of the bold face run about 0.74 of the size wide: the word keeps a margin.
        const float fits = (d.size.x - 16.0f) / (0.74f * float(std::strlen(d.label)));
        // RELOAD on a 100 wide button gives 84 / 4.44, rounded down to 18; FIRE on 150 would allow
        // 45 and is capped at 22.
        t.font_size = std::min(22.0f, std::floor(fits));
        t.bold = true;
        t.colour = engine::rgb(255, 255, 255, 235);
        t.outline = engine::rgb(0, 0, 0, 200);
    }
    // Needed here because update() lays out only on a screen change, and on_enable may have run
    // before the table was filled.
    tc.layout();
    // Every control may be moved by the player's HUD layout.
    HudPlacer& placer = HudPlacer::ensure(s);
    placer.add_item("Move", HudItemKind::zone, {tc.move});
    placer.add_item("Rotate", HudItemKind::zone, {tc.rotate});
    for (const Def& d : defs)
        placer.add_item(d.name, HudItemKind::button, {tc.*d.field});
    return root;
}

}  // namespace kit
