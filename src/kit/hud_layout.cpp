/*
 * Arranges the HUD by a stored layout and turns layouts into text and back. Builders register
 * items through add_item(), which records how the members were built; the placer takes a layout
 * from its source, puts members back as built and then moves the items the layout names. When
 * touch controls are among the members, apply() runs their layout() first and their `placed`
 * callback leads back to place_items(). items_ and built_ are parallel, so an index must mean the
 * same item in both.
 */
#include "kit/hud_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/world.h"
#include "kit/touch_controls.h"

namespace kit {

using engine::Anchor;
using engine::Rect;

// --- screen classes

ScreenClass screen_class(glm::ivec2 screen) {
    // The longer side counts as the width, so turning the screen keeps its class. 2400x1080 is
    // 2.22, a wide phone; 1920x1080 is 1.78, narrow; 2048x1536 is 1.33, a tablet. A zero side
    // falls back to 16:9.
    const float w = float(std::max(screen.x, screen.y)), h = float(std::min(screen.x, screen.y));
    const float shape = h > 0.0f ? w / h : 16.0f / 9.0f;
    if (shape < kTabletBelow) return ScreenClass::tablet;
    return shape < kWidePhoneFrom ? ScreenClass::narrow_phone : ScreenClass::wide_phone;
}

const char* screen_class_name(ScreenClass c) {
    switch (c) {
        case ScreenClass::narrow_phone:
            return "narrow";
        case ScreenClass::wide_phone:
            return "wide";
        case ScreenClass::tablet:
            return "tablet";
    }
    return "narrow";
}

// --- the layout and its text

namespace {

// Both tables are indexed by the value of engine::Anchor, row by row, and place_of() computes that
// index as row * 3 + column, so the order must stay. The words are also the saved format: renaming
// one makes lines already written with it unreadable.
constexpr const char* kAnchorNames[] = {"top_left",    "top",    "top_right",
                                        "left",        "centre", "right",
                                        "bottom_left", "bottom", "bottom_right"};
constexpr glm::vec2 kAnchorPoints[] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f}, {0.5f, 0.5f},
                                       {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1}};

// The whole word has to be a number: "1.5x" fails because parsing stops before the end. from_chars
// accepts "inf" and "nan", hence the check for a finite value.
bool read_float(std::string_view word, float& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

const HudItemSetting* HudLayout::find(std::string_view item) const {
    auto it = items.find(item);
    return it == items.end() ? nullptr : &it->second;
}

// Names are written bare and from_text() splits on whitespace, so an item name must be a single
// word to be read back.
std::string HudLayout::to_text() const {
    std::string out;
    for (const auto& [name, s] : items) {
        if (s.place) {
            const HudItemPlace& p = *s.place;
            out += fmt::format("{} {} {} {} {} {} {}\n", name, kAnchorNames[int(p.anchor)],
                               p.position.x, p.position.y, p.size.x, p.size.y, s.opacity);
        } else {
            out += fmt::format("{} - {}\n", name, s.opacity);
        }
    }
    return out;
}

HudLayout HudLayout::from_text(std::string_view text, int* bad_lines) {
    HudLayout layout;
    int bad = 0;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        // Blank lines are passed over without counting as bad.
        if (words.empty()) continue;
        HudItemSetting s;
        bool ok = false;
        if (words.size() == 3 && words[1] == "-") {
            ok = read_float(words[2], s.opacity);
        } else if (words.size() == 7) {
            // An unknown word leaves `a` at the end of the table, which makes `ok` false before a
            // number is read, and the setting is then dropped.
            const auto* a = std::find(std::begin(kAnchorNames), std::end(kAnchorNames), words[1]);
            HudItemPlace p;
            p.anchor = Anchor(a - std::begin(kAnchorNames));
            ok = a != std::end(kAnchorNames) && read_float(words[2], p.position.x) &&
                 read_float(words[3], p.position.y) && read_float(words[4], p.size.x) &&
                 read_float(words[5], p.size.y) && read_float(words[6], s.opacity) &&
                 p.size.x > 0.0f && p.size.y > 0.0f;
            s.place = p;
        }
        if (!ok || s.opacity < 0.0f || s.opacity > 1.0f) {
            ++bad;
            continue;
        }
        // A later line for the same item replaces the earlier one.
        layout.items[words[0]] = s;
    }
    if (bad_lines) *bad_lines = bad;
    return layout;
}

