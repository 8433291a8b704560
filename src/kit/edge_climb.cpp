/*
 * While its trigger volume is on, checks each body inside for a controller, an input and a forward
 * jump command, then teleports the first one that qualifies to the ledge top.
 */
#include "kit/edge_climb.h"

#include "engine/game_object.h"
#include "engine/triggers.h"
#include "kit/fps_controller.h"
#include "kit/movement.h"
#include "kit/player_input.h"

namespace kit {

void EdgeClimb::late_update() {
    const auto* volume = game_object().get<engine::TriggerVolume>();
    if (!volume || !volume->is_active_and_enabled()) return;
    for (engine::TriggerBody* body : volume->inside()) {
        auto* controller = body->game_object().get<FpsController>();
        auto* input = body->game_object().get<PlayerInput>();
        if (!controller || !input || !controller->is_active_and_enabled()) continue;
        const PlayerCommand& cmd = input->command();
        if (!cmd.jump || cmd.move.y < min_forward) continue;
        // Facing the ledge: its top lies ahead, not behind.
        const MoveState& st = controller->state();
        // Only x and z enter the test, so the ledge's height has no say; a player exactly below
        // the top gets 0 and stays put.
        const glm::vec3 to = top - st.feet;
        if (glm::dot(glm::vec2(to.x, to.z),
                     glm::vec2(forward_of(st.yaw).x, forward_of(st.yaw).z)) <= 0.0f)
            continue;
        controller->teleport(top, st.yaw);
        ++climbs_;
        return;
    }
}

}  // namespace kit
