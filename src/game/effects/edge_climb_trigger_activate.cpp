/*
 * The entering body is not inspected; with no linked trigger, entry does nothing.
 */
#include "game/effects/edge_climb_trigger_activate.h"

#include "engine/triggers.h"

namespace game {

void EdgeClimbTriggerActivate::on_trigger_enter(engine::TriggerBody&) {
    if (triggerToActivate) triggerToActivate->set_enabled(true);
}

}  // namespace game
