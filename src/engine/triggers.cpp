/*
 * Finds which bodies overlap which volumes and reports only the changes. Bodies and volumes enter
 * themselves in a per-scene registry when enabled and leave it when disabled. Each volume then
 * compares every registered body with its own list of occupants once a frame, using oriented boxes
 * and a separating axis test, and calls the hooks where the two disagree.
 */
#include "engine/triggers.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/scene.h"

namespace engine {

namespace {

// The box lo..hi of an object's space, placed in the world by its matrix.
TriggerBody::Box place_box(const glm::mat4& m, glm::vec3 centre, glm::vec3 size) {
    TriggerBody::Box b;
    b.centre = glm::vec3(m * glm::vec4(centre, 1.0f));
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(m[i]);
        const float len = glm::length(axis);
        // An axis scaled to nothing has no direction, so the matching world axis stands in and
        // avoids a division by zero.
        b.axes[i] = len > 1e-6f ? axis / len : glm::vec3(i == 0, i == 1, i == 2);
        // The column length is the object's scale on that axis: size 2 at scale 3 gives a half
        // extent of 3.
        b.half[i] = 0.5f * std::abs(size[i]) * len;
    }
    return b;
}

TriggerSpace& space_of(Scene& scene) {
    // Made on first use, so bodies and volumes may be enabled in either order.
    return scene.services().ensure<TriggerSpace>();
}

}  // namespace

bool boxes_overlap(const TriggerBody::Box& a, const TriggerBody::Box& b) {
    // Rotation of b into a's frame and the centre offset in a's frame.
    glm::mat3 r, abs_r;
    const glm::vec3 d = b.centre - a.centre;
    const glm::vec3 t(glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2]));
    constexpr float kEps = 1e-6f;  // near-parallel edges make a null cross product
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            abs_r[i][j] = std::abs(r[i][j]) + kEps;
        }
    for (int i = 0; i < 3; ++i) {  // a's faces
        const float rb =
            b.half[0] * abs_r[i][0] + b.half[1] * abs_r[i][1] + b.half[2] * abs_r[i][2];
        // A gap on a single axis proves the boxes apart. With aligned half extents of 1 and 1, a
        // centre distance of 2.5 exceeds 2 and ends the test; boxes that just touch count as
        // overlapping.
        if (std::abs(t[i]) > a.half[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {  // b's faces
        const float ra =
            a.half[0] * abs_r[0][j] + a.half[1] * abs_r[1][j] + a.half[2] * abs_r[2][j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + b.half[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {  // edge pairs
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = a.half[i1] * abs_r[i2][j] + a.half[i2] * abs_r[i1][j];
            const float rb = b.half[j1] * abs_r[i][j2] + b.half[j2] * abs_r[i][j1];
            // The axis here is the cross product of edge i of a and edge j of b. It catches boxes
            // that pass each other edge to edge, which no face axis separates.
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

TriggerBody::Box TriggerBody::world_box() const {
    if (shape == Shape::box) return place_box(transform().world_matrix(), centre, size);
    Box b;
    // The position is at the feet, so a height of 1.8 puts the middle 0.9 above it. The axes stay
    // at identity: turning or scaling the object does not change this box.
    b.centre = transform().position() + glm::vec3(0.0f, 0.5f * height, 0.0f);
    b.half = {radius, 0.5f * height, radius};
    return b;
}

void TriggerBody::on_enable() {
    space_of(scene()).bodies_.push_back(this);
}

void TriggerBody::on_disable() {
    TriggerSpace& space = space_of(scene());
    std::erase(space.bodies_, this);
    // Volumes hold plain pointers, so each must drop this body now. No exit hook is called for it.
    for (TriggerVolume* v : space.volumes_)
        v->forget(*this);
}

TriggerBody::Box TriggerVolume::world_box() const {
    return place_box(transform().world_matrix(), centre, size);
}

bool TriggerVolume::contains(const TriggerBody& body) const {
    return boxes_overlap(world_box(), body.world_box());
}

void TriggerVolume::on_enable() {
    TriggerSpace& space = space_of(scene());
    space.volumes_.push_back(this);
    // Enough for the usual few occupants without asking the heap mid-fight.
    inside_.reserve(std::max<std::size_t>(4, space.bodies_.size()));
}

void TriggerVolume::on_disable() {
    std::erase(space_of(scene()).volumes_, this);
    inside_.clear();
}

void TriggerVolume::forget(const TriggerBody& body) {
    std::erase(inside_, &body);
}

void TriggerVolume::late_update() {
    const TriggerBody::Box mine = world_box();
    // Index loops: a hook may switch bodies or this volume off, which edits these lists.
    const auto& bodies = space_of(scene()).bodies_;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        TriggerBody* body = bodies[i];
        if (&body->game_object() == &game_object()) continue;
        const bool overlaps = boxes_overlap(mine, body->world_box());
        const auto at = std::find(inside_.begin(), inside_.end(), body);
        const bool was_inside = at != inside_.end();
        // Nothing is reported while the state stays the same, which is what makes each entry and
        // each leaving come once.
        if (overlaps == was_inside) continue;
        // The hook of every enabled component of this object, as each volume tells its own.
        auto tell = [&](void (Component::*hook)(TriggerBody&)) {
            for (std::size_t c = 0; c < game_object().components().size(); ++c) {
                Component& comp = *game_object().components()[c];
                if (comp.enabled()) (comp.*hook)(*body);
            }
        };
        if (was_inside) {
            // The list is edited before any hook runs, because a hook can disable a body or this
            // volume and so change the list, leaving the iterator invalid.
            inside_.erase(at);
            tell(&Component::on_trigger_exit);
        } else {
            inside_.push_back(body);
            tell(&Component::on_trigger_enter);
            if (on_enter) on_enter(*body);
        }
        // Disabling has emptied the occupant list; going on would fill it again for a volume that
        // is off.
        if (!is_active_and_enabled()) return;
    }
}

}  // namespace engine
