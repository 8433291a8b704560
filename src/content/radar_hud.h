// The mission's radar and navigator: the radar's round view in the HUD with its camera above
// the player, the markers it hangs under enemies, the navigator overlay with its textures, and
// the map button that shows and hides it.
#pragma once

#include <functional>

#include "engine/scene.h"
#include "engine/ui.h"

namespace game {
class Game_Controller;
}

namespace content {

inline constexpr const char* kRadarView = "RadarView";  // HUD element the radar fills
inline constexpr const char* kRadarCamera = "RadarCamera";
inline constexpr const char* kRadarMarker = "RadarMarker";      // each marker's name
inline constexpr const char* kMapButton = "MapButton";          // shows / hides the navigator
inline constexpr const char* kNavigatorView = "NavigatorView";  // HUD area the navigator fills

// Under `player` and on the HUD panel `hud`.
void build_radar_and_navigator(engine::Scene& s, engine::GameObject& player,
                               engine::GameObject& hud, game::Game_Controller& gc);

// The radar's view, the navigator's area and the map button on the HUD panel `hud`, listed as
// items of the HUD layout; also what the layout editor shows of them over its still view.
struct RadarHud {
    engine::Image& radar_view;
    engine::UIElement& navigator_area;
    engine::Button& map_button;
};
RadarHud build_radar_hud(engine::Scene& s, engine::GameObject& hud, std::function<void()> on_map);

}  // namespace content
