#include "engine/backend/sdl/sdl_pads.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

namespace {

// The engine's pad names follow SDL's order; anything past it is a button we do not use.
static_assert(int(PadButton::dpad_right) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(int(PadAxis::right_trigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

float axis_value(Sint16 raw) {
    // -32768 and 32767 are both the end of the stick's travel.
    return std::max(float(raw) / 32767.0f, -1.0f);
}

SDL_JoystickID instance_of(SDL_GameController* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

}  // namespace

SdlPads::SdlPads() {
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) log::warning("Gamepad: unavailable ({})", SDL_GetError());
    // Pads already plugged in arrive as "added" events with the first poll.
}

SdlPads::~SdlPads() {
    for (SDL_GameController* p : pads_)
        SDL_GameControllerClose(p);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlPads::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) {
                log::warning("Gamepad: cannot open pad {} ({})", e.cdevice.which, SDL_GetError());
                return true;
            }
            const SDL_JoystickID id = instance_of(pad);
            if (std::any_of(pads_.begin(), pads_.end(),
                            [&](SDL_GameController* p) { return instance_of(p) == id; })) {
                SDL_GameControllerClose(pad);  // opened twice: SDL counts the opens
                return true;
            }
            const char* name = SDL_GameControllerName(pad);
            log::info("Gamepad: {} plugged in", name ? name : "a pad");
            pads_.push_back(pad);
            if (pads_.size() == 1) input.pad_attach();
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = std::find_if(pads_.begin(), pads_.end(), [&](SDL_GameController* p) {
                return instance_of(p) == e.cdevice.which;
            });
            if (it == pads_.end()) return true;
            const bool was_active = it == pads_.begin();
            SDL_GameControllerClose(*it);
            pads_.erase(it);
            if (was_active) {
                // What the pad held is let go; the next pad still plugged in takes over.
                log::info("Gamepad: unplugged");
                input.pad_detach();
                if (!pads_.empty()) input.pad_attach();
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (in_use(e.cbutton.which) && e.cbutton.button < Uint8(PadButton::count))
                input.pad_button_event(PadButton(e.cbutton.button),
                                       e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (in_use(e.caxis.which) && e.caxis.axis < Uint8(PadAxis::count))
                input.pad_axis_event(PadAxis(e.caxis.axis), axis_value(e.caxis.value));
            return true;
        default:
            return false;
    }
}

bool SdlPads::in_use(SDL_JoystickID which) const {
    // A pad pulled out lets go of everything on SDL's side first: those releases were no
    // player's, and the removal that follows releases it all here.
    return active() && instance_of(active()) == which && SDL_GameControllerGetAttached(active());
}

bool SdlPads::has_rumble() const {
    return active() && SDL_GameControllerHasRumble(active());
}

void SdlPads::rumble(float strength, double seconds) {
    if (!has_rumble() || !(seconds > 0.0)) return;
    const auto level = Uint16(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    const auto ms = Uint32(std::min(seconds, 5.0) * 1000.0);
    SDL_GameControllerRumble(active(), level, level, ms);
}

}  // namespace engine
