// The player's settings besides the two sound switches: look speeds, invert, aim assist,
// volumes, the frames-a-second read-out and cap, graphics quality and the desktop keys. Read
// from the store and written back as a whole; a key never written reads as its default.
#pragma once

#include <cstdint>

#include "engine/prefs.h"
#include "kit/player_input.h"

namespace game {

enum class GraphicsQuality : std::int32_t { low = 0, high = 1 };

struct Settings {
    float look_speed_touch = 0.3f;   // degrees per dp dragged on the look pad
    float look_speed_mouse = 0.12f;  // degrees per window pixel of mouse travel
    float look_speed_pad = 180.0f;   // degrees a second with the right stick pushed all the way
    bool invert_look = false;
    bool aim_assist = true;
    float effects_volume = 1.0f;  // 0..1
    float music_volume = 1.0f;
    bool show_fps = false;
    int fps_cap = 60;  // 30, 60 or 0 (none)
    GraphicsQuality graphics = GraphicsQuality::high;
    kit::KeyBindings keys;

    static Settings read(const engine::Prefs& prefs);
    void write(engine::Prefs& prefs) const;
    bool operator==(const Settings&) const = default;

    // Bumped by every write, so what applies the settings sees a change without reading the
    // store each frame.
    static std::uint64_t generation() { return generation_; }

private:
    static inline std::uint64_t generation_ = 0;
};

// Low: no particles, no shadows and a short draw distance. For any system that draws more or
// less by it.
GraphicsQuality graphics_quality(const engine::Prefs& prefs);
// Metres the player's camera sees at a quality.
float draw_distance(GraphicsQuality q);

// The caps the screen offers, in its order.
inline constexpr int kFpsCaps[] = {30, 60, 0};

}  // namespace game
