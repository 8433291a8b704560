// The guided tutorial of the training scene: one instruction and one on-screen control at a
// time, each taught by a touch on that control, then a thank-you panel and the way back.
// Only the landing of the first finger on the screen counts; a control once shown stays shown.
#pragma once

#include <array>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace game {

class InstructionController : public engine::Component {
public:
    // Instruction panels, one a step.
    engine::GameObject *moveObj = nullptr, *rotateObj = nullptr, *cronchObj = nullptr,
                       *jumpObj = nullptr, *grenadeObj = nullptr, *shootObj = nullptr,
                       *pickObj = nullptr, *reloadObj = nullptr, *zoomObj = nullptr,
                       *switchObj = nullptr, *runObj = nullptr;
    // The on-screen control each step teaches (the objects named as in kSteps).
    engine::GameObject *moveBtn = nullptr, *rotateBtn = nullptr, *cronchBtn = nullptr,
                       *jumpBtn = nullptr, *grenadeBtn = nullptr, *shootBtn = nullptr,
                       *pickBtn = nullptr, *reloadBtn = nullptr, *zoomBtn = nullptr,
                       *switchBtn = nullptr, *runBtn = nullptr;
    engine::GameObject* thanksObj = nullptr;  // shown after the last step

    // One step: the control that completes it, how long the game waits before the next one
    // (game time), and what is hidden and shown then.
    struct Step {
        const char* control;
        double wait_seconds;
        engine::GameObject* InstructionController::*hides;
        engine::GameObject* InstructionController::*shows_control;  // null after the last step
        engine::GameObject* InstructionController::*shows_panel;
    };
    static const std::array<Step, 11> kSteps;  // in teaching order

    void Procced();  // the proceed button: training done, back to the menu

    void start() override;
    void update() override;

private:
    engine::Sequence RunStep(const Step* step);

    engine::UiSystem* m_Raycaster = nullptr;  // lists the UI elements under a point
    engine::PointerEvent m_PointerEventData;  // the landing finger, rebuilt for each one
};

}  // namespace game
