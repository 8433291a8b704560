/*
 * Works out one frame of player movement on a copy of the state. The order matters: look sets the
 * yaw that the wish is built from, and stance sets both the speed and the capsule height for the
 * move. The camera height follows last.
 */
#include "kit/movement.h"

#include <algorithm>
#include <cmath>

namespace kit {

glm::vec3 forward_of(float yaw_degrees) {
    const float y = glm::radians(yaw_degrees);
    // Yaw 0 gives (0, 0, -1) and yaw 90 gives (1, 0, 0).
    return {std::sin(y), 0.0f, -std::cos(y)};
}

glm::vec3 right_of(float yaw_degrees) {
    const float y = glm::radians(yaw_degrees);
    return {std::cos(y), 0.0f, std::sin(y)};
}

MoveState step_movement(const MoveState& state, const PlayerCommand& cmd, const MoveSettings& s,
                        const CollisionWorld& world, float dt) {
    MoveState n = state;
    n.jumped = false;

    // fmod keeps the sign, so 10 - 30 gives -20, which the next line brings to 340.
    n.yaw = std::fmod(state.yaw + cmd.look.x, 360.0f);
    if (n.yaw < 0.0f) n.yaw += 360.0f;
    n.pitch = std::clamp(state.pitch + cmd.look.y, -s.max_pitch, s.max_pitch);
    if (dt <= 0.0f) return n;  // paused: looking only

    if (cmd.crouch)
        n.crouched = true;
    else if (n.crouched && !world.capsule_blocked(n.feet, s.radius, s.stand_height))
        n.crouched = false;  // stands only where the head fits

    glm::vec2 move = cmd.move;
    const float len = glm::length(move);
    // Shortens only what is too long: a diagonal (1, 1) is no faster than straight ahead, while a
    // half-pushed stick stays slow.
    if (len > 1.0f) move /= len;
    n.running = cmd.run && !n.crouched && len > 0.05f;
    const float speed = n.crouched ? s.crouch_speed : (n.running ? s.run_speed : s.walk_speed);
    const glm::vec3 wish = (forward_of(n.yaw) * move.y + right_of(n.yaw) * move.x) * speed;

    glm::vec3 v = state.velocity;
    if (state.grounded) {
        v.x = wish.x;
        v.z = wish.z;
        if (cmd.jump && !n.crouched) {
            v.y = s.jump_speed;
            n.jumped = true;
        }
    } else {
        // Some steering in the air, never faster than the wished speed.
        glm::vec2 h{v.x, v.z};
        const glm::vec2 target{wish.x, wish.z};
        const glm::vec2 diff = target - h;
        const float step = s.air_control * dt;
        const float dl = glm::length(diff);
        // Taking the target when it is within one step avoids overshoot, and a division by zero
        // when nothing differs.
        h = dl <= step ? target : h + diff * (step / dl);
        v.x = h.x;
        v.z = h.y;
    }
    v.y = std::max(v.y - s.gravity * dt, -s.max_fall_speed);

    bool grounded = false;
    const glm::vec3 before = n.feet;
    n.feet = world.move_capsule(n.feet, s.radius, n.height(s), v * dt, grounded, s.step_height);
    if (grounded && v.y < 0.0f) v.y = 0.0f;
    if (v.y > 0.0f && n.feet.y - before.y < v.y * dt * 0.5f) v.y = 0.0f;  // head on a ceiling
    // The take-off frame counts as airborne even if the capsule still touches the floor.
    n.grounded = grounded && !n.jumped;
    n.velocity = v;

    const float target_eye = n.crouched ? s.crouch_eye : s.stand_eye;
    const float de = s.eye_speed * dt;
    // With dt 0.05 the eye moves 0.3 a frame: 1.65, 1.35, 1.05, then exactly 0.95.
    n.eye =
        std::abs(target_eye - n.eye) <= de ? target_eye : n.eye + (target_eye > n.eye ? de : -de);
    return n;
}

}  // namespace kit
