#include "kit/ai/hit_boxes.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/game_object.h"
#include "kit/level_collision.h"

namespace kit {

Box HitBoxes::world_box(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi, BodyPart part) const {
    // Corners through the character's transform: a turned character keeps an upright box that
    // holds it whichever way it faces.
    Box box = world_bounds(m, lo, hi);
    box.owner = &game_object();
    box.layers = kCharacterLayer;
    box.part = part;
    return box;
}

void HitBoxes::on_enable() {
    if (!collision) collision = LevelCollision::find(scene());
    if (!collision) return;
    if (body_ < 0) {
        const glm::mat4 m = transform().world_matrix();
        body_ = collision->add_box(world_box(m, body_min, body_max, BodyPart::body));
        head_ = collision->add_box(world_box(m, head_min, head_max, BodyPart::head));
    }
    placed_.reset();
    collision->set_box_enabled(body_, true);
    collision->set_box_enabled(head_, true);
    place();
}

void HitBoxes::place() {
    if (!collision || body_ < 0) return;
    // A character standing still keeps its boxes: the same matrix and sizes give the same bits.
    const Placed now{transform().world_matrix(), body_min, body_max, head_min, head_max};
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits on purpose, floats unpadded
    if (placed_ && std::memcmp(&*placed_, &now, sizeof now) == 0) return;
    placed_ = now;
    const Box b = world_box(now.matrix, body_min, body_max, BodyPart::body);
    const Box h = world_box(now.matrix, head_min, head_max, BodyPart::head);
    collision->move_box(body_, b.min, b.max);
    collision->move_box(head_, h.min, h.max);
}

void HitBoxes::late_update() {
    place();
}

void HitBoxes::on_disable() {
    if (!collision || body_ < 0) return;
    collision->set_box_enabled(body_, false);
    collision->set_box_enabled(head_, false);
}

}  // namespace kit
