// The player's HUD layouts in the save store: three named layouts for every screen class, and
// which of the three is in use. The kit's placers read the one in use through the world's
// services; what is never edited stays the HUD as built.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "kit/hud_layout.h"

namespace engine {
class Prefs;
class World;
}  // namespace engine

namespace game {

class HudLayouts : public kit::HudLayoutSource {
public:
    static constexpr int kSlots = 3;
    static constexpr std::array<const char*, kSlots> kSlotNames{"CLASSIC", "THUMBS", "CLAW"};

    explicit HudLayouts(engine::Prefs& prefs) : prefs_(&prefs) {}
    // The world's layouts, installed (also as the kit's source) on first use.
    static HudLayouts& of(engine::World& world);

    int active_slot() const;  // 0..2; a stored value out of range reads as 0
    void set_active_slot(int slot);
    kit::HudLayout load(kit::ScreenClass screen, int slot) const;
    void save(kit::ScreenClass screen, int slot, const kit::HudLayout& layout);

    kit::HudLayout active_layout(glm::ivec2 screen) const override;
    std::uint64_t version() const override { return version_; }

private:
    engine::Prefs* prefs_;
    std::uint64_t version_ = 1;
    mutable std::set<std::string> reported_;  // damaged keys already told of
};

}  // namespace game
