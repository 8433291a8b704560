/*
 * Draws the held weapon's name after a switch, a reload bar and an ammunition hint over the
 * screen. It keeps no display state: name_alpha, name and hint work out their answers from the
 * weapon list and the clock on each call, and on_gui draws what they return. With no list, or an
 * empty one, nothing is drawn.
 */
#include "kit/weapon_readout.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/world.h"
#include "kit/weapons.h"

namespace kit {

namespace {

// A label with a dark copy under it, so it reads on snow and on asphalt alike.
void shadowed(engine::Gui& gui, engine::Rect r, std::string_view text, float px,
              engine::Colour colour) {
    // At least one pixel, so small text keeps its shadow; size 30 gives 2.4. The shadow's alpha
    // follows the text's, so both fade together.
    const float off = std::max(1.0f, px * 0.08f);
    gui.label({r.x + off, r.y + off, r.w, r.h}, text, px, {0.0f, 0.0f, 0.0f, colour.a * 0.8f});
    gui.label(r, text, px, colour);
}

}  // namespace

void WeaponReadout::start() {
    // A list assigned beforehand is kept; otherwise the one on the same object is used.
    if (!weapons) weapons = game_object().get<WeaponList>();
}

float WeaponReadout::name_alpha() const {
    if (!weapons || weapons->weapons.empty()) return 0.0f;
    const double since = world().time().time() - weapons->switched_at();
    if (since < 0.0 || since >= name_time + fade_time) return 0.0f;
    if (since <= name_time) return 1.0f;
    // Reached only during the fade, falling from 1 to 0; halfway through it gives 0.5.
    return 1.0f - float(since - name_time) / std::max(0.01f, fade_time);
}

std::string_view WeaponReadout::name() const {
    if (!weapons || weapons->weapons.empty()) return {};
    return weapons->in_hand().stats.name;
}

std::string_view WeaponReadout::hint() const {
    if (!weapons || weapons->weapons.empty() || weapons->reloading()) return {};
    const PlayerWeapon& w = weapons->in_hand();
    // Weapons that do not reload get no hint, nor does one with rounds in the magazine.
    if (!w.reloads() || w.magazine > 0) return {};
    return w.reserve > 0 ? "RELOAD" : "NO AMMO";
}

void WeaponReadout::on_gui(engine::Gui& gui) {
    if (!weapons || weapons->weapons.empty()) return;
    const glm::vec2 size = gui.screen_size();
    // Sizes are written for a screen 720 high: at 1440 the unit is 2 and the bar is 240 by 14.
    const float unit = size.y / 720.0f;
    const glm::vec2 centre = size * 0.5f;
    if (const float a = name_alpha(); a > 0.0f)
        shadowed(gui, {0.0f, size.y * 0.66f, size.x, 40.0f * unit}, name(), 30.0f * unit,
                 {1.0f, 1.0f, 1.0f, a});
    // Negative progress means no reload is running.
    if (const float p = weapons->reload_progress(); p >= 0.0f) {
        const engine::Rect bar{centre.x - 60.0f * unit, centre.y + 38.0f * unit, 120.0f * unit,
                               7.0f * unit};
        gui.draw_texture(bar, engine::kNoTexture, {0.0f, 0.0f, 0.0f, 0.6f});
        gui.draw_texture(
            {bar.x + unit, bar.y + unit, (bar.w - 2.0f * unit) * p, bar.h - 2.0f * unit},
            engine::kNoTexture, {1.0f, 1.0f, 1.0f, 0.9f});
    }
    if (const std::string_view h = hint(); !h.empty()) {
        // Steady after an empty click, otherwise a slow blink.
        const double now = world().time().time();
        // A negative click time means no empty click is on record.
        const bool clicked = weapons->empty_click_at() >= 0.0 &&
                             now - weapons->empty_click_at() < weapons->hint_time;
        // The blink swings between 0.1 and 1 about once a second.
        const float a = clicked ? 1.0f : 0.55f + 0.45f * float(std::cos(now * 6.0));
        shadowed(gui, {0.0f, centre.y + 48.0f * unit, size.x, 34.0f * unit}, h, 26.0f * unit,
                 {1.0f, 0.3f, 0.25f, a});
    }
}

}  // namespace kit
