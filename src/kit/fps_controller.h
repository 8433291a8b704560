// Drives the player object from its command each frame: the movement rules of movement.h against
// the scene's collision world, the body turned by yaw, the camera child "Main Camera" pitched and
// held at eye height, and the player's hit box kept on the player layer for enemies' shots.
#pragma once

#include "engine/component.h"
#include "kit/movement.h"

namespace engine {
class GameObject;
}

namespace kit {

class CollisionWorld;
class PlayerInput;
class ViewModel;

class FpsController : public engine::Component {
public:
    MoveSettings settings;
    PlayerInput* input = nullptr;         // found on the player when not set
    engine::GameObject* eye = nullptr;    // "Main Camera" under the player when not set
    CollisionWorld* collision = nullptr;  // the scene's LevelCollision when not set

    const MoveState& state() const { return state_; }
    // Places the player (a spawn point, a respawn): feet, heading, level view.
    void teleport(glm::vec3 feet, float yaw_degrees = 0.0f);
    int hit_box() const { return box_; }
    // A shot's kick: the view tips up by `degrees` and settles back by itself over a few tenths
    // of a second. Shots fired meanwhile go where the view points, so held fire climbs.
    void kick(float degrees);
    float kick_pitch() const { return kick_; }
    float max_kick = 8.0f;       // degrees the kicks add up to at most
    float kick_recovery = 7.0f;  // share of the kick settled a second

    void start() override;
    void update() override;
    void on_disable() override;
    void on_enable() override;

private:
    void apply();
    void place_box();

    MoveState state_;
    int box_ = -1;
    float kick_ = 0.0f;
    bool started_ = false;
    ViewModel* view_ = nullptr;
    CollisionWorld empty_;  // stands in when the scene has no level: the player just falls
};

}  // namespace kit
