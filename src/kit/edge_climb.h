// A ledge the player can climb: while its trigger volume (on the same object) is switched on
// and the player stands in it facing the ledge, jump with forward held lifts the player onto
// the ledge's top. The volume starts switched off until something switches it on (an approach
// volume that the player walks through first).
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace kit {

class EdgeClimb : public engine::Component {
public:
    glm::vec3 top{0.0f};       // world: where the feet land on the ledge
    float min_forward = 0.5f;  // how far forward the stick must be pushed
    int climbs() const { return climbs_; }

    void late_update() override;

private:
    int climbs_ = 0;
};

}  // namespace kit
