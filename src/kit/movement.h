// The player's movement as a pure function of its state, one frame of intent and the level:
// walk, run, crouch, jump, fall and look. No scene, no clock, so every rule is testable alone.
#pragma once

#include <glm/glm.hpp>

#include "kit/collision.h"
#include "kit/player_command.h"

namespace kit {

struct MoveSettings {
    float walk_speed = 4.0f;  // metres per second
    float run_speed = 7.0f;
    float crouch_speed = 2.0f;
    float air_control = 8.0f;  // how fast the heading changes in the air, metres per second^2
    float jump_speed = 5.5f;   // upward speed at take-off: about 0.85 m high
    float gravity = 18.0f;
    float radius = 0.35f;
    float stand_height = 1.8f;
    float crouch_height = 1.1f;
    float stand_eye = 1.65f;  // camera height above the feet
    float crouch_eye = 0.95f;
    float eye_speed = 6.0f;  // camera height follows crouching at this many metres a second
    float step_height = 0.35f;
    float max_pitch = 85.0f;  // degrees up and down
    float max_fall_speed = 40.0f;
};

struct MoveState {
    glm::vec3 feet{0.0f};
    glm::vec3 velocity{0.0f};
    float yaw = 0.0f;    // degrees, 0 looks along -Z, positive turns right
    float pitch = 0.0f;  // degrees, positive looks up
    float eye = 1.65f;   // current camera height above the feet
    bool grounded = false;
    bool crouched = false;
    bool running = false;  // moving at run speed this frame
    bool jumped = false;   // took off this frame

    float height(const MoveSettings& s) const {
        return crouched ? s.crouch_height : s.stand_height;
    }
};

// Ground-plane directions for a yaw.
glm::vec3 forward_of(float yaw_degrees);
glm::vec3 right_of(float yaw_degrees);

// One frame: look, crouch or stand (standing waits for headroom), jump from the ground, walk or
// run along the ground and fall, sliding along and stepping over the level's boxes.
MoveState step_movement(const MoveState& state, const PlayerCommand& command,
                        const MoveSettings& settings, const CollisionWorld& world, float dt);

}  // namespace kit
