// A location's mission scene: the level from its level data (geometry, collision, navigation
// mesh, spawn sets, templates, boss effects, music), the player "FPS Player", and the mission's
// screens (objective, HUD, pause, outcome, summary, rewarded continues, kill points, loading)
// wired to the one Game_Controller.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class GameObject;
class Image;
class Scene;
class Text;
class World;
}  // namespace engine
namespace game {
class Game_Controller;
}

namespace content {

struct LevelBox;
struct LevelData;

struct MissionLook {
    std::string scene_name;  // one of the six locations
    unsigned ground_rgb = 0x6e6a5c;
    unsigned wall_rgb = 0x8c8472;
    unsigned sky_rgb = 0x7ea6cf;
    // The location's level. Null: a bare walled yard in the colours above, with no spawning
    // (tests of the mission's screens stand in for the enemies themselves).
    std::shared_ptr<const LevelData> level;
};

MissionLook mission_look(const std::string& scene_name);
// Builds the whole mission scene; returns its controller.
game::Game_Controller& build_mission_scene(engine::Scene& scene, const MissionLook& look);
// The in-mission HUD on `canvas`: the panel "GamePlayPanel" (hidden) with "Pause", the enemy
// counter, the health bar, "HealthPack" and the pack and grenade counts, each listed with the
// scene's HUD layout. Its buttons call `controller`; null: they do nothing (a preview).
struct MissionHud {
    engine::GameObject& panel;
    engine::Button& pause;
    engine::Text& enemies;
    engine::Image& health_bar;
    engine::Text& health_packs;
    engine::Text& grenades;
};
MissionHud build_mission_hud(engine::Scene& scene, engine::GameObject& canvas,
                             game::Game_Controller* controller);
// Just the screens, wired to `controller` (tests build them over their own fixtures).
void build_mission_screens(engine::Scene& scene, game::Game_Controller& controller);

// Static geometry as a level file gives it: one object a box under "Level", in the level
// textures, the solid ones in the scene's collision.
void build_level_boxes(engine::Scene& scene, const std::vector<LevelBox>& boxes);

// The location as the game opens it: reads assets/levels/<name>.json and builds the mission on
// it. A file that is missing, damaged or short is refused: one error line, nothing built, and
// the game goes back to "MainMenu".
void build_location_scene(engine::Scene& scene, const std::string& scene_name);

// The location's level and the player with the whole HUD shown (sample counts), and nothing that
// plays: the still view under the HUD layout editor. A level that cannot be read: the bare yard.
void build_mission_view(engine::Scene& scene, const std::string& scene_name);

// The error line of the last location `world` refused; empty when none. The app exits with
// status 1 when the scene it was told to open is refused.
std::string refused_scene_error(const engine::World& world);

}  // namespace content
