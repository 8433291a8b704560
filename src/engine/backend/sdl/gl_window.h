// An SDL window with a current OpenGL context, made the same way for the game window and the
// offscreen screenshot surface so both render identically.
#pragma once

#include <SDL.h>

#include <string>

#include <glm/glm.hpp>

namespace engine {

enum class GlApi { desktop_core_33, es_30 };

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Needs the SDL video subsystem. On failure `out` is left empty and `error` says why.
bool create_gl_window(const std::string& title, glm::ivec2 size, Uint32 extra_flags, GlApi api,
                      GlWindow& out, std::string& error);
void destroy_gl_window(GlWindow& w);

// The GL API this build asks for: ES 3.0 on phones, 3.3 core elsewhere.
GlApi native_gl_api();

}  // namespace engine
