// One frame of the player's intent, made from touches, the mouse and keys (or by the autoplay
// bot) and consumed by the player's movement and weapons. Buttons that act once are edges.
#pragma once

#include <glm/glm.hpp>

namespace kit {

struct PlayerCommand {
    glm::vec2 move{0.0f};        // x right, y forward, length <= 1
    glm::vec2 look{0.0f};        // degrees this frame: x yaw right, y pitch up
    bool run = false;            // held (the stick pushed past its ring, or the run toggle)
    bool crouch = false;         // held or toggled
    bool jump = false;           // pressed this frame
    bool fire = false;           // held
    bool reload = false;         // pressed this frame
    bool pick = false;           // pressed this frame: take what lies under the crosshair
    bool switch_weapon = false;  // pressed this frame: next carried weapon
    bool switch_back = false;    // pressed this frame: the carried weapon before
    int select_slot = -1;        // a number key this frame: the nth carried weapon, from 0
    bool zoom = false;           // pressed this frame: toggle the scope
    bool grenade = false;        // pressed this frame: throw one
};

}  // namespace kit
