#include "engine/ui.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "engine/slider.h"
#include "engine/small_sort.h"
#include "engine/world.h"

namespace engine {

namespace {
// The UI element that `c` is, if it is one.
UIElement* as_element(Component* c) {
    return c->has_role(role_ui_element) ? static_cast<UIElement*>(c) : nullptr;
}
const UIElement* first_element(const GameObject& o) {
    for (const auto& c : o.components())
        if (const UIElement* e = as_element(c.get())) return e;
    return nullptr;
}
}  // namespace

// --- layout

const UIElement& UIElement::layout() const {
    const UIElement* e = first_element(game_object());
    return e ? *e : *this;
}

UIElement& UIElement::layout() {
    return const_cast<UIElement&>(std::as_const(*this).layout());
}

UIElement& UIElement::place(Anchor anchor, glm::vec2 pos, glm::vec2 sz) {
    if (&layout() != this) {
        layout().place(anchor, pos, sz);
        return *this;
    }
    if (anchor == Anchor::stretch) {
        anchor_min = {0, 0};
        anchor_max = {1, 1};
        pivot = {0.5f, 0.5f};
        position = pos;
        size = sz;  // negative insets shrink it inside the parent
        return *this;
    }
    static constexpr glm::vec2 points[] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f}, {0.5f, 0.5f},
                                           {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1}};
    glm::vec2 a = points[int(anchor)];
    anchor_min = anchor_max = pivot = a;
    position = pos;
    size = sz;
    return *this;
}

namespace {
std::atomic<std::uint64_t> g_layout_passes{0};
thread_local std::uint64_t t_layout_pass = 0;  // 0: no pass, every call works it out
}  // namespace

UIElement::LayoutPass::LayoutPass() : outer_(t_layout_pass) {
    t_layout_pass = g_layout_passes.fetch_add(1, std::memory_order_relaxed) + 1;
}

UIElement::LayoutPass::~LayoutPass() {
    t_layout_pass = outer_;
}

Rect UIElement::rect() const {
    if (t_layout_pass == 0) return compute_rect();
    if (rect_pass_ != t_layout_pass) {
        rect_ = compute_rect();
        rect_pass_ = t_layout_pass;
    }
    return rect_;
}

Rect UIElement::compute_rect() const {
    if (&layout() != this) return layout().rect();
    Rect parent{0, 0, 0, 0};
    const GameObject* p = game_object().transform.parent();
    const UIElement* pe = p ? first_element(*p) : nullptr;
    if (pe) {
        parent = pe->rect();
    } else {
        glm::vec2 c = world().canvas_size();
        parent = {0, 0, c.x, c.y};
    }
    glm::vec2 pmin = parent.min();
    glm::vec2 psize{parent.w, parent.h};
    glm::vec2 a0 = pmin + anchor_min * psize;
    glm::vec2 a1 = pmin + anchor_max * psize;
    glm::vec2 sz = (a1 - a0) + size;
    glm::vec2 ref = a0 + (a1 - a0) * pivot;
    glm::vec2 tl = ref + position - pivot * sz;
    return {tl.x, tl.y, sz.x, sz.y};
}

float UIElement::effective_alpha() const {
    float a = 1.0f;
    for (const GameObject* o = &game_object(); o; o = o->transform.parent())
        if (const UIElement* e = first_element(*o)) a *= e->alpha;
    return a;
}

// --- drawing

void Image::draw(std::vector<ScreenDraw>& out, float scale) const {
    if (!visible) return;
    ScreenDraw d;
    d.kind = ScreenDraw::Kind::quad;
    Rect r = rect();
    float f = std::clamp(fill_amount, 0.0f, 1.0f);
    if (fill == Fill::horizontal) {
        r.w *= f;
        d.uv = {0, 0, f, 1};
    } else if (fill == Fill::vertical) {
        float h = r.h * f;
        r.y += r.h - h;
        r.h = h;
        d.uv = {0, 1 - f, 1, 1};
    }
    if (r.w <= 0 || r.h <= 0) return;
    d.rect = r.scaled(scale);
    d.colour = colour * tint;
    d.colour.a *= effective_alpha();
    d.texture = sprite;
    out.push_back(std::move(d));
}

