/*
 * Moves the player's settings between the save store and a Settings value. Reading starts from the
 * defaults in the struct and replaces a field only where the store holds something usable, so a
 * damaged save still gives a working set. Writing stores the fields as they are; ranges are
 * applied on the next read. The static generation then tells users of the settings to read again.
 */
#include "game/state/settings.h"

#include <algorithm>
#include <cmath>

#include "game/state/keys.h"

namespace game {

namespace {
// A stored float, held to a range; a damaged or unwritten value reads as the default.
float stored(const engine::Prefs& p, FloatKey k, float fallback, float lo, float hi) {
    // The key is tested first because a stored 0 is a real value, such as a muted volume, and must
    // not be taken for a missing one.
    if (!p.has_key(k.name)) return fallback;
    const float v = get(p, k);
    // Clamping alone would let NaN through, as its comparisons are all false. A finite value out
    // of range goes to the nearest limit: a touch look speed of 3 becomes 1.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
bool stored(const engine::Prefs& p, IntKey k, bool fallback) {
    return p.has_key(k.name) ? get(p, k) != 0 : fallback;
}
}  // namespace

Settings Settings::read(const engine::Prefs& p) {
    Settings s;
    s.look_speed_touch = stored(p, keys::LookSpeedTouch, s.look_speed_touch, 0.05f, 1.0f);
    s.look_speed_mouse = stored(p, keys::LookSpeedMouse, s.look_speed_mouse, 0.02f, 0.5f);
    s.look_speed_pad = stored(p, keys::LookSpeedPad, s.look_speed_pad, 30.0f, 720.0f);
    s.invert_look = stored(p, keys::InvertLook, s.invert_look);
    s.aim_assist = stored(p, keys::AimAssist, s.aim_assist);
    s.effects_volume = stored(p, keys::EffectsVolume, s.effects_volume, 0.0f, 1.0f);
    s.music_volume = stored(p, keys::MusicVolume, s.music_volume, 0.0f, 1.0f);
    s.show_fps = stored(p, keys::ShowFps, s.show_fps);
    if (p.has_key(keys::FpsCap.name)) {
        const int cap = get(p, keys::FpsCap);
        // Only a cap the screen offers is taken over; a stored 45 leaves the default 60.
        if (std::find(std::begin(kFpsCaps), std::end(kFpsCaps), cap) != std::end(kFpsCaps))
            s.fps_cap = cap;
    }
    s.graphics = graphics_quality(p);
    // A key that is unknown, or taken by an action read before, leaves the action its default
    // unless that one is taken too: no two actions ever share a key.
    kit::KeyBindings read_keys = s.keys;
    for (int a = 0; a < kit::kKeyActions; ++a) {
        const auto action = kit::KeyAction(a);
        const std::string& name = p.get_string(keys::key_binding(kit::action_name(action)));
        engine::Key k;
        // The back and home keys are refused, so a save naming either leaves the action's default
        // in read_keys.
        if (!name.empty() && engine::key_from_name(name, k) && k != engine::Key::back &&
            k != engine::Key::home)
            read_keys[action] = k;
    }
    for (int a = 0; a < kit::kKeyActions; ++a) {
        const engine::Key k = read_keys.keys[std::size_t(a)];
        if (std::count(read_keys.keys.begin(), read_keys.keys.end(), k) == 1)
            s.keys.keys[std::size_t(a)] = k;
    }
    return s;
}

void Settings::write(engine::Prefs& p) const {
    set(p, keys::LookSpeedTouch, look_speed_touch);
    set(p, keys::LookSpeedMouse, look_speed_mouse);
    set(p, keys::LookSpeedPad, look_speed_pad);
    set(p, keys::InvertLook, invert_look ? 1 : 0);
    set(p, keys::AimAssist, aim_assist ? 1 : 0);
    set(p, keys::EffectsVolume, effects_volume);
    set(p, keys::MusicVolume, music_volume);
    set(p, keys::ShowFps, show_fps ? 1 : 0);
    set(p, keys::FpsCap, fps_cap);
    set(p, keys::GraphicsQuality, std::int32_t(graphics));
    for (int a = 0; a < kit::kKeyActions; ++a) {
        const auto action = kit::KeyAction(a);
        p.set_string(keys::key_binding(kit::action_name(action)), engine::key_name(keys[action]));
    }
    // Raised after the last key is stored, so whoever sees the new number finds the whole set
    // written. The counter is static, which also lets this const method change it.
    ++generation_;
}

// Only a stored 0 gives low; a missing key or any other number gives high.
GraphicsQuality graphics_quality(const engine::Prefs& p) {
    return p.has_key(keys::GraphicsQuality.name) && get(p, keys::GraphicsQuality) == 0
               ? GraphicsQuality::low
               : GraphicsQuality::high;
}

float draw_distance(GraphicsQuality q) {
    return q == GraphicsQuality::low ? 120.0f : 500.0f;
}

}  // namespace game
