/*
 * Keeps a tipping target and its collision box in step. A hit clears standing_, which switches the
 * box off and makes update() tip the board; a timer sets standing_ again, and the box comes back
 * only once the tilt has returned to zero.
 */
#include "game/tutorial/range_target.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "engine/world.h"
#include "kit/collision.h"
#include "kit/level_collision.h"

namespace game {

void RangeTarget::start() {
    upright_ = transform().local_rotation();
    collision_ = kit::LevelCollision::find(scene());
    if (!collision_ || !board) return;
    kit::Box b;
    b.owner = board;
    b.layers = kit::kCharacterLayer;
    box_ = collision_->add_box(b);
    place_box();
}

void RangeTarget::place_box() {
    if (!collision_ || box_ < 0 || !board) return;
    // The board is a unit cube, so its local corners lie at plus and minus 0.5.
    const kit::Box b =
        kit::world_bounds(board->transform.world_matrix(), glm::vec3(-0.5f), glm::vec3(0.5f));
    collision_->move_box(box_, b.min, b.max);
    collision_->set_box_enabled(box_, standing_ && game_object().active_in_hierarchy());
}

void RangeTarget::ApplyDamage(const kit::DamageInfo&) {
    if (!standing_) return;
    standing_ = false;
    place_box();  // a flat target takes no more shots
    invoke(stand_up_seconds, [this] { standing_ = true; });
}

void RangeTarget::update() {
    const float goal = standing_ ? 0.0f : 1.0f;
    if (tilt_ == goal) return;
    // With 0.25 seconds to tip, a 0.05 second frame moves the tilt by 0.2, so five frames finish
    // it. Zero or less tips at once and avoids the division.
    const float step = tip_seconds > 0.0f ? world().time().delta_time() / tip_seconds : 1.0f;
    tilt_ = standing_ ? std::max(goal, tilt_ - step) : std::min(goal, tilt_ + step);
    // Tips back, away from the shooter, about the foot of the post.
    transform().set_local_rotation(
        upright_ * glm::angleAxis(glm::radians(-85.0f * tilt_), glm::vec3(1, 0, 0)));
    if (tilt_ == 0.0f) place_box();  // up again: shots hit it where it stands
}

void RangeTarget::on_enable() {
    if (collision_ && box_ >= 0) place_box();
}

void RangeTarget::on_disable() {
    if (collision_ && box_ >= 0) collision_->set_box_enabled(box_, false);
}

}  // namespace game
