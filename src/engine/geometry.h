// Small value types shared by the UI, the renderer and input: screen rectangles and colours,
// and the check that a point is a real place.
// Screen and UI coordinates have their origin at the top left corner, y growing downwards.
#pragma once

#include <cmath>

#include <glm/glm.hpp>

namespace engine {

// No coordinate infinite or NaN.
inline bool all_finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size

    bool contains(glm::vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    glm::vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + w, y + h}; }
    Rect scaled(float s) const { return {x * s, y * s, w * s, h * s}; }
    bool operator==(const Rect&) const = default;
};

using Colour = glm::vec4;  // linear RGBA, 0..1

inline constexpr Colour rgb(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace engine
