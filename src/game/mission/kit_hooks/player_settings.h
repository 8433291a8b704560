// The player's settings on the kit's player: look speeds, invert, aim assist, the desktop keys
// and the draw distance of the player's camera. Applied when the player starts and again
// whenever the settings are written, so a change made on the pause panel holds at once.
#pragma once

#include <cstdint>

#include "engine/component.h"

namespace game {

class PlayerSettings : public engine::Component {
public:
    void start() override { apply(); }
    void update() override { refresh(); }
    void apply();
    void refresh();  // applies what was written since the last time

private:
    std::uint64_t applied_ = 0;
};

}  // namespace game