Rect resolve(const HudItemPlace& place, glm::vec2 canvas) {
    // An anchor value past the nine points is treated as bottom_right, which keeps the index
    // inside the table.
    const glm::vec2 f = kAnchorPoints[std::min(int(place.anchor), 8)];
    // The same fraction picks the point on the canvas and the point on the rectangle. On a
    // 1600x900 canvas, bottom_right with position (-20, -10) and size 100x50 has its top left at
    // (1480, 840).
    const glm::vec2 tl = f * canvas + place.position - f * place.size;
    return {tl.x, tl.y, place.size.x, place.size.y};
}

HudItemPlace place_of(Rect rect, glm::vec2 canvas) {
    // Splits the canvas into thirds: on a span of 900, a centre at 299 gives 0, at 300 gives 1 and
    // at 600 gives 2.
    auto third = [](float at, float span) { return at < span / 3 ? 0 : at < span * 2 / 3 ? 1 : 2; };
    const glm::vec2 c = rect.centre();
    HudItemPlace p;
    p.anchor = Anchor(third(c.y, canvas.y) * 3 + third(c.x, canvas.x));
    p.size = {rect.w, rect.h};
    const glm::vec2 f = kAnchorPoints[int(p.anchor)];
    // The inverse of resolve(), so resolving the result on the same canvas gives `rect` back.
    p.position = rect.min() - f * canvas + f * p.size;
    return p;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// --- the placer

HudPlacer& HudPlacer::ensure(engine::Scene& scene) {
    if (HudPlacer* found = of(scene)) return *found;
    HudPlacer& made = scene.create("HudLayout").add<HudPlacer>();
    // Registered where of() looks, so the next ensure() finds this placer and makes no second one.
    scene.services().set<HudPlacer>(&made);
    return made;
}

HudPlacer* HudPlacer::of(engine::Scene& scene) {
    return scene.services().find<HudPlacer>();
}

void HudPlacer::add_item(std::string name, HudItemKind kind,
                         std::vector<engine::UIElement*> members) {
    std::vector<Built> built;
    for (engine::UIElement* m : members) {
        engine::UIElement& e = m->layout();
        const engine::GameObject* parent = e.game_object().transform.parent();
        TouchControls* owner = parent ? parent->get<TouchControls>() : nullptr;
        // A member belongs to the touch controls when it carries a TouchControl and its parent a
        // TouchControls. The first such parent found is the one whose `placed` callback is hooked.
        const bool by_controls = owner && e.game_object().get<TouchControl>();
        if (by_controls && !controls_) {
            controls_ = owner;
            controls_->placed = [this] { place_items(); };
        }
        // These values are what place_items() returns to, so add the item before anything moves
        // its members.
        built.push_back(
            {&e, e.anchor_min, e.anchor_max, e.pivot, e.position, e.size, e.alpha, by_controls});
    }
    items_.push_back({std::move(name), kind, std::move(members)});
    built_.push_back(std::move(built));
}

const HudPlacer::Item* HudPlacer::item(std::string_view name) const {
    for (const Item& i : items_)
        if (i.name == name) return &i;
    return nullptr;
}

void HudPlacer::use(HudLayout layout) {
    layout_ = std::move(layout);
    apply();
}

void HudPlacer::apply() {
    // The touch controls first lay out their own for this screen, then hand over to place_items.
    if (controls_)
        controls_->layout();
    else
        place_items();
}

// Starts from the built values on each run, because show_at() scales what it finds and repeated
// runs would otherwise add up. Opacity likewise multiplies the built alpha: 0.5 applied twice
// stays 0.5, not 0.25. Members laid out by the controls keep the geometry just given to them.
void HudPlacer::place_items() {
    const glm::vec2 canvas = world().canvas_size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const HudItemSetting* setting = layout_.find(items_[i].name);
        const float opacity = setting ? setting->opacity : 1.0f;
        for (const Built& b : built_[i]) {
            if (!b.laid_out_by_controls) {
                b.element->anchor_min = b.anchor_min;
                b.element->anchor_max = b.anchor_max;
                b.element->pivot = b.pivot;
                b.element->position = b.position;
                b.element->size = b.size;
            }
            b.element->alpha = b.alpha * opacity;
        }
        if (setting && setting->place)
            show_at(items_[i], fit(items_[i], resolve(*setting->place, canvas)));
    }
    // update() compares the canvas with this to notice a change of screen.
    placed_for_ = canvas;
}

