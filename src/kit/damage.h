// What a hit carries, and what can take one: the player's shots and grenades find Damageable
// components on what they hit (through the collision box's owner object).
#pragma once

#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace kit {

enum class BodyPart { body, head, legs };

struct DamageInfo {
    float amount = 0.0f;
    glm::vec3 direction{0.0f};  // of the attack, normalised
    glm::vec3 attacker_position{0.0f};
    engine::GameObject* attacker = nullptr;
    bool from_player = false;
    bool explosion = false;
    BodyPart part = BodyPart::body;
    float force = 0.0f;  // pushes the body on death
};

class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void ApplyDamage(const DamageInfo& hit) = 0;
    virtual bool IsAlive() const = 0;
};

}  // namespace kit
