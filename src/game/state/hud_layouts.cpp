/*
 * Keeps the HUD layouts as text in the save store, one key for each pair of screen class and slot.
 * Placers reach them as kit::HudLayoutSource, and both kinds of change, another slot or a saved
 * layout, raise the version they can compare.
 */
#include "game/state/hud_layouts.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/services.h"
#include "engine/world.h"
#include "game/state/keys.h"

namespace game {

HudLayouts& HudLayouts::of(engine::World& world) {
    engine::Services& services = world.services();
    if (HudLayouts* found = services.find<HudLayouts>()) return *found;
    HudLayouts& made = services.emplace<HudLayouts>(world.prefs());
    // The same object is entered under the interface type as well, since the kit looks it up by
    // that.
    services.set<kit::HudLayoutSource>(&made);
    return made;
}

int HudLayouts::active_slot() const {
    const int slot = get(*prefs_, keys::hud_layout_slot);
    // A stored 7 reads as slot 0, while set_active_slot(7) stores 2.
    return slot >= 0 && slot < kSlots ? slot : 0;
}

void HudLayouts::set_active_slot(int slot) {
    set(*prefs_, keys::hud_layout_slot, std::clamp(slot, 0, kSlots - 1));
    ++version_;
}

kit::HudLayout HudLayouts::load(kit::ScreenClass screen, int slot) const {
    const std::string key = keys::hud_layout(kit::screen_class_name(screen), slot);
    int bad = 0;
    kit::HudLayout layout = kit::HudLayout::from_text(prefs_->get_string(key), &bad);
    // insert reports true only for a new key, so repeated loads of a damaged layout warn once.
    if (bad > 0 && reported_.insert(key).second)
        engine::log::warning("HUD layout: [{}] {} damaged line(s), those items stay as built", key,
                             bad);
    return layout;
}

void HudLayouts::save(kit::ScreenClass screen, int slot, const kit::HudLayout& layout) {
    prefs_->set_string(keys::hud_layout(kit::screen_class_name(screen), slot), layout.to_text());
    ++version_;
}

kit::HudLayout HudLayouts::active_layout(glm::ivec2 screen) const {
    return load(kit::screen_class(screen), active_slot());
}

}  // namespace game
