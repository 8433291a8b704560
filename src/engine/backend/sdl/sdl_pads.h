// Gamepads through SDL's game controller mapping, plugged in and out while the game runs: one pad
// at a time feeds the engine's input (the first one plugged in, while it stays).
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/input.h"

namespace engine {

class SdlPads {
public:
    SdlPads();  // starts SDL's game controller support (also without a window)
    ~SdlPads();
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;

    bool started() const { return started_; }
    // Feeds a controller event into `input`; false for any other event.
    bool handle(const SDL_Event& e, Input& input);
    // Shakes the pad in use, where it has motors: `strength` 0 to 1.
    void rumble(float strength, double seconds);
    bool has_rumble() const;

private:
    SDL_GameController* active() const { return pads_.empty() ? nullptr : pads_.front(); }
    bool in_use(SDL_JoystickID which) const;
    bool started_ = false;
    std::vector<SDL_GameController*> pads_;  // the front one is in use
};

}  // namespace engine
