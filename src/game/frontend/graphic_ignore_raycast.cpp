#include "game/frontend/graphic_ignore_raycast.h"

namespace game {

GraphicIgnoreRaycast::GraphicIgnoreRaycast() {
    raycast_target = false;
}

bool GraphicIgnoreRaycast::IsRaycastLocationValid(glm::vec2) const {
    return false;
}

void GraphicIgnoreRaycast::update() {
    // The hit tester asks only for raycast_target: keep it off even if a scene turned it on.
    raycast_target = false;
}

}  // namespace game
