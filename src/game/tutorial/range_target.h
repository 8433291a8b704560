// A target of the shooting range: a board on a post that a shot knocks flat, and that stands
// up again by itself a few seconds later. Its object is the foot of the post, about which it
// tips; shots find it through the board's box on the character layer.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "kit/damage.h"

namespace engine {
class GameObject;
}
namespace kit {
class CollisionWorld;
}

namespace game {

class RangeTarget : public engine::Component, public kit::Damageable {
public:
    engine::GameObject* board = nullptr;  // a unit cube scaled to the board, under this object
    double stand_up_seconds = 3.0;        // lying flat, game time
    float tip_seconds = 0.25f;            // to fall over, and to stand up again

    void ApplyDamage(const kit::DamageInfo& hit) override;
    bool IsAlive() const override { return standing_; }
    bool standing() const { return standing_; }
    float tilt() const { return tilt_; }  // 0 upright, 1 flat on its back

    void start() override;
    void update() override;
    void on_enable() override;
    void on_disable() override;

private:
    void place_box();

    kit::CollisionWorld* collision_ = nullptr;
    int box_ = -1;
    bool standing_ = true;
    float tilt_ = 0.0f;
    glm::quat upright_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
