// The practice area of a scene: shown, with the player put at its start point, only when the
// scene was entered for training ("Instr" 0); otherwise it and everything under it is hidden.
// It decides as the scene sets up, before any component's start, so it sees the flag as the
// screen that opened the scene left it.
#pragma once

#include "engine/component.h"
#include "engine/game_object.h"

namespace game {

class ShootingRange : public engine::Component {
public:
    engine::GameObject* playerPostion = nullptr;  // the player to be placed
    engine::GameObject* playerPoint = nullptr;    // the range's start: position and heading

    void awake() override;
};

}  // namespace game