void Text::draw(std::vector<ScreenDraw>& out, float scale) const {
    if (text.empty()) return;
    ScreenDraw d;
    d.kind = ScreenDraw::Kind::text;
    d.rect = rect().scaled(scale);
    d.colour = colour * tint;
    d.colour.a *= effective_alpha();
    d.text = world().draw_texts().take(text);
    d.font_px = font_size * scale;
    d.align = align;
    d.bold = bold;
    if (outline.a > 0.0f) {
        // The renderer bakes the rim into the text's image: one quad, not nine.
        d.outline_px = std::max(1.0f, std::round(d.font_px * 0.06f));
        d.outline = {outline.r, outline.g, outline.b, outline.a * d.colour.a};
    }
    out.push_back(std::move(d));
}

// --- button and toggle

void Button::click() {
    if (!interactable || !is_active_and_enabled()) return;
    // Copy: a handler may add listeners or leave the screen.
    auto handlers = on_click_handlers;
    for (auto& h : handlers)
        h();
}

void Button::update() {
    Colour t = !interactable ? disabled_tint : (presses_ > 0 ? pressed_tint : normal_tint);
    for (const auto& c : game_object().components())
        if (UIElement* e = as_element(c.get())) e->tint = t;
}

void Button::on_pointer_down(const PointerEvent&) {
    if (interactable) ++presses_;
}
void Button::on_pointer_up(const PointerEvent&) {
    if (presses_ > 0) --presses_;
}
void Button::on_click(const PointerEvent&) {
    click();
}

void Toggle::set_is_on(bool on, bool notify) {
    if (on_ == on) {
        show();
        return;
    }
    on_ = on;
    show();
    if (!notify) return;
    auto handlers = on_value_changed;
    for (auto& h : handlers)
        h(on_);
}

void Toggle::show() {
    if (checkmark) checkmark->set_active(on_);
}

void Toggle::on_click(const PointerEvent&) {
    if (interactable) set_is_on(!on_);
}

// --- the event system

void UiSystem::canvases(std::vector<Canvas*>& all) const {
    all.clear();
    // The scene's canvases by sort order, then the overlay's above them all.
    for (Scene* s : {world_->scene(), &world_->overlay()}) {
        if (!s) continue;
        const std::size_t first = all.size();
        for (Component* c : s->canvases()) {
            const GameObject& o = c->game_object();
            if (o.active_in_hierarchy() && !o.destroyed() && c->enabled())
                all.push_back(static_cast<Canvas*>(c));
        }
        small_stable_sort(all.begin() + std::ptrdiff_t(first), all.end(),
                          [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
    }
}

void UiSystem::collect(GameObject& o, std::vector<UIElement*>& out) const {
    if (!o.active_self() || o.destroyed()) return;
    for (const auto& c : o.components())
        if (UIElement* e = as_element(c.get()); e && e->enabled()) out.push_back(e);
    for (GameObject* child : o.transform.children())
        collect(*child, out);
}

void UiSystem::elements(std::vector<UIElement*>& out) const {
    canvases(canvas_buffer_);
    out.clear();
    for (Canvas* c : canvas_buffer_)
        collect(c->game_object(), out);
}

std::vector<UIElement*> UiSystem::elements() const {
    std::vector<UIElement*> out;
    elements(out);
    return out;
}

namespace {
bool intersect(const Rect& a, const Rect& b, Rect& out) {
    const glm::vec2 lo = glm::max(a.min(), b.min()), hi = glm::min(a.max(), b.max());
    out = {lo.x, lo.y, std::max(0.0f, hi.x - lo.x), std::max(0.0f, hi.y - lo.y)};
    return hi.x > lo.x && hi.y > lo.y;
}

bool object_accepts(const UIElement& e, glm::vec2 p) {
    for (const auto& c : e.game_object().components())
        if (const UIElement* other = as_element(c.get()); other && !other->accepts_point(p))
            return false;
    return true;
}
}  // namespace

bool UiSystem::clip_of(const UIElement& e, Rect& out) const {
    if (clip_views_ <= 0) return false;
    bool clipped = false;
    for (const GameObject* o = &e.game_object(); o; o = o->transform.parent()) {
        const ScrollView* v = o->get<ScrollView>();
        if (!v || !v->enabled()) continue;
        const Rect r = v->rect();
        if (clipped)
            intersect(out, r, out);
        else
            out = r;
        clipped = true;
    }
    return clipped;
}

std::vector<UIElement*> UiSystem::hit_test(glm::vec2 p) const {
    std::vector<UIElement*> all = elements();
    std::vector<UIElement*> out;
    Rect clip;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->raycast_target && (*it)->rect().contains(p) &&
            (!clip_of(**it, clip) || clip.contains(p)) && object_accepts(**it, p))
            out.push_back(*it);
    return out;
}

UIElement* UiSystem::find_element(std::string_view object_name) const {
    std::vector<UIElement*> all = elements();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->game_object().name == object_name) return *it;
    return nullptr;
}

