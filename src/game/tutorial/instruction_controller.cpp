/*
 * Teaches the controls step by step: a touch on a taught control starts a timed sequence that
 * swaps its panel for the next one and reveals the next control. start() lays out the opening
 * screen and stores the UI system, without which update() does nothing. There is no step counter;
 * progress lies in which objects are visible.
 */
#include "game/tutorial/instruction_controller.h"

#include <vector>

#include "engine/input.h"
#include "engine/world.h"
#include "game/state/keys.h"
#include "game/state/screen_helpers.h"

namespace game {

using IC = InstructionController;

// Each name must equal the control object's name, case included, or its step cannot fire. A touch
// on "Move" waits 3 seconds, hides moveObj, then shows rotateBtn and rotateObj.
const std::array<IC::Step, 11> IC::kSteps = {{
    {"Move", 3, &IC::moveObj, &IC::rotateBtn, &IC::rotateObj},
    {"Rotate", 4, &IC::rotateObj, &IC::cronchBtn, &IC::cronchObj},
    {"cronch", 2, &IC::cronchObj, &IC::jumpBtn, &IC::jumpObj},
    {"jump", 2, &IC::jumpObj, &IC::shootBtn, &IC::shootObj},
    {"shoot", 3, &IC::shootObj, &IC::reloadBtn, &IC::reloadObj},
    {"reload", 2, &IC::reloadObj, &IC::pickBtn, &IC::pickObj},
    {"pick", 2, &IC::pickObj, &IC::switchBtn, &IC::switchObj},
    {"switch", 2, &IC::switchObj, &IC::zoomBtn, &IC::zoomObj},
    {"zoom", 2, &IC::zoomObj, &IC::runBtn, &IC::runObj},
    {"run", 2, &IC::runObj, &IC::grenadeBtn, &IC::grenadeObj},
    {"grenade", 2, &IC::grenadeObj, nullptr, &IC::thanksObj},
}};

void InstructionController::start() {
    set(world().prefs(), keys::Instr, 0);
    show(moveObj, true);
    show(rotateObj, false);
    show(moveBtn, true);
    for (engine::GameObject* control : {rotateBtn, cronchBtn, jumpBtn, runBtn, shootBtn, reloadBtn,
                                        switchBtn, zoomBtn, pickBtn, grenadeBtn})
        show(control, false);
    m_Raycaster = &world().ui();
}

void InstructionController::update() {
    const std::vector<engine::Touch>& touches = world().input().touches();
    if (touches.empty() || !m_Raycaster) return;
    // The first finger's landing only: a second finger, or a finger held on, teaches nothing.
    const engine::Touch& first = touches.front();
    if (first.phase != engine::TouchPhase::began) return;
    m_PointerEventData = engine::PointerEvent{};
    m_PointerEventData.touch_id = first.id;
    m_PointerEventData.position = world().screen_to_canvas(first.position);
    m_PointerEventData.press_position = m_PointerEventData.position;
    // Hidden controls are not under any touch, so no step can be skipped ahead.
    for (engine::UIElement* hit : m_Raycaster->hit_test(m_PointerEventData.position))
        for (const Step& step : kSteps)
            if (hit->game_object().name == step.control) {
                // The sequence keeps this pointer across its wait, which works because kSteps has
                // static storage.
                start_sequence(RunStep(&step));
                // Ends only the search of the table; other elements under the finger are still
                // looked up.
                break;
            }
}

engine::Sequence InstructionController::RunStep(const Step* step) {
    co_await engine::wait_seconds(step->wait_seconds);  // game time
    show(this->*(step->hides), false);
    if (step->shows_control) show(this->*(step->shows_control), true);
    show(this->*(step->shows_panel), true);
}

// The flag is stored before the scene changes; a nonzero value makes ShootingRange hide its
// practice area.
void InstructionController::Procced() {
    set(world().prefs(), keys::Instr, 1);
    world().load_scene(kMainMenuScene);
}

}  // namespace game
