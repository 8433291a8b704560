// What the engine needs from the machine: events, a renderer, an audio device, a clock.
// Two implementations: the SDL window and the headless twin; the game above runs the same on both.
#pragma once

#include <filesystem>
#include <string>

#include <glm/glm.hpp>

#include "engine/audio_device.h"
#include "engine/draw_list.h"
#include "engine/input.h"

namespace engine {

struct PlatformEvents {
    bool quit = false;                // window closed, or the system asked us to end
    bool entered_background = false;  // phone: app left; desktop: focus lost or minimised
    bool entered_foreground = false;
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual bool headless() const = 0;
    // Moves this frame's events into `input` (after input.begin_frame()) and `events`.
    virtual void poll(Input& input, PlatformEvents& events) = 0;
    // Seconds since the previous call: the measured frame time in a window, the fixed step
    // headless.
    virtual double frame_seconds() = 0;
    virtual glm::ivec2 screen_size() const = 0;
    // Physical pixels per inch; phones report their real density, desktops 96.
    virtual float dpi() const { return 96.0f; }
    virtual Renderer* renderer() = 0;  // may be null (headless without offscreen GL)
    virtual AudioDevice& audio() = 0;
    virtual void present() {}  // after drawing: swap buffers
    virtual void set_relative_mouse(bool) {}
    // Frames a second at most in a window (0: no cap); headless runs keep their fixed step.
    virtual void set_fps_cap(int cap) { fps_cap_ = cap; }
    virtual int fps_cap() const { return fps_cap_; }
    // Shakes the gamepad in use, where it has motors; `strength` 0 to 1.
    virtual void rumble(float /*strength*/, double /*seconds*/) {}
    virtual bool open_url(const std::string& url) = 0;

protected:
    int fps_cap_ = 0;
};

}  // namespace engine
