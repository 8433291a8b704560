/*
 * Builds the health and ammunition lines in small stack buffers and hands them to the text
 * components. Health is pulled from a PlayerHealth that start looks up, ammunition from the
 * component's own public fields. Both refreshes store the shown values last, so inside the health
 * hook last_shown() still gives the previous value.
 */
#include "kit/readouts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "kit/player_health.h"

namespace kit {

std::size_t format_general(float value, char* out, std::size_t size) {
    if (size == 0) return 0;
    const auto r = fmt::format_to_n(out, size - 1, "{:.7g}", value);
    // format_to_n reports the untruncated length, hence the clamp: with size 4, 62.25 leaves "62."
    // and returns 3.
    const std::size_t n = std::min(r.size, size - 1);
    out[n] = '\0';
    return n;
}

void HealthReadout::start() {
    if (!health) health = game_object().get<PlayerHealth>();
}

void HealthReadout::late_update() {
    if (health) refresh(health->hit_points);
}

void HealthReadout::refresh(float value) {
    if (value == last_) return;
    if (text) {
        char buf[48] = "Health : ";
        constexpr std::size_t prefix = 9;
        std::size_t n = prefix;
        // Only the digits are clamped: -5 reads "Health : 0", while the colour and the hook still
        // work from -5.
        if (value >= 0.0f || show_negative_values)
            n += format_general(value, buf + prefix, sizeof buf - prefix);
        else
            buf[n++] = '0';
        text->text.assign(buf, n);  // keeps its buffer: no allocation once it has grown
        text->colour = value <= low_health ? warning_colour : normal_colour;
    }
    if (on_change) on_change(*this, value);
    last_ = value;
}

void AmmoReadout::refresh() {
    if (magazine == last_magazine_ && reserve == last_reserve_ && magazine_display == last_display_)
        return;
    if (text) {
        if (magazine_display) {
            char buf[64];
            const auto r = fmt::format_to_n(buf, sizeof buf, "Ammo : {} / {}", magazine, reserve);
            text->text.assign(buf, std::min(r.size, sizeof buf));
            text->colour = magazine <= low_magazine ? warning_colour : normal_colour;
        } else {
            text->text.clear();
        }
    }
    if (on_change) on_change(magazine, reserve, magazine_display);
    last_magazine_ = magazine;
    last_reserve_ = reserve;
    last_display_ = magazine_display;
}

}  // namespace kit
