// Components that put the 3D world on screen: cameras and mesh renderers of simple meshes.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/draw_list.h"
#include "engine/layers.h"

namespace engine {

class Camera : public Component {
public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.05f;
    float far_clip = 500.0f;
    std::uint32_t culling_mask = 0xffffffffu;  // layer bits it shows
    Rect viewport{0, 0, 1, 1};                 // fraction of the window, top-left origin
    ViewShape shape = ViewShape::rect;
    Colour clear_colour{0.45f, 0.6f, 0.8f, 1.0f};
    bool clear_colour_buffer = true;
    int depth = 0;

    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix(glm::ivec2 screen) const;
    // Window pixel of a world point (z > 0 in front of the camera).
    glm::vec3 world_to_screen(glm::vec3 world, glm::ivec2 screen) const;
};

class UIElement;

// Keeps the camera of its object drawing into the screen rectangle of a UI element (a radar's
// round view in a HUD corner), so the view follows the HUD's layout, and off while the element
// is not shown.
class UiViewport : public Component {
public:
    const UIElement* element = nullptr;
    void late_update() override;
};

class MeshRenderer : public Component {
public:
    MeshKind mesh = MeshKind::box;
    Colour colour{1.0f};
    TextureId texture = kNoTexture;
    float uv_scale = 1.0f;
    bool unlit = false;
    // Level geometry that never moves: drawn merged, and kept in the draw list from frame to
    // frame. Set it before the piece is first drawn; after that its object's place and layer
    // and these fields stay as they are (switching it on or off, or hanging it elsewhere, is
    // seen).
    bool static_geometry = false;
};

}  // namespace engine
