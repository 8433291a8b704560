// The --autoplay bot: plays a mission with the player's own controls. Each frame it adds to the
// player's command what a player would do (turn towards the nearest enemy it can see, fire when
// on target, reload, throw a grenade at a close one, walk the navigation mesh towards enemies it
// cannot see, fetch ammunition or health when low), taps "Start" on the objective, declines the
// mission's video offers and, once an outcome panel stands, ends the run.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/scheduler.h"
#include "kit/player_command.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace kit {
class FpsController;
class WeaponList;
class PlayerInput;
class CollisionWorld;
class Pickup;
}  // namespace kit

namespace content {

// Turned on for --autoplay through the world's LaunchOptions (content/launch_options.h).
class Autoplay : public engine::Component {
public:
    engine::GameObject* player = nullptr;
    float turn_speed = 300.0f;        // degrees a second at most, like a quick thumb
    float fire_cone = 2.5f;           // degrees off target it still fires at
    float grenade_min = 7.0f;         // throws at a seen enemy this far away ...
    float grenade_max = 16.0f;        // ... up to this far
    float head_range = 14.0f;         // aims at the head of an enemy closer than this
    float quit_after_outcome = 1.0f;  // real seconds after an outcome panel; < 0: keep running

    void start() override;
    void update() override;

    int targets_seen() const { return targets_seen_; }  // frames with an enemy in sight

private:
    void drive(kit::PlayerCommand& c);
    engine::GameObject* nearest_enemy(glm::vec3 eye, bool& visible) const;
    void walk_towards(kit::PlayerCommand& c, glm::vec3 feet, float yaw, glm::vec3 goal);
    const kit::Pickup* wanted_pickup(glm::vec3 feet) const;
    void tap(const char* button_name);
    void report_changes();

    kit::FpsController* body_ = nullptr;
    kit::WeaponList* weapons_ = nullptr;
    kit::PlayerInput* input_ = nullptr;
    kit::CollisionWorld* collision_ = nullptr;
    std::vector<glm::vec3> path_;
    float replan_ = 0.0f;
    float stuck_ = 0.0f;
    glm::vec3 last_feet_{0.0f};
    double outcome_since_ = -1.0;  // unscaled time an outcome panel was first seen
    bool tapped_start_ = false;
    double next_tap_ = 0.0;  // unscaled time the next tap may come
    bool lift_ = false;      // the finger that tapped lifts next frame
    glm::vec2 lift_at_{0.0f};
    int targets_seen_ = 0;
    std::vector<engine::ObjectId> known_;  // enemies seen so far
    bool watching_ = false;
    int kills_ = 0;
    float grenade_wait_ = 0.0f;
    bool press_ = false;         // fire held this frame (semi-automatic guns: every other frame)
    float damage_taken_ = 0.0f;  // hit points lost this mission, for the balance report
    float last_hp_ = -1.0f;
};

// Puts the bot on its own object, driving `player` (a kit player).
Autoplay& add_autoplay(engine::Scene& scene, engine::GameObject& player);

}  // namespace content
