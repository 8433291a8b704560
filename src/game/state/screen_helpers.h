// Small steps every screen of the game takes: show or hide a panel that may not be wired, write a
// text that may not be wired, read a number from a button's name or label.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "engine/ui.h"

namespace game {

inline void show(engine::GameObject* panel, bool on) {
    if (panel) panel->set_active(on);
}

inline void set_text(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}

// A decimal number as the game writes it; false for anything else.
inline bool parse_int(std::string_view text, std::int32_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

}  // namespace game
