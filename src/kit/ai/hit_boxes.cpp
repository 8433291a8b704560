#include "kit/ai/hit_boxes.h"

#include <algorithm>
#include <limits>

#include "engine/game_object.h"
#include "kit/level_collision.h"

namespace kit {

Box HitBoxes::world_box(glm::vec3 lo, glm::vec3 hi, BodyPart part) const {
    // Corners through the character's transform: a turned character keeps an upright box that
    // holds it whichever way it faces.
    Box box = world_bounds(transform().world_matrix(), lo, hi);
    box.owner = &game_object();
    box.layers = kCharacterLayer;
    box.part = part;
    return box;
}

void HitBoxes::on_enable() {
    if (!collision) collision = LevelCollision::find(scene());
    if (!collision) return;
    if (body_ < 0) {
        body_ = collision->add_box(world_box(body_min, body_max, BodyPart::body));
        head_ = collision->add_box(world_box(head_min, head_max, BodyPart::head));
    }
    collision->set_box_enabled(body_, true);
    collision->set_box_enabled(head_, true);
    place();
}

void HitBoxes::place() {
    if (!collision || body_ < 0) return;
    const Box b = world_box(body_min, body_max, BodyPart::body);
    const Box h = world_box(head_min, head_max, BodyPart::head);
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
