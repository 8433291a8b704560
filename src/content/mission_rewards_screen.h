// The mission's rewarded continues on screen: the MissionRewards component, the "video not
// available" dialog, and the offer buttons of the mission screens wired to them.
#pragma once

namespace engine {
class Scene;
}
namespace game {
class Game_Controller;
class MissionRewards;
}  // namespace game

namespace content {

// Call after build_mission_screens, while the scene is being built. Moves the two offer panels
// onto a canvas of their own above the HUD, behind a shade that keeps the HUD from being pressed
// while an offer or the dialog is up.
game::MissionRewards& add_mission_rewards(engine::Scene& scene, game::Game_Controller& controller);

}  // namespace content
