/*
 * Keeps the player's movement in one MoveState and writes it out to the scene. update() steps that
 * state with the frame's command, then apply() copies it to the body, the eye and the hit box, so
 * a position set straight on the transform is lost at the next update. teleport() edits the state
 * for that reason. start() has to run first, as it reads the starting pose from the transform.
 */
#include "kit/fps_controller.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "kit/level_collision.h"
#include "kit/player_input.h"
#include "kit/view_model.h"

namespace kit {

void FpsController::start() {
    if (!input) input = game_object().get<PlayerInput>();
    if (!eye) eye = game_object().find_child("Main Camera");
    if (!collision) collision = LevelCollision::find(scene());
    if (!collision)
        engine::log::warning("Player: [{}] the scene has no level collision, walking on nothing",
                             scene().name());
    view_ = game_object().get_in_children<ViewModel>();
    const glm::quat q = transform().rotation();
    const glm::vec3 f = q * glm::vec3(0, 0, -1);
    state_.feet = transform().position();
    // Yaw 0 looks along -Z and grows towards +X: a forward of (1, 0, 0) gives atan2(1, 0), 90
    // degrees. apply() negates it because a positive turn about +Y goes the other way.
    state_.yaw = glm::degrees(std::atan2(f.x, -f.z));
    state_.eye = settings.stand_eye;
    started_ = true;
    if (collision) {
        Box b;
        b.owner = &game_object();
        b.layers = kPlayerLayer;
        box_ = collision->add_box(b);
    }
    apply();
}

void FpsController::teleport(glm::vec3 feet, float yaw_degrees) {
    state_.feet = feet;
    state_.velocity = glm::vec3(0.0f);
    state_.yaw = yaw_degrees;
    state_.pitch = 0.0f;
    kick_ = 0.0f;
    state_.grounded = false;
    apply();
}

void FpsController::update() {
    if (!started_) return;
    const float dt = world().time().delta_time();
    PlayerCommand none;
    const PlayerCommand& cmd = input ? input->command() : none;
    state_ = step_movement(state_, cmd, settings, collision ? *collision : empty_, dt);
    // The proportional part slows as the kick shrinks, so a constant half degree a second brings
    // it to exactly 0. From 4 degrees with dt 0.02: 4 - 0.56 - 0.01 = 3.43. The inner min stops a
    // long frame from settling more than the whole kick.
    kick_ = std::max(0.0f, kick_ - kick_ * std::min(1.0f, kick_recovery * dt) - 0.5f * dt);
    if (view_)
        view_->set_motion(
            state_.grounded ? glm::length(glm::vec2(state_.velocity.x, state_.velocity.z)) : 0.0f);
    apply();
}

void FpsController::kick(float degrees) {
    kick_ = std::min(max_kick, kick_ + std::max(0.0f, degrees));
}

void FpsController::apply() {
    transform().set_position(state_.feet);
    transform().set_rotation(glm::angleAxis(glm::radians(-state_.yaw), glm::vec3(0, 1, 0)));
    if (eye) {
        eye->transform.set_local_position({0.0f, state_.eye, 0.0f});
        eye->transform.set_local_rotation(
            glm::angleAxis(glm::radians(state_.pitch + kick_), glm::vec3(1, 0, 0)));
    }
    place_box();
}

void FpsController::place_box() {
    // box_ stays -1 until start() has added the box.
    if (!collision || box_ < 0) return;
    const float r = settings.radius;
    const float h = state_.height(settings);
    collision->move_box(box_, state_.feet - glm::vec3(r, 0.0f, r),
                        state_.feet + glm::vec3(r, h, r));
}

void FpsController::on_disable() {
    if (collision && box_ >= 0) collision->set_box_enabled(box_, false);
}

void FpsController::on_enable() {
    if (collision && box_ >= 0) collision->set_box_enabled(box_, true);
}

}  // namespace kit
