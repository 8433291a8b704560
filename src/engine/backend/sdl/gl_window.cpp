/*
 * Opens an SDL window together with an OpenGL context and tears the pair down again. Creation sets
 * SDL's process-wide GL attributes, then makes the window, then the context, and undoes the window
 * if the context fails, so a caller gets both handles or neither.
 */
#include "engine/backend/sdl/gl_window.h"

namespace engine {

GlApi native_gl_api() {
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    return GlApi::es_30;
#else
    return GlApi::desktop_core_33;
#endif
}

bool create_gl_window(const std::string& title, glm::ivec2 size, Uint32 extra_flags, GlApi api,
                      GlWindow& out, std::string& error) {
    // Overwrites the handles without releasing them, so a window still held in `out` must go
    // through destroy_gl_window first.
    out = {};
    // Attributes persist between calls; resetting stops an earlier window's settings from carrying
    // over.
    SDL_GL_ResetAttributes();
    if (api == GlApi::es_30) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    // Asked for explicitly: the offscreen driver would otherwise give a 16-bit depth buffer and
    // screenshots would differ from the window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // round camera views
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // SDL reads the attributes here, so they must all be set by now.
    out.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  size.x, size.y, SDL_WINDOW_OPENGL | extra_flags);
    if (!out.window) {
        error = SDL_GetError();
        return false;
    }
    out.context = SDL_GL_CreateContext(out.window);
    if (!out.context) {
        // The message is built before the window is destroyed, since later SDL calls may replace
        // the error text.
        error = std::string("no OpenGL ") + (api == GlApi::es_30 ? "ES 3.0" : "3.3 core") +
                " context: " + SDL_GetError();
        SDL_DestroyWindow(out.window);
        out.window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(out.window, out.context);
    return true;
}

void destroy_gl_window(GlWindow& w) {
    // The context goes before its window; clearing both handles afterwards makes a second call do
    // nothing.
    if (w.context) SDL_GL_DeleteContext(w.context);
    if (w.window) SDL_DestroyWindow(w.window);
    w = {};
}

}  // namespace engine
