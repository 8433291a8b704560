// UI widgets as components: rectangles anchored in their parent and laid out on a 1280 x 720
// reference canvas that is scaled to the window. Later siblings draw on top of earlier ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/draw_list.h"
#include "engine/geometry.h"
#include "engine/textures.h"

namespace engine {

inline constexpr glm::vec2 kReferenceSize{1280.0f, 720.0f};

// Where an element hangs in its parent: the nine points, and stretch to fill.
enum class Anchor {
    top_left,
    top,
    top_right,
    left,
    centre,
    right,
    bottom_left,
    bottom,
    bottom_right,
    stretch
};

struct PointerEvent {
    int touch_id = 0;
    glm::vec2 position{0.0f};  // canvas units
    glm::vec2 delta{0.0f};
    glm::vec2 press_position{0.0f};
};

// The root of a UI tree. Canvases draw in increasing sort order, UI above the 3D view.
class Canvas : public Component {
public:
    int sort_order = 0;
};

// The first UI element on an object holds the object's rectangle; place() and rect() of any other
// element on the same object use it, so an image, a button and a toggle share one place.
class UIElement : public Component {
public:
    glm::vec2 anchor_min{0.5f}, anchor_max{0.5f};  // fractions of the parent rect, top-left origin
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};     // of the pivot from the anchors, canvas units, y down
    glm::vec2 size{100.0f};       // added to the anchors' span (the whole size when they meet)
    bool raycast_target = false;  // blocks and receives touches
    float alpha = 1.0f;           // multiplies this element and everything under it
    Colour tint{1.0f};            // set by a button on the same object

    // Places the element at an anchor point of its parent (stretch: fills it, `size` insets).
    UIElement& place(Anchor anchor, glm::vec2 pos, glm::vec2 sz);
    Rect rect() const;    // canvas units
    UIElement& layout();  // the element holding this object's rectangle
    const UIElement& layout() const;
    float effective_alpha() const;

    // False for a point of its rectangle that this element's object lets through to what lies
    // under it (a touch zone with other controls over parts of it). Asked of every element of
    // the object that is hit there.
    virtual bool accepts_point(glm::vec2 /*canvas_point*/) const { return true; }

    // Touch handling; an element that handles none passes touches to its parents.
    virtual bool handles_pointer() const { return false; }
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}
    virtual void on_click(const PointerEvent&) {}
    // A press on an element inside this one moved as `ev` says: true takes the press over from
    // that element (which is let go without a click) and drags this one from then on.
    virtual bool takes_drag(const PointerEvent&) const { return false; }

    virtual void draw(std::vector<ScreenDraw>&, float /*scale*/) const {}

    // While the UI is drawn nothing moves: rect() is worked out once an element in that time,
    // its children reading their parents' from there. The pass ends with the object.
    class LayoutPass {
    public:
        LayoutPass();
        ~LayoutPass();
        LayoutPass(const LayoutPass&) = delete;
        LayoutPass& operator=(const LayoutPass&) = delete;

    private:
        std::uint64_t outer_;
    };

private:
    Rect compute_rect() const;
    mutable Rect rect_{};
    mutable std::uint64_t rect_pass_ = 0;  // the pass it was kept in
};

class Image : public UIElement {
public:
    enum class Fill { none, horizontal, vertical };
    Image() { raycast_target = true; }
    Colour colour{1.0f};
    TextureId sprite = kNoTexture;
    Fill fill = Fill::none;
    float fill_amount = 1.0f;  // 0..1 of the image, from the left or the bottom
    bool visible = true;       // false: still catches touches (an invisible touch zone)

    void draw(std::vector<ScreenDraw>& out, float scale) const override;
};

// A whole screen or a framed area; an image that catches the touches behind it.
class Panel : public Image {
public:
    Panel() { colour = rgb(20, 26, 36, 220); }
};

class Text : public UIElement {
public:
    std::string text;
    float font_size = 28.0f;  // canvas units
    Colour colour{1.0f};
    TextAlign align = TextAlign::centre;
    bool bold = false;
    // A dark rim drawn under the letters so they read on snow as on asphalt; alpha 0: none.
    Colour outline{0.0f, 0.0f, 0.0f, 0.0f};

