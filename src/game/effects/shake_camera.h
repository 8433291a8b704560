// Shakes an object (the player's camera rig) about its local rest position for a while, then
// holds it there. The rest position is taken each time the component is switched on.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/random.h"

namespace engine {
class GameObject;
}

namespace game {

class ShakeCamera : public engine::Component {
public:
    engine::GameObject* camTransform = nullptr;  // what shakes; its own object when not set
    float shakeDuration = 0.0f;                  // seconds of shaking left
    float shakeAmount = 0.7f;                    // radius of the jitter, local units
    float decreaseFactor = 1.0f;                 // how fast shakeDuration runs down
    glm::vec3 originalPos{0.0f};                 // the local rest position

    // Shakes for at least `seconds` from now (a grenade's blast). Switched off, it switches on
    // for that shake only, and goes back off with its configured shakeDuration kept for the
    // next switch-on (the boss's arrival); switched on, a shake under way goes on from where it
    // is, about the same rest position.
    void Shake(float seconds);

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

private:
    engine::Random random_;
    bool borrowed_ = false;       // on for a Shake() only: off again after it
    float kept_duration_ = 0.0f;  // the configured shakeDuration while borrowed  // its own draws:
                                  // a shake never changes what the game deals
};

}  // namespace game
