// The offscreen renderer with its concrete type, so tests can read its statistics and try the
// OpenGL ES context a phone would get.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/backend/sdl/gl_renderer.h"

namespace engine {

enum class OffscreenApi { desktop, gles };

// Null, with one warning, when no offscreen context can be had.
std::unique_ptr<GlRenderer> make_offscreen_gl_renderer(glm::ivec2 size,
                                                       OffscreenApi api = OffscreenApi::desktop);

}  // namespace engine
