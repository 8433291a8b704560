// A location's mission scene: the level, the player "FPS Player", and the mission's screens
// (objective, HUD, pause, outcome, summary, rewarded continues, kill points, loading) wired to
// the one Game_Controller.
#pragma once

#include <string>

namespace engine {
class Scene;
}
namespace game {
class Game_Controller;
}

namespace content {

struct MissionLook {
    std::string scene_name;  // one of the six locations
    unsigned ground_rgb = 0x6e6a5c;
    unsigned wall_rgb = 0x8c8472;
    unsigned sky_rgb = 0x7ea6cf;
};

MissionLook mission_look(const std::string& scene_name);
// Builds the whole mission scene; returns its controller.
game::Game_Controller& build_mission_scene(engine::Scene& scene, const MissionLook& look);
// Just the screens, wired to `controller` (tests build them over their own fixtures).
void build_mission_screens(engine::Scene& scene, game::Game_Controller& controller);

}  // namespace content
