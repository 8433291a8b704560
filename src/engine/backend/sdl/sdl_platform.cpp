#include "engine/backend/sdl/sdl_platform.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/log.h"

namespace engine {

namespace {

constexpr double kMaxFrameSeconds = 0.1;  // after a stall the game steps 0.1 s, not a leap

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

class WindowSurface final : public GlSurface {
public:
    explicit WindowSurface(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) {}
    glm::ivec2 drawable_size() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {w, h};
    }
    void make_current() override { SDL_GL_MakeCurrent(window_, context_); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

// The keys the game leaves free for the player's own bindings.
bool map_free_key(SDL_Scancode code, Key& out) {
    static constexpr std::pair<SDL_Scancode, Key> kFree[] = {
        {SDL_SCANCODE_B, Key::b}, {SDL_SCANCODE_H, Key::h}, {SDL_SCANCODE_I, Key::i},
        {SDL_SCANCODE_J, Key::j}, {SDL_SCANCODE_K, Key::k}, {SDL_SCANCODE_L, Key::l},
        {SDL_SCANCODE_M, Key::m}, {SDL_SCANCODE_N, Key::n}, {SDL_SCANCODE_O, Key::o},
        {SDL_SCANCODE_P, Key::p}, {SDL_SCANCODE_T, Key::t}, {SDL_SCANCODE_U, Key::u},
        {SDL_SCANCODE_V, Key::v}, {SDL_SCANCODE_Y, Key::y}, {SDL_SCANCODE_0, Key::n0}};
    for (const auto& [sdl, key] : kFree)
        if (sdl == code) {
            out = key;
            return true;
        }
    return false;
}

bool map_key(SDL_Scancode code, Key& out) {
    // Scancodes, so WASD keeps its place on any keyboard layout.
    switch (code) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            out = Key::back;
            return true;
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_AC_HOME:
            out = Key::home;
            return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            out = Key::enter;
            return true;
        case SDL_SCANCODE_SPACE:
            out = Key::space;
            return true;
        case SDL_SCANCODE_TAB:
            out = Key::tab;
            return true;
        case SDL_SCANCODE_LSHIFT:
            out = Key::left_shift;
            return true;
        case SDL_SCANCODE_LCTRL:
            out = Key::left_ctrl;
            return true;
        case SDL_SCANCODE_W:
            out = Key::w;
            return true;
        case SDL_SCANCODE_A:
            out = Key::a;
            return true;
        case SDL_SCANCODE_S:
            out = Key::s;
            return true;
        case SDL_SCANCODE_D:
            out = Key::d;
            return true;
        case SDL_SCANCODE_C:
            out = Key::c;
            return true;
        case SDL_SCANCODE_E:
            out = Key::e;
            return true;
        case SDL_SCANCODE_F:
            out = Key::f;
            return true;
        case SDL_SCANCODE_G:
            out = Key::g;
            return true;
        case SDL_SCANCODE_Q:
            out = Key::q;
            return true;
        case SDL_SCANCODE_R:
            out = Key::r;
            return true;
        case SDL_SCANCODE_X:
            out = Key::x;
            return true;
        case SDL_SCANCODE_Z:
            out = Key::z;
            return true;
        case SDL_SCANCODE_UP:
            out = Key::up;
            return true;
        case SDL_SCANCODE_DOWN:
            out = Key::down;
            return true;
        case SDL_SCANCODE_LEFT:
            out = Key::left;
            return true;
        case SDL_SCANCODE_RIGHT:
            out = Key::right;
            return true;
        case SDL_SCANCODE_1:
            out = Key::n1;
            return true;
        case SDL_SCANCODE_2:
            out = Key::n2;
            return true;
        case SDL_SCANCODE_3:
            out = Key::n3;
            return true;
        case SDL_SCANCODE_4:
            out = Key::n4;
            return true;
        case SDL_SCANCODE_5:
            out = Key::n5;
            return true;
        case SDL_SCANCODE_6:
            out = Key::n6;
            return true;
        case SDL_SCANCODE_7:
            out = Key::n7;
            return true;
        case SDL_SCANCODE_8:
            out = Key::n8;
            return true;
        case SDL_SCANCODE_9:
            out = Key::n9;
            return true;
        default:
            return map_free_key(code, out);
    }
}

int engine_button(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_MIDDLE:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

bool start_display_video() {
    // On X11 the GL context comes through EGL: SDL's GLX path first makes a throw-away context
    // to read the extensions, which cost software GL about 35 ms of the start. Chosen when
    // video starts; the player's own SDL_VIDEO_X11_FORCE_EGL wins (see use_glx_instead).
    if (!SDL_GetHint(SDL_HINT_VIDEO_X11_FORCE_EGL)) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested && *requested) return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (!current || std::string_view(current) != "offscreen") return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(200);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    }
    return true;
}

bool use_glx_instead() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11" || std::getenv("SDL_VIDEO_X11_FORCE_EGL") ||
        !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return false;
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    return true;
}

