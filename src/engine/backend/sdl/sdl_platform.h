// The game window: SDL events to engine input, GL drawing, SDL_mixer sound, the frame clock.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/gl_renderer.h"
#include "engine/backend/sdl/gl_window.h"
#include "engine/backend/sdl/sdl_audio.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/backend/sdl/sdl_pads.h"
#include "engine/platform.h"

namespace engine {

// Starts SDL's video. A display server that is busy can miss one connection (seen with Xvfb on a
// loaded machine), and SDL then falls back to its invisible offscreen driver: unless a driver was
// asked for by name, ask the display again a few times first. False when video cannot start.
bool start_display_video();
// After a window failed on X11 through EGL that the game chose (not the player), while video
// still runs: the next start of video uses GLX. False where there is nothing else to try.
bool use_glx_instead();

class SdlPlatform final : public Platform {
public:
    // Null with the reason in `error` when there is no display or no OpenGL.
    static std::unique_ptr<SdlPlatform> create(const SdlOptions& options, std::string& error);
    ~SdlPlatform() override;

    bool headless() const override { return false; }
    void poll(Input& input, PlatformEvents& events) override;
    double frame_seconds() override;
    glm::ivec2 screen_size() const override;
    float dpi() const override;
    Renderer* renderer() override { return renderer_.get(); }
    AudioDevice& audio() override { return *audio_; }
    void present() override;
    void set_relative_mouse(bool on) override;
    // Ignored when the command line fixed the cap.
    void set_fps_cap(int cap) override;
    void rumble(float strength, double seconds) override { pads_->rumble(strength, seconds); }
    bool open_url(const std::string& url) override;

private:
    SdlPlatform() = default;
    static int SDLCALL event_filter(void* self, SDL_Event* event);
    void handle(const SDL_Event& e, Input& input, PlatformEvents& events);
    void enter_background(Input& input, PlatformEvents& events, AppEvent why);
    void enter_foreground(Input& input, PlatformEvents& events, AppEvent why);
    int finger_id(SDL_TouchID device, SDL_FingerID finger, bool assign);
    glm::vec2 finger_position(float x, float y) const;
    glm::vec2 mouse_scale() const;  // window points to drawable pixels (high-DPI screens)
    using PaceClock = std::chrono::steady_clock;
    static constexpr auto kVsyncSlack = std::chrono::microseconds(1500);
    // Holds a frame back to the cap's beat where vsync does not.
    void pace();

    bool video_started_ = false;
    GlWindow window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<SdlPads> pads_;
    SDL_EventFilter previous_filter_ = nullptr;
    void* previous_filter_data_ = nullptr;
    bool filter_installed_ = false;

    // Set by the event filter, which on a phone runs on the system's thread.
    std::atomic<bool> filter_background_{false};
    std::atomic<bool> filter_quit_{false};

    bool in_background_ = false;
    unsigned mouse_buttons_held_ = 0;  // bit per engine button
    struct Finger {
        SDL_TouchID device;
        SDL_FingerID finger;
        int id;
    };
    std::vector<Finger> fingers_;
    Uint64 last_counter_ = 0;
    bool fps_cap_fixed_ = false;
    bool vsync_ = false;  // the driver took a swap interval (it may still not wait: Xvfb)
    PaceClock::time_point next_frame_{};
};

}  // namespace engine
