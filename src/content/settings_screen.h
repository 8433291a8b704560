// The settings screen as the menu and the pause panel show it: a dialog whose rows sit in a list
// that a finger scrolls, with up and down hints at its side, and a close button under it.
#pragma once

#include <functional>
#include <string>

#include "engine/ui.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace game {
class SettingsScreen;
}

namespace content {

// Where the builder puts rows: the list's content, and the top of the next row.
struct SettingsRows {
    engine::Scene& scene;
    engine::GameObject& content;
    float y = 0.0f;
};

struct SettingsScreenSetup {
    std::string name;        // the dialog's object ("SettingPanel" in the menu)
    std::string close_name;  // its close button
    std::function<void()> on_close;
    std::function<void(SettingsRows&)> first_rows;  // rows of the screen's own before the rest
    // The layout editor is a scene of its own: opening it from a mission would end the mission.
    bool hud_layout_row = true;
};

inline constexpr float kSettingsRowHeight = 80.0f;

// Hidden until shown; the shade is `setup.name`.
game::SettingsScreen& build_settings_screen(engine::Scene& s, engine::GameObject& canvas,
                                            const SettingsScreenSetup& setup);

// A switch row in the settings' look: caption on the left, an OFF box on the right that the ON
// mark covers, at `y` in `parent`.
engine::Toggle& switch_row(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                           const std::string& caption, float y);

}  // namespace content
