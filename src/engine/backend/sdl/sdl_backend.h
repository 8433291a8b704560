// The real machine: a window with OpenGL, SDL_mixer sound and touch, mouse and keyboard input,
// plus an offscreen GL renderer for screenshots of headless runs. No SDL or GL header is needed
// to use it.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/draw_list.h"
#include "engine/platform.h"

namespace engine {

struct SdlOptions {
    glm::ivec2 size{1280, 720};
    std::string title = "Zone Breach";
    // Frames a second at most, with vsync where the display has it; 0: as fast as it goes,
    // without vsync (for measuring).
    int fps_cap = 60;
    bool fps_cap_fixed = false;  // the command line gave it: set_fps_cap() leaves it be
    bool hidden = false;
};

// A real window with an OpenGL 3.3 core context, SDL_mixer audio and touch/mouse/keyboard input.
// Null, with one error line, when no window can be made (no display).
std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options);

// An offscreen GL renderer (SDL's offscreen video driver over EGL, no X server) for headless
// screenshots. Null, with one warning, when none can be had. A process uses either this or a
// window, not both at once.
std::unique_ptr<Renderer> make_offscreen_renderer(glm::ivec2 size);

// Can a window be opened here: a display is set (DISPLAY or WAYLAND_DISPLAY) and SDL video starts.
bool display_available();

// The window where display_available() would say yes, starting the video library once for
// both. Null with `no_display` set, quietly, where there is no display; null with one error
// line where there is one but no window can be made.
std::unique_ptr<Platform> make_sdl_platform_on_display(const SdlOptions& options, bool& no_display);

}  // namespace engine
