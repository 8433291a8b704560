// The whole player of a first-person scene in one call: the object "FPS Player" (tag "Player")
// with its health, input, movement, weapons, pickups and read-outs, its camera "Main Camera" at
// eye height with the weapon in hand, the HUD canvas and the on-screen controls.
//
// On "FPS Player": PlayerHealth, PlayerInput, FpsController, WeaponList, PickupCollector,
// HealthReadout, AmmoReadout, an AudioSource (its own sounds), a capsule TriggerBody. Under it:
// "Main Camera" (Camera, AudioListener) with "WeaponView" (ViewModel). Separate roots: "PlayerHud"
// (PlayerHud) and "TouchControls".
#pragma once

#include <glm/glm.hpp>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kit {

inline constexpr const char* kPlayerName = "FPS Player";

struct PlayerOptions {
    float yaw = 0.0f;             // heading at the start, degrees (0 looks along -Z)
    bool hud = true;              // crosshair, hit mark, scope, read-out texts
    bool touch_controls = true;   // the eleven on-screen controls
    int controls_sort_order = 5;  // below the game's own HUD and panels, which take touches first
    int hud_sort_order = 6;
};

engine::GameObject& build_player(engine::Scene& scene, glm::vec3 position,
                                 const PlayerOptions& options = {});

}  // namespace kit
