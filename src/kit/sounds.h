// The kit's sounds, made in code the first time they are asked for and kept for the process: a
// report for every weapon class, the enemies' gunfire (not the player's), the grenade's burst
// with its rumble, footsteps, the enemies' call when they spot the player, reload and empty
// clicks, and the confirmations of a hit and of a kill.
#pragma once

#include <memory>

#include "engine/audio_device.h"
#include "kit/weapons.h"

namespace kit::sounds {

using Clip = std::shared_ptr<const engine::AudioClip>;

// How far a kind of sound carries: as loud as it gets up to `min`, silent from `max` (metres).
struct Reach {
    float min = 2.0f;
    float max = 50.0f;
};
inline constexpr Reach kGunfire{4.0f, 90.0f};
inline constexpr Reach kBlast{8.0f, 150.0f};
inline constexpr Reach kFootsteps{1.5f, 16.0f};  // an enemy this close can be heard walking
inline constexpr Reach kVoice{3.0f, 45.0f};

const Clip& shot(WeaponClass c);  // "shot_sidearm", "shot_rifle", ...; the grenade: its burst
const Clip& enemy_shot();         // "enemy_shot"
const Clip& grenade_burst();      // "grenade_burst"
const Clip& grenade_throw();      // "grenade_throw"
const Clip& reload_out();         // "reload": the magazine comes out
const Clip& reload_in();          // "reload_in": the new one goes in, the bolt goes home
const Clip& empty_click();        // "dry_fire"
const Clip& hit();                // "hit": the player's shot hurt an enemy
const Clip& kill();               // "kill": and that enemy died of it
const Clip& hurt();               // "hurt": the player was hit
const Clip& heartbeat();          // "heartbeat": one lub-dub of a player close to death
const Clip& footstep(int step);   // "footstep", left and right feet by the step's parity
const Clip& bark(int voice);      // "bark": one of three voices

// Makes every clip now (a scene that will fight calls it while it loads).
void warm();

}  // namespace kit::sounds
