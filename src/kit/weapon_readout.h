// What the weapon in hand tells the eye: its name for a moment after each switch (then fading),
// a bar under the crosshair filling through a reload, and "RELOAD" (or "NO AMMO" with nothing
// left to load) when the magazine is empty.
#pragma once

#include <string_view>

#include "engine/component.h"

namespace kit {

class WeaponList;

class WeaponReadout : public engine::Component {
public:
    WeaponList* weapons = nullptr;  // found on this object when not set
    float name_time = 1.2f;         // seconds the name shows fully after a switch
    float fade_time = 0.6f;         // and then fades over

    // 0..1: how strongly the weapon's name shows now.
    float name_alpha() const;
    std::string_view name() const;
    // "RELOAD", "NO AMMO" or empty.
    std::string_view hint() const;

    void start() override;
    void on_gui(engine::Gui& gui) override;
};

}  // namespace kit