namespace {
// The element that takes a touch landing on `hit`: it, or the nearest parent that handles touches.
UIElement* handler_for(UIElement* hit) {
    for (GameObject* o = &hit->game_object(); o; o = o->transform.parent())
        for (const auto& c : o->components())
            if (UIElement* e = as_element(c.get()); e && e->enabled() && e->handles_pointer())
                return e;
    return nullptr;
}
}  // namespace

namespace {
bool pressable(const UIElement* e) {
    if (const auto* b = dynamic_cast<const Button*>(e)) return b->interactable;
    if (const auto* t = dynamic_cast<const Toggle*>(e)) return t->interactable;
    if (const auto* s = dynamic_cast<const Slider*>(e)) return s->interactable;
    return false;
}

bool within(const GameObject& o, const GameObject& root) {
    for (const GameObject* p = &o; p; p = p->transform.parent())
        if (p == &root) return true;
    return false;
}

// The innermost shown scroll view `e` lies in, or null.
ScrollView* scroll_view_of(const UIElement& e) {
    for (GameObject* o = e.game_object().transform.parent(); o; o = o->transform.parent())
        if (ScrollView* v = o->get<ScrollView>(); v && v->enabled()) return v;
    return nullptr;
}

// Where a focus goes from `from` in `dir`: the nearest ahead, those in line before those aside.
// Up and down a list go row by row, wherever across its row a control sits.
UIElement* next_along(const std::vector<UIElement*>& all, const UIElement* from, glm::vec2 dir) {
    const glm::vec2 at = from->rect().centre();
    const ScrollView* list = dir.x == 0.0f ? scroll_view_of(*from) : nullptr;
    UIElement* best = nullptr;
    float best_score = 0.0f;
    for (UIElement* e : all) {
        const glm::vec2 d = e->rect().centre() - at;
        const float ahead = glm::dot(d, dir);
        if (e == from || ahead <= 0.5f) continue;
        const bool same_list = list && scroll_view_of(*e) == list;
        const float aside = same_list ? 0.0f : std::abs(d.x * dir.y - d.y * dir.x);
        const float score = ahead + 2.0f * aside;
        if (!best || score < best_score) {
            best = e;
            best_score = score;
        }
    }
    return best;
}
}  // namespace

