// Which way a character faces, read without rebuilding the matrices its move this frame left
// stale: a character at the top of the scene is turned by its own rotation alone.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"

namespace kit {

// The object's forward (-Z) in the world: the same bits as Transform::forward().
inline glm::vec3 facing(const engine::Transform& t) {
    return t.parent() ? t.forward() : t.local_rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
}

}  // namespace kit
