// The mission's radar and navigator: the radar's round view in the HUD with its camera above
// the player, the markers it hangs under enemies, the navigator overlay with its textures, and
// the map button that shows and hides it.
#pragma once

#include "engine/scene.h"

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

}  // namespace content