std::unique_ptr<SdlPlatform> SdlPlatform::create(const SdlOptions& options, std::string& error) {
    if (options.size.x <= 0 || options.size.y <= 0) {
        error = "bad window size " + std::to_string(options.size.x) + "x" +
                std::to_string(options.size.y);
        return nullptr;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const std::string_view asked_for = requested ? requested : "";
#if defined(__linux__) && !defined(__ANDROID__)
    if (asked_for.empty() && !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
        error = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return nullptr;
    }
#endif
    // Android's back button arrives as a key instead of closing the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    if (!start_display_video()) {
        error = SDL_GetError();
        return nullptr;
    }
    p->video_started_ = true;
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "dummy") {
        error = "the dummy video driver has no OpenGL";
        return nullptr;
    }
    // SDL falls back to its invisible offscreen driver when no display answers; a window nobody
    // can see is only wanted when asked for by name.
    if (driver == "offscreen" && asked_for != "offscreen") {
        error = "no display answered (only SDL's offscreen driver started)";
        return nullptr;
    }

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (!create_gl_window(options.title, options.size, flags, native_gl_api(), p->window_, error))
        return nullptr;
    // The screen never sleeps while the game runs: a player reading a briefing, or holding
    // still behind cover, touches nothing for a while. Also where the system allows it.
    SDL_DisableScreenSaver();

    // The sound library loads while the renderer starts (the display's and GL's loading would
    // only wait on it); the audio device below waits for it.
    const std::jthread mixer_loader(preload_mixer);
    std::string gl_error;
    p->renderer_ =
        GlRenderer::create(std::make_unique<WindowSurface>(p->window_.window, p->window_.context),
                           SDL_GL_GetProcAddress, &gl_error);
    if (!p->renderer_) {
        error = "OpenGL: " + gl_error;
        return nullptr;
    }
    p->set_fps_cap(options.fps_cap);
    p->fps_cap_fixed_ = options.fps_cap_fixed;
    p->audio_ = std::make_unique<SdlAudio>();
    p->pads_ = std::make_unique<SdlPads>();

    SDL_GetEventFilter(&p->previous_filter_, &p->previous_filter_data_);
    SDL_SetEventFilter(&SdlPlatform::event_filter, p.get());
    p->filter_installed_ = true;
    p->last_counter_ = SDL_GetPerformanceCounter();
    return p;
}

SdlPlatform::~SdlPlatform() {
    if (filter_installed_) SDL_SetEventFilter(previous_filter_, previous_filter_data_);
    pads_.reset();
    audio_.reset();
    renderer_.reset();  // while its context still exists
    destroy_gl_window(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SDLCALL SdlPlatform::event_filter(void* self_ptr, SDL_Event* event) {
    auto* self = static_cast<SdlPlatform*>(self_ptr);
    switch (event->type) {
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            self->filter_background_ = true;
            break;
        case SDL_APP_TERMINATING:
            self->filter_quit_ = true;
            break;
        default:
            break;
    }
    if (self->previous_filter_) return self->previous_filter_(self->previous_filter_data_, event);
    return 1;  // the event stays in the queue as well
}

void SdlPlatform::poll(Input& input, PlatformEvents& events) {
    // A phone may freeze the app inside the event pump right after announcing the move to the
    // background; report it before pumping so the game saves first.
    if (filter_background_.exchange(false) && !in_background_) {
        enter_background(input, events, AppEvent::background);
        if (filter_quit_.exchange(false)) events.quit = true;
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e, input, events);
    if (filter_background_.exchange(false)) enter_background(input, events, AppEvent::background);
    if (filter_quit_.exchange(false)) events.quit = true;
}

void SdlPlatform::enter_background(Input& input, PlatformEvents& events, AppEvent why) {
    if (in_background_) return;
    in_background_ = true;
    events.entered_background = true;
    // No finger or button stays down across the break: their "up" went to someone else.
    input.app_event(why);
    fingers_.clear();
    mouse_buttons_held_ = 0;
}

void SdlPlatform::enter_foreground(Input& input, PlatformEvents& events, AppEvent why) {
    if (!in_background_) return;
    in_background_ = false;
    events.entered_foreground = true;
    input.app_event(why);
}

int SdlPlatform::finger_id(SDL_TouchID device, SDL_FingerID finger, bool assign) {
    for (const Finger& f : fingers_)
        if (f.device == device && f.finger == finger) return f.id;
    if (!assign) return -1;
    // The smallest number not held by another finger: the first finger down is always 0.
    int id = 0;
    while (
        std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; }))
        ++id;
    fingers_.push_back({device, finger, id});
    return id;
}

glm::vec2 SdlPlatform::finger_position(float x, float y) const {
    const glm::vec2 size = screen_size();
    return {x * size.x, y * size.y};
}

glm::vec2 SdlPlatform::mouse_scale() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_.window, &ww, &wh);
    const glm::vec2 drawable = screen_size();
    if (ww <= 0 || wh <= 0) return {1, 1};
    return {drawable.x / float(ww), drawable.y / float(wh)};
}