std::vector<UIElement*> UiSystem::navigable() const {
    std::vector<UIElement*> out;
    for (UIElement* e : elements()) {
        if (!pressable(e)) continue;
        // What a finger at its middle would press: covered ones (under a dialog) are not it.
        // A row scrolled out of its list's window counts when the list itself could be pressed:
        // moving the focus there scrolls it into view.
        const ScrollView* view = scroll_view_of(*e);
        const bool hidden = view && !view->rect().contains(e->rect().centre());
        const std::vector<UIElement*> hits =
            hit_test(hidden ? view->rect().centre() : e->rect().centre());
        if (hits.empty()) continue;
        if (hidden ? within(hits.front()->game_object(), view->game_object())
                   : handler_for(hits.front()) == e)
            out.push_back(e);
    }
    return out;
}

void UiSystem::set_navigation(bool on) {
    navigation_ = on;
    if (!on) focus_ = nullptr;
}

void UiSystem::navigate() {
    const Input& in = world_->input();
    for (const Touch& t : in.touches())
        if (t.phase == TouchPhase::began) focus_ = nullptr;
    if (!navigation_ || keys_taken_) {
        press_armed_ = false;
        return;
    }
    glm::vec2 dir{0.0f};
    if (in.key_down(Key::up) || in.pad_button_down(PadButton::dpad_up)) dir = {0, -1};
    if (in.key_down(Key::down) || in.pad_button_down(PadButton::dpad_down)) dir = {0, 1};
    if (in.key_down(Key::left) || in.pad_button_down(PadButton::dpad_left)) dir = {-1, 0};
    if (in.key_down(Key::right) || in.pad_button_down(PadButton::dpad_right)) dir = {1, 0};
    // A press acts on its release, as a finger's does: the press itself may have come before
    // the buttons (a jump in play), and what follows a resume is not play's.
    // Only a release whose press it saw: a key taken for binding, or A pressed in play, is not it.
    if (in.key_down(Key::enter) || in.pad_button_down(PadButton::a)) press_armed_ = true;
    const bool press = press_armed_ && (in.key_up(Key::enter) || in.pad_button_up(PadButton::a));
    if (press) press_armed_ = false;
    if (dir == glm::vec2(0.0f) && !press) return;
    const std::vector<UIElement*> all = navigable();
    const bool held = focus_ && std::find(all.begin(), all.end(), focus_) != all.end();
    if (!held) {
        // The first move shows the focus on the top-left button, without moving it on.
        focus_ = nullptr;
        if (dir == glm::vec2(0.0f)) return;
        for (UIElement* e : all) {
            const glm::vec2 c = e->rect().centre(), best = focus_ ? focus_->rect().centre() : c;
            if (!focus_ || c.y < best.y - 0.5f || (std::abs(c.y - best.y) <= 0.5f && c.x < best.x))
                focus_ = e;
        }
        reveal_focus();
        return;
    }
    if (auto* slider = dynamic_cast<Slider*>(focus_)) {
        // Left and right move a focused slider a step; a press would jump it to its middle.
        if (dir.y == 0.0f && dir.x != 0.0f) {
            slider->nudge(dir.x > 0.0f ? 1 : -1);
            return;
        }
        if (dir == glm::vec2(0.0f)) return;
    }
    if (dir != glm::vec2(0.0f)) {
        if (UIElement* next = next_along(all, focus_, dir)) focus_ = next;
        reveal_focus();
        return;
    }
    PointerEvent ev;
    ev.touch_id = -2;
    ev.position = ev.press_position = focus_->rect().centre();
    focus_->on_click(ev);
}

void UiSystem::reveal_focus() {
    if (!focus_) return;
    // Innermost list first, so an outer one then sees the row where the inner one put it.
    for (ScrollView* v = scroll_view_of(*focus_); v; v = scroll_view_of(*v))
        v->reveal(focus_->rect());
}

