/*
 * Turns a camera's transform and lens settings into view and projection matrices, and maps world
 * points to window pixels through them. A second component writes the camera's viewport late in
 * the frame from a UI element's rectangle, so later projections follow the layout.
 */
#include "engine/render.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace engine {

glm::mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    glm::vec3 eye = t.position();
    return glm::lookAt(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::projection_matrix(glm::ivec2 screen) const {
    float w = float(screen.x) * viewport.w, h = float(screen.y) * viewport.h;
    // A zero-height viewport gets 16:9 instead of a division by zero.
    float aspect = h > 0 ? w / h : 16.0f / 9.0f;
    return glm::perspective(glm::radians(field_of_view), aspect, near_clip, far_clip);
}

glm::vec3 Camera::world_to_screen(glm::vec3 world, glm::ivec2 screen) const {
    glm::vec4 clip = projection_matrix(screen) * view_matrix() * glm::vec4(world, 1.0f);
    // The negative z keeps the result out of the z > 0 range that marks points in front.
    if (clip.w == 0.0f) return {0, 0, -1};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    float vx = viewport.x * float(screen.x), vy = viewport.y * float(screen.y);
    float vw = viewport.w * float(screen.x), vh = viewport.h * float(screen.y);
    // NDC y grows upwards but window y downwards, hence the minus: ndc.y = 1 lands on the
    // viewport's top edge.
    return {vx + (ndc.x * 0.5f + 0.5f) * vw, vy + (0.5f - ndc.y * 0.5f) * vh, clip.w};
}

void UiViewport::late_update() {
    auto* cam = game_object().get<Camera>();
    if (!cam) return;
    const bool shown = element && element->is_active_and_enabled();
    cam->set_enabled(shown);
    if (!shown) return;
    const glm::vec2 screen(world().screen_size());
    if (screen.x <= 0 || screen.y <= 0) return;
    const Rect r = element->rect();
    const glm::vec2 at = world().canvas_to_screen({r.x, r.y}) / screen;
    const glm::vec2 size = world().canvas_to_screen({r.w, r.h}) / screen;
    cam->viewport = {at.x, at.y, size.x, size.y};
}

}  // namespace engine
