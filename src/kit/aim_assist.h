// Help for the thumb on the look pad: near an enemy the look slows down, so a drag overshoots
// less, and drifts a little toward him while the player looks or fires. Through a sniper's scope
// it holds harder. It only ever changes the look of a finger: the mouse aims by itself.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Camera;
}

namespace kit {

class CollisionWorld;
class WeaponList;

class AimAssist : public engine::Component {
public:
    // The player's setting, the same in every mission (on unless the game says otherwise).
    static void set_enabled(bool on);
    static bool enabled();

    float radius = 6.0f;           // degrees off the crosshair within which an enemy draws the aim
    float slow = 0.45f;            // look speed with an enemy under the crosshair, of the normal
    float pull = 2.5f;             // share of the way to the enemy closed a second, at most
    float scoped_strength = 3.0f;  // the pull through a sniper's scope, times the above
    float max_distance = 150.0f;   // metres

    // --- found on the player and its camera unless set before start
    engine::Camera* camera = nullptr;
    WeaponList* weapons = nullptr;
    CollisionWorld* collision = nullptr;

    // The nearest enemy in sight within the radius, as degrees off the crosshair (x right, y up);
    // false when there is none.
    bool target(glm::vec2& offset_degrees) const;
    // A frame's touch look (degrees, x yaw right, y pitch up), slowed and pulled when an enemy is
    // near the crosshair; unchanged when the setting is off or there is none.
    glm::vec2 assist(glm::vec2 look, bool firing) const;

    void start() override;

private:
    float reach() const;
};

}  // namespace kit
