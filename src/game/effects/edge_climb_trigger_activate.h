// Switches on a ledge's climb trigger when anything enters this object's trigger volume (the
// ledge's approach). It never switches it off.
#pragma once

#include "engine/component.h"

namespace engine {
class TriggerVolume;
}

namespace game {

class EdgeClimbTriggerActivate : public engine::Component {
public:
    engine::TriggerVolume* triggerToActivate = nullptr;

    void on_trigger_enter(engine::TriggerBody& body) override;
};

}  // namespace game
