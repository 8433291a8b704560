// A graphic that never takes a touch: decorations and fade covers drawn over controls let every
// touch through to what lies under them.
#pragma once

#include <glm/glm.hpp>

#include "engine/ui.h"

namespace game {

class GraphicIgnoreRaycast : public engine::Image {
public:
    GraphicIgnoreRaycast();

    // Every point is outside, whatever the rectangle.
    bool IsRaycastLocationValid(glm::vec2 canvas_point) const;

    void update() override;
};

}  // namespace game