Rect HudPlacer::rect_of(const Item& item) const {
    // The bounds start inside out, so the first member sets both corners. With no members they
    // would stay so, hence the empty rectangle below.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (const engine::UIElement* m : item.members) {
        const Rect r = m->rect();
        lo = glm::min(lo, r.min());
        hi = glm::max(hi, r.max());
    }
    if (item.members.empty()) return {};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect HudPlacer::fit(const Item& item, Rect wanted) const {
    const glm::vec2 canvas = world().canvas_size();
    const float least =
        item.kind == HudItemKind::readout ? min_readout_side : world().dp_to_canvas(min_touch_dp);
    // The canvas limit comes last, so it wins over the minimum size and keeps `canvas - size` from
    // going negative in the clamp below.
    const glm::vec2 size =
        glm::min(glm::max(glm::vec2(wanted.w, wanted.h), glm::vec2(least)), canvas);
    // On a canvas 1600 wide, a rectangle 48 wide wanted at x 1590 moves back to 1552.
    const glm::vec2 at = glm::clamp(wanted.min(), glm::vec2(0.0f), canvas - size);
    return {at.x, at.y, size.x, size.y};
}

bool HudPlacer::covers_another(const Item& item, const Rect& r) const {
    for (const Item& other : items_) {
        // The item is recognised by its address, so pass one from items(): a copy would be found
        // to cover its own original.
        if (&other == &item) continue;
        const bool zones = item.kind == HudItemKind::zone && other.kind == HudItemKind::zone;
        // Exactly one of the two is a zone. Two zones, or two items that are not zones, do count
        // as covering each other.
        const bool on_a_zone =
            (item.kind == HudItemKind::zone) != (other.kind == HudItemKind::zone);
        if (on_a_zone && !zones) continue;  // buttons and read-outs may lie on a touch area
        if (overlap(r, rect_of(other))) return true;
    }
    return false;
}

void HudPlacer::show_at(const Item& item, const Rect& r) {
    // Measured once before the loop, since the bounds shift as members move.
    const Rect from = rect_of(item);
    // An item without extent has no scale to compute and is left where it is.
    if (from.w <= 0.0f || from.h <= 0.0f) return;
    const glm::vec2 scale{r.w / from.w, r.h / from.h};
    for (engine::UIElement* m : item.members) {
        engine::UIElement& e = m->layout();
        const Rect now = e.rect();
        const glm::vec2 old_size{now.w, now.h};
        const glm::vec2 new_size = old_size * scale;
        const glm::vec2 new_min = r.min() + (now.min() - from.min()) * scale;
        // Anchors and pivot stay; position and size take up the change.
        e.position += (new_min - now.min()) + e.pivot * (new_size - old_size);
        e.size += new_size - old_size;
    }
}

const HudLayoutSource* HudPlacer::current_source() const {
    return source ? source : world().services().find<HudLayoutSource>();
}

void HudPlacer::read_source() {
    const HudLayoutSource* src = current_source();
    // Without a source the layout in use stays, whether empty or set through use().
    if (!src) return;
    layout_ = src->active_layout(world().screen_size());
    source_version_ = src->version();
    have_source_version_ = true;
}

void HudPlacer::start() {
    read_source();
    apply();
}

void HudPlacer::update() {
    const HudLayoutSource* src = current_source();
    // The flag makes the first source count as a change even when its version equals the initial
    // 0, as with one installed after start().
    const bool source_changed = src && (!have_source_version_ || src->version() != source_version_);
    // A turn of the phone can change the screen's class, and with it the layout.
    if (source_changed || world().canvas_size() != placed_for_) {
        // A change of canvas reads the source again as well, which replaces a layout shown through
        // use() if there is a source.
        read_source();
        apply();
    }
}

}  // namespace kit
