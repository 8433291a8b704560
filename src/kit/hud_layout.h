// Where the HUD's controls and read-outs sit: a layout names the rectangle and opacity of each
// item the player has changed, and the HudPlacer of a scene puts every item there. An item a
// layout does not name stays where its builder put it, so the empty layout is the HUD as built.
//
// Sections: screen classes; the layout and its text; the source of layouts; the placer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/geometry.h"
#include "engine/ui.h"

namespace engine {
class Scene;
}

namespace kit {

class TouchControls;

// --- screen classes

// Screens by the shape of the landscape screen (width / height): a layout made for a 16:9 phone
// is kept apart from one made for a 20:9 phone or a 4:3 tablet, where thumbs reach elsewhere.
enum class ScreenClass { narrow_phone, wide_phone, tablet };
inline constexpr float kTabletBelow = 1.6f;     // 4:3 and 3:2 are tablets
inline constexpr float kWidePhoneFrom = 1.95f;  // 18:9 and wider are wide phones; 16:9 narrow
inline constexpr ScreenClass kScreenClasses[] = {ScreenClass::narrow_phone, ScreenClass::wide_phone,
                                                 ScreenClass::tablet};

ScreenClass screen_class(glm::ivec2 screen);
const char* screen_class_name(ScreenClass c);  // "narrow", "wide", "tablet"

// --- the layout and its text

// An item's rectangle hung from one of the screen's nine points (never stretch), so it keeps its
// distance to its corner on every screen of its class.
struct HudItemPlace {
    engine::Anchor anchor = engine::Anchor::top_left;
    glm::vec2 position{0.0f};  // of the rectangle's point at the anchor, canvas units, y down
    glm::vec2 size{0.0f};
    bool operator==(const HudItemPlace&) const = default;
};

struct HudItemSetting {
    std::optional<HudItemPlace> place;  // none: where it is built
    float opacity = 1.0f;               // multiplies the item's own look
    bool operator==(const HudItemSetting&) const = default;
};

struct HudLayout {
    std::map<std::string, HudItemSetting, std::less<>> items;  // by item name

    const HudItemSetting* find(std::string_view item) const;
    bool operator==(const HudLayout&) const = default;

    // One item a line: "name anchor x y w h opacity", or "name - opacity" for an item that keeps
    // its place. Lines that cannot be read are counted in `bad_lines` and skipped.
    std::string to_text() const;
    static HudLayout from_text(std::string_view text, int* bad_lines = nullptr);
};

// The rectangle `place` gives on a canvas of `canvas` size.
engine::Rect resolve(const HudItemPlace& place, glm::vec2 canvas);
// The place of `rect`, hung from the point of the nine nearest to its centre.
HudItemPlace place_of(engine::Rect rect, glm::vec2 canvas);
bool overlap(const engine::Rect& a, const engine::Rect& b);  // sharing an edge is no overlap

// --- the source of layouts

// What the game stores: the layout in use on a screen. Installed in the world's services; a world
// without one shows the HUD as built.
class HudLayoutSource {
public:
    virtual ~HudLayoutSource() = default;
    virtual HudLayout active_layout(glm::ivec2 screen) const = 0;
    virtual std::uint64_t version() const = 0;  // changes whenever what it answers changes
};

// --- the placer

enum class HudItemKind {
    button,   // a touch target: never under the minimum touch size
    zone,     // a touch area (stick, look pad): buttons and read-outs may lie on it
    readout,  // shows, takes no touch
};

// One per scene (object "HudLayout"): the HUD's items as their builders list them, placed by the
// active layout of the screen, again whenever the screen or the stored layout changes. Placing
// keeps every item inside the screen, and buttons and zones at least `min_touch_dp` big.
class HudPlacer : public engine::Component {
public:
    struct Item {
        std::string name;
        HudItemKind kind;
        std::vector<engine::UIElement*> members;  // moved and scaled as one
    };
    float min_touch_dp = 48.0f;
    float min_readout_side = 16.0f;           // canvas units
    const HudLayoutSource* source = nullptr;  // null: the world's, if it has one

    static HudPlacer& ensure(engine::Scene& scene);
    static HudPlacer* of(engine::Scene& scene);

    // Builders list their items once the members are placed as built.
    void add_item(std::string name, HudItemKind kind, std::vector<engine::UIElement*> members);

    const std::vector<Item>& items() const { return items_; }
    const Item* item(std::string_view name) const;
    const HudLayout& layout() const { return layout_; }
    // Shows `layout` now, whatever the source says, until the source next changes.
    void use(HudLayout layout);
    void apply();  // places every item by the layout in use

    // For the editor: where an item is now (its members' bounds), the nearest rectangle to
    // `wanted` that the item may take, and whether a rectangle would cover another item.
    engine::Rect rect_of(const Item& item) const;
    engine::Rect fit(const Item& item, engine::Rect wanted) const;
    bool covers_another(const Item& item, const engine::Rect& r) const;
    // Moves the item's members to `r` at once, leaving the layout as it is (a drag in progress).
    void show_at(const Item& item, const engine::Rect& r);

    void start() override;
    void update() override;

private:
    struct Built {
        engine::UIElement* element;  // the member's layout element
        glm::vec2 anchor_min, anchor_max, pivot, position, size;
        float alpha;
        bool laid_out_by_controls;  // the touch controls place it themselves on every screen
    };
    void place_items();  // after the touch controls have laid out theirs
    const HudLayoutSource* current_source() const;
    void read_source();

    std::vector<Item> items_;
    std::vector<std::vector<Built>> built_;  // per item
    HudLayout layout_;
    std::uint64_t source_version_ = 0;
    bool have_source_version_ = false;
    glm::vec2 placed_for_{-1.0f};
    TouchControls* controls_ = nullptr;
};

}  // namespace kit