void SdlPlatform::handle(const SDL_Event& e, Input& input, PlatformEvents& events) {
    if (pads_->handle(e, input)) return;
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            events.quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            filter_background_ = false;
            enter_background(input, events, AppEvent::background);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            enter_foreground(input, events, AppEvent::foreground);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != SDL_GetWindowID(window_.window)) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    events.quit = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    enter_background(input, events, AppEvent::focus_lost);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    enter_foreground(input, events, AppEvent::focus_gained);
                    renderer_->redraw_next();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:  // uncovered: what was on screen may be gone
                    renderer_->redraw_next();
                    break;
                default:
                    break;
            }
            break;

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Fingers that SDL made up from the mouse: the mouse itself is handled below.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const glm::vec2 pos = finger_position(e.tfinger.x, e.tfinger.y);
            const bool down = e.type == SDL_FINGERDOWN;
            const int id = finger_id(e.tfinger.touchId, e.tfinger.fingerId, down);
            if (id < 0) break;  // moved or lifted without landing (it landed before a break)
            if (down) {
                input.touch_down(id, pos);
            } else if (e.type == SDL_FINGERMOTION) {
                input.touch_move(id, pos);
            } else {
                input.touch_up(id, pos);
                std::erase_if(fingers_, [&](const Finger& f) {
                    return f.device == e.tfinger.touchId && f.finger == e.tfinger.fingerId;
                });
            }
            break;
        }

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // a finger, already seen as a touch
            const int button = engine_button(e.button.button);
            if (button < 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const glm::vec2 pos = glm::vec2(float(e.button.x), float(e.button.y)) * mouse_scale();
            const unsigned bit = 1u << button;
            if (down == bool(mouse_buttons_held_ & bit)) break;  // a repeat or a stray release
            mouse_buttons_held_ = down ? (mouse_buttons_held_ | bit) : (mouse_buttons_held_ & ~bit);
            input.mouse_press(button, down, pos);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const glm::vec2 scale = mouse_scale();
            const glm::vec2 pos = glm::vec2(float(e.motion.x), float(e.motion.y)) * scale;
            input.mouse_move(pos, glm::vec2(float(e.motion.xrel), float(e.motion.yrel)) * scale);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float amount = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
            input.mouse_scroll(amount);
            break;
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;  // held keys are read with input.key()
            Key k;
            if (map_key(e.key.keysym.scancode, k)) input.key_event(k, e.type == SDL_KEYDOWN);
            break;
        }
        default:
            break;
    }
}

double SdlPlatform::frame_seconds() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = double(now - last_counter_) / double(SDL_GetPerformanceFrequency());
    last_counter_ = now;
    return std::clamp(dt, 0.0, kMaxFrameSeconds);
}

glm::ivec2 SdlPlatform::screen_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_.window, &w, &h);
    return {w, h};
}

float SdlPlatform::dpi() const {
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    // Touch thresholds are in millimetres on a phone, so its real density matters.
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_.window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        return ddpi;
#endif
    // Desktop monitors report unreliable densities, and a mouse needs no finger-sized margins.
    return 96.0f;
}

void SdlPlatform::present() {
    // A frame the renderer left out as unchanged is still on screen: nothing to swap.
    if (!renderer_->unchanged()) SDL_GL_SwapWindow(window_.window);
    if (fps_cap_ > 0) pace();
}

void SdlPlatform::set_fps_cap(int cap) {
    if (fps_cap_fixed_) return;
    fps_cap_ = std::max(cap, 0);
    if (fps_cap_ > 0) {
        // Adaptive sync where the driver has it, else plain vsync, else none: never an error.
        vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
        vsync_ = false;
    }
    // An idle menu then costs a comparison a frame, not a picture; with no cap the game is
    // being measured, so every frame is drawn.
    if (renderer_) renderer_->set_skip_unchanged(fps_cap_ > 0);
    next_frame_ = {};
}

void SdlPlatform::pace() {
    const auto period = std::chrono::duration_cast<PaceClock::duration>(
        std::chrono::duration<double>(1.0 / fps_cap_));
    const auto now = PaceClock::now();
    // Late, or with vsync nearly on time: the display keeps the beat. The slack stops a
    // display a little faster than the cap from drifting against it into a missed refresh.
    const auto slack = vsync_ ? kVsyncSlack : PaceClock::duration::zero();
    if (next_frame_ <= now + slack) {
        next_frame_ = now + period;
        return;
    }
    // Early, as on a display without vsync (a virtual one, some drivers): sleep rather than
    // spin until the frame's time, keeping a steady beat.
    std::this_thread::sleep_until(next_frame_);
    next_frame_ += period;
}

void SdlPlatform::set_relative_mouse(bool on) {
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    // Motion queued before the switch (and the jump some systems report for it) is no look.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    SDL_GetRelativeMouseState(nullptr, nullptr);
}

bool SdlPlatform::open_url(const std::string& url) {
    log::info("Opening {}", url);
    if (url.empty() || SDL_OpenURL(url.c_str()) != 0) {
        log::warning("Cannot open {}: {}", url, url.empty() ? "empty address" : SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
