#include "engine/backend/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/backend/sdl/gl_preload.h"
#include "engine/backend/sdl/gl_window.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/sdl_platform.h"
#include "engine/log.h"

namespace engine {

namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Owns the hidden window whose pbuffer the offscreen renderer draws into.
class OffscreenSurface final : public GlSurface {
public:
    ~OffscreenSurface() override {
        destroy_gl_window(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Let a later window in this process pick its own driver again.
        if (own_hint && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    glm::ivec2 drawable_size() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window.window, &w, &h);
        return {w, h};
    }
    void make_current() override { SDL_GL_MakeCurrent(window.window, window.context); }
    bool waits_for_each_frame() const override { return true; }

    GlWindow window;
    bool own_hint = false;
};

}  // namespace

namespace {

// `holding`: the caller started video for this window and lets go of it here, once the window
// holds its own reference.
std::unique_ptr<Platform> open_window(const SdlOptions& options, bool holding) {
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    // EGL gave no window: GLX, on a fresh start of video once nothing holds it (asked while
    // video still runs, so the driver it ran is known).
    const bool again = !platform && use_glx_instead();
    if (holding) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (again) platform = SdlPlatform::create(options, error);
    if (!platform) log::error("Window: cannot open a window ({})", error);
    return platform;
}

}  // namespace

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options) {
    return open_window(options, false);
}

std::unique_ptr<GlRenderer> make_offscreen_gl_renderer(glm::ivec2 size, OffscreenApi api) {
    if (size.x <= 0 || size.y <= 0 || size.x > 16384 || size.y > 16384) {
        log::warning("Offscreen rendering: bad size {}x{}", size.x, size.y);
        return nullptr;
    }
    bool own_hint = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") != 0) {
            log::warning("Offscreen rendering: unavailable while the {} video driver is in use",
                         driver ? driver : "?");
            return nullptr;
        }
    } else {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        own_hint = true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::warning("Offscreen rendering: unavailable ({})", SDL_GetError());
        if (own_hint) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return nullptr;
    }
    auto surface = std::make_unique<OffscreenSurface>();
    surface->own_hint = own_hint;
    std::string error;
    const GlApi gl_api = api == OffscreenApi::gles ? GlApi::es_30 : GlApi::desktop_core_33;
    if (!create_gl_window("Zone Breach offscreen", size, SDL_WINDOW_HIDDEN, gl_api, surface->window,
                          error)) {
        log::warning("Offscreen rendering: unavailable ({})", error);
        return nullptr;
    }
    auto renderer = GlRenderer::create(std::move(surface), SDL_GL_GetProcAddress, &error);
    if (!renderer) log::warning("Offscreen rendering: unavailable ({})", error);
    return renderer;
}

std::unique_ptr<Renderer> make_offscreen_renderer(glm::ivec2 size) {
    return make_offscreen_gl_renderer(size, OffscreenApi::desktop);
}

namespace {

// Starts SDL video on a display a player can see, or joins it where it already runs, holding
// one reference to it; false, with video left as it was, when there is none.
bool hold_display_video() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) return false;
#endif
    // Already up: a window exists, or this process renders offscreen and has no display.
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_InitSubSystem(SDL_INIT_VIDEO) == 0
                                                     : start_display_video();
    if (!started) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Neither of these shows anything to a player.
    const bool ok =
        driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    if (!ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

}  // namespace

bool display_available() {
    if (!hold_display_video()) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::unique_ptr<Platform> make_sdl_platform_on_display(const SdlOptions& options,
                                                       bool& no_display) {
    // The GL driver loads while video connects to the display; the window then finds it loaded.
    std::optional<GlDriverPreload> preload;
    bool events_held = false;
#if defined(__linux__) && !defined(__ANDROID__)
    if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) {
        // SDL's first start of any part looks for the desktop bus, loading (and without a bus
        // unloading) its library: done before the driver's loading holds the library loader.
        events_held = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
        preload.emplace();
    }
#endif
    no_display = !hold_display_video();
    if (events_held) SDL_QuitSubSystem(SDL_INIT_EVENTS);  // video holds it now, if it started
    // The window's GL starts once the preload's has: the driver starts one display at a time.
    if (preload) preload->wait_for_driver();
    if (no_display) return nullptr;
    // The window joins the video started here: the display is connected once, not once to look
    // for it and again to open the window.
    return open_window(options, true);
}

}  // namespace engine