void UiSystem::draw_focus(std::vector<ScreenDraw>& out, float scale) const {
    if (!focus_ || !focus_->is_active_and_enabled()) return;
    // A bright frame just outside the button's edge.
    constexpr float kWidth = 4.0f, kGap = 3.0f;
    const Rect r = focus_->rect();
    const float x0 = r.x - kGap - kWidth, y0 = r.y - kGap - kWidth;
    const float w = r.w + 2.0f * (kGap + kWidth), h = r.h + 2.0f * (kGap + kWidth);
    const Rect sides[4] = {{x0, y0, w, kWidth},
                           {x0, y0 + h - kWidth, w, kWidth},
                           {x0, y0, kWidth, h},
                           {x0 + w - kWidth, y0, kWidth, h}};
    Rect clip;
    const bool clipped = clip_of(*focus_, clip);  // a button in a scrolled list: the list's edge
    for (const Rect& side : sides) {
        ScreenDraw d;
        d.rect = side.scaled(scale);
        d.colour = {1.0f, 0.8f, 0.25f, 1.0f};
        if (clipped) d.clip = clip.scaled(scale);
        out.push_back(std::move(d));
    }
}

void UiSystem::process_touches() {
    navigate();
    const Input& in = world_->input();
    for (const Touch& t : in.touches()) {
        PointerEvent ev;
        ev.touch_id = t.id;
        ev.position = world_->screen_to_canvas(t.position);
        ev.delta = world_->screen_to_canvas(t.delta);
        ev.press_position = world_->screen_to_canvas(t.start);
        if (t.phase == TouchPhase::began) {
            std::vector<UIElement*> hits = hit_test(ev.position);
            if (hits.empty()) continue;
            UIElement* target = handler_for(hits.front());
            if (!target) {
                pressed_[t.id] = {nullptr, ev.position};  // blocked by a panel: not for the 3D view
                continue;
            }
            pressed_[t.id] = {target, ev.position};
            target->on_pointer_down(ev);
            continue;
        }
        auto it = pressed_.find(t.id);
        if (it == pressed_.end()) continue;
        UIElement* target = it->second.target;
        ev.press_position = it->second.start;
        if (t.phase == TouchPhase::moved) {
            if (!target) continue;
            // A list under the pressed element may take the press over once it is a drag.
            for (GameObject* o = target->game_object().transform.parent(); o;
                 o = o->transform.parent()) {
                UIElement* taker = nullptr;
                for (const auto& c : o->components())
                    if (UIElement* e = as_element(c.get());
                        e && e->enabled() && e->takes_drag(ev)) {
                        taker = e;
                        break;
                    }
                if (!taker) continue;
                target->on_pointer_up(ev);
                target = it->second.target = taker;
                PointerEvent down = ev;
                down.position = ev.press_position;
                taker->on_pointer_down(down);
                break;
            }
            target->on_drag(ev);
        } else if (t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled) {
            pressed_.erase(it);
            if (!target) continue;
            target->on_pointer_up(ev);
            if (t.phase == TouchPhase::ended && target->is_active_and_enabled()) {
                // Fires on release over the element that was pressed.
                std::vector<UIElement*> hits = hit_test(ev.position);
                if (!hits.empty() && handler_for(hits.front()) == target) target->on_click(ev);
            }
        }
    }
}

void UiSystem::forget(const GameObject& object) {
    if (focus_ && &focus_->game_object() == &object) focus_ = nullptr;
    for (auto it = pressed_.begin(); it != pressed_.end();) {
        if (it->second.target && &it->second.target->game_object() == &object)
            it = pressed_.erase(it);
        else
            ++it;
    }
}

void UiSystem::draw(std::vector<ScreenDraw>& out) const {
    const UIElement::LayoutPass pass;
    const float s = world_->ui_scale();
    elements(element_buffer_);  // every frame: reuse the lists rather than build new ones
    for (UIElement* e : element_buffer_) {
        Rect clip;
        if (!clip_of(*e, clip)) {
            e->draw(out, s);
            continue;
        }
        Rect seen;
        if (!intersect(e->rect(), clip, seen)) continue;  // scrolled out of its list
        const std::size_t first = out.size();
        e->draw(out, s);
        for (std::size_t i = first; i < out.size(); ++i)
            out[i].clip = clip.scaled(s);
    }
    draw_focus(out, s);
}

}  // namespace engine
