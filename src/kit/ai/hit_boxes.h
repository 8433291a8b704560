// Where shots hit a character: a body box and a head box in the scene's collision world, on the
// character layer, following the character every frame. Head hits are marked as such.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "kit/collision.h"

namespace kit {

class HitBoxes : public engine::Component {
public:
    // In the character's own space, feet at the origin; scaled with the character.
    glm::vec3 body_min{-0.35f, 0.0f, -0.3f}, body_max{0.35f, 1.45f, 0.3f};
    glm::vec3 head_min{-0.17f, 1.45f, -0.17f}, head_max{0.17f, 1.82f, 0.17f};
    CollisionWorld* collision = nullptr;  // null: the scene's LevelCollision

    void on_enable() override;
    void late_update() override;
    void on_disable() override;

    int body_box() const { return body_; }
    int head_box() const { return head_; }
    void place();  // moves the boxes to where the character stands now

private:
    Box world_box(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi, BodyPart part) const;
    int body_ = -1, head_ = -1;
    // What the boxes were last placed from.
    struct Placed {
        glm::mat4 matrix;
        glm::vec3 body_min, body_max, head_min, head_max;
    };
    std::optional<Placed> placed_;
};

}  // namespace kit
