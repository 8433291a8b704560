// Removes its own object a while after it starts (spent effects, bursts, marks).
#pragma once

#include "engine/component.h"

namespace game {

class ThisDestroy : public engine::Component {
public:
    float time = 1.0f;  // seconds of game time

    void start() override;
};

}  // namespace game