    void draw(std::vector<ScreenDraw>& out, float scale) const override;
};

class Button : public UIElement {
public:
    bool interactable = true;
    std::vector<std::function<void()>> on_click_handlers;
    Colour normal_tint{1.0f};
    Colour pressed_tint{0.75f, 0.75f, 0.75f, 1.0f};
    Colour disabled_tint{0.5f, 0.5f, 0.5f, 0.6f};

    void add_listener(std::function<void()> fn) { on_click_handlers.push_back(std::move(fn)); }
    void click();  // as a completed press; does nothing when not interactable
    bool pressed() const { return presses_ > 0; }

    void update() override;
    bool handles_pointer() const override { return true; }
    void on_pointer_down(const PointerEvent&) override;
    void on_pointer_up(const PointerEvent&) override;
    void on_click(const PointerEvent&) override;

private:
    int presses_ = 0;  // fingers holding it
};

class Toggle : public UIElement {
public:
    bool interactable = true;
    GameObject* checkmark = nullptr;  // shown while on
    std::vector<std::function<void(bool)>> on_value_changed;

    bool is_on() const { return on_; }
    void set_is_on(bool on, bool notify = true);

    void on_enable() override { show(); }
    bool handles_pointer() const override { return true; }
    void on_click(const PointerEvent&) override;

private:
    void show();
    bool on_ = true;
};

// Turns touches and clicks into presses, drags and clicks of the elements under them, and lists
// the elements under a point for the game and for tests.
class UiSystem {
public:
    explicit UiSystem(World& world) : world_(&world) {}

    // Active elements that catch touches at `canvas_point`, topmost first.
    std::vector<UIElement*> hit_test(glm::vec2 canvas_point) const;
    // Every active element in draw order (bottom first).
    std::vector<UIElement*> elements() const;
    UIElement* find_element(std::string_view object_name) const;  // active, topmost of that name

    void process_touches();  // once a frame, before update
    void draw(std::vector<ScreenDraw>& out) const;
    void forget(const GameObject& object);  // the object is being destroyed
    void clear() {                          // scene change
        pressed_.clear();
        focus_ = nullptr;
        navigation_ = true;
        keys_taken_ = false;
    }
    bool touch_over_ui(int touch_id) const { return pressed_.count(touch_id) != 0; }
    // Scroll views shown; while there are none, nothing looks for a clip.
    void clip_view_enabled(int change) { clip_views_ += change; }
    // The part of the canvas in which `e` shows (canvas units): the scroll views it lies in cut it
    // down. False when nothing clips it.
    bool clip_of(const UIElement& e, Rect& out) const;

    // Buttons and toggles reached by keys and the pad: the arrows and the d-pad move a visible
    // focus between those a finger could press now (an open dialog's, not those under it), Enter
    // and A press it; left and right move a focused slider a step. A focus moved onto a row
    // outside its list's window scrolls the list. A touch takes the focus away. Off while play
    // takes those keys.
    UIElement* focus() const { return focus_; }
    void set_navigation(bool on);
    // A screen waiting for a key to bind takes every key: the focus neither moves nor presses.
    void take_keys(bool taken) { keys_taken_ = taken; }
    // The pressable elements a focus can move between, in draw order.
    std::vector<UIElement*> navigable() const;

private:
    void collect(GameObject& o, std::vector<UIElement*>& out) const;
    void navigate();
    void reveal_focus();  // scrolls the lists the focus lies in until it shows
    void draw_focus(std::vector<ScreenDraw>& out, float scale) const;
    void canvases(std::vector<Canvas*>& out) const;
    void elements(std::vector<UIElement*>& out) const;
    World* world_;
    struct Press {
        UIElement* target;
        glm::vec2 start;
    };
    std::unordered_map<int, Press> pressed_;  // touch id to the element it landed on
    int clip_views_ = 0;
    UIElement* focus_ = nullptr;
    bool navigation_ = true;
    bool keys_taken_ = false;
    bool press_armed_ = false;  // Enter or A went down while the focus could take it
    mutable std::vector<Canvas*> canvas_buffer_;  // draw()'s lists, kept between frames
    mutable std::vector<UIElement*> element_buffer_;
};

}  // namespace engine
