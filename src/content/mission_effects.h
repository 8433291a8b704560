// The mission's effects as the scenes wire them: the shake of the player's camera, the boss's
// arrival (hop, sound, burst, shake), a grenade's burst, and the fade-in of every scene.
#pragma once

#include "engine/geometry.h"
#include "engine/scene.h"

namespace engine {
class GameObject;
}

namespace content {

// Puts the player's "Main Camera" on a rig ("CameraShake") that a ShakeCamera on the camera
// shakes, so the movement's eye height and the shake never fight over one position. The shake
// starts switched off.
void add_camera_shake(engine::GameObject& player);

// `boss` with its arrival: an AnimationDelay, its "boss_appear" sound and a burst of particles
// in `colour`, shaking the camera of the scene's player.
engine::Prefab boss_with_arrival(engine::Prefab boss, engine::Colour colour);

struct LevelData;

// The level's ledges: for each, its climb volume (switched off, with the kit's EdgeClimb) and
// its approach volume, whose EdgeClimbTriggerActivate switches the climb on.
void build_ledges(engine::Scene& s, const LevelData& level);

// Every grenade that bursts in the scene throws sparks, and shakes the player's camera when it
// bursts within reach of the player.
void add_blast_effects(engine::Scene& s);

}  // namespace content
