// The player's on-screen read-outs: "Health : 62.5" and "Ammo : 12 / 90". Each compares what it
// is given with what it showed last and acts only on a change, so its text is rebuilt and its
// hook called only then. The last shown values start as values no real one equals, so the
// first frame always counts as a change.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <limits>

#include "engine/component.h"
#include "engine/geometry.h"

namespace engine {
class Text;
}

namespace kit {

class PlayerHealth;

// A float in the general number format: up to 7 significant digits, no trailing zeros
// (62.5 -> "62.5", 100 -> "100"). Writes into `out` and returns the length; never allocates.
std::size_t format_general(float value, char* out, std::size_t size);

class HealthReadout : public engine::Component {
public:
    engine::Text* text = nullptr;
    PlayerHealth* health = nullptr;     // the player's, found on this object when not set
    bool show_negative_values = false;  // otherwise a value below 0 shows as 0
    float low_health = 25.0f;           // at or below: the warning colour
    engine::Colour normal_colour{1.0f};
    engine::Colour warning_colour{1.0f, 0.3f, 0.25f, 1.0f};
    // After the text is set, on each change, with the value given (negatives too).
    std::function<void(const HealthReadout& readout, float value)> on_change;

    float last_shown() const { return last_; }
    void refresh(float value);  // the per-frame comparison, with the health it is given

    void start() override;
    void late_update() override;

private:
    float last_ = std::numeric_limits<float>::quiet_NaN();  // unequal to every value
};

class AmmoReadout : public engine::Component {
public:
    engine::Text* text = nullptr;
    // Given by the weapon in hand every frame.
    int magazine = 0;
    int reserve = 0;
    bool magazine_display = true;  // off for a weapon that is not reloaded (the grenade)
    int low_magazine = 5;          // at or below: the warning colour
    engine::Colour normal_colour{1.0f};
    engine::Colour warning_colour{1.0f, 0.3f, 0.25f, 1.0f};
    // After the text is set, on each change, with what was given.
    std::function<void(int magazine, int reserve, bool magazine_display)> on_change;

    void refresh();  // the per-frame comparison
    void late_update() override { refresh(); }

private:
    int last_magazine_ = INT_MIN;  // no count is negative
    int last_reserve_ = INT_MIN;
    bool last_display_ = true;
};

}  // namespace kit
