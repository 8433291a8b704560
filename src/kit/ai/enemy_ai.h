// An enemy's mind: walks its patrol route, notices the player by sight (range, field of view, a
// clear line through the level) and by gunfire, hunts and shoots with an aim that worsens with
// distance, searches where the player was last seen and then goes back to its route. In a fight
// it acts like a soldier: it strafes while it shoots in the open, runs for cover when it comes
// under fire and peeks out of it to shoot, flinches when hit and falls back when badly hurt.
// Drives the character's Animator ("AnimState" 0 stand, 1 walk, 2 run, 3 shoot; "Attack") and
// NavAgent.
#pragma once

#include <functional>
#include <limits>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class GameObject;
class AudioSource;
}  // namespace engine

namespace kit {

class Animator;
class NavAgent;
class CollisionWorld;
class CoverPoints;
class EnemyDamage;
class PlayerHealth;

enum class AIState { patrol, hunt, search, dead };
// How it fights while hunting: in the open, on its way to cover, hidden, or out of it to shoot.
enum class Tactic { open, to_cover, in_cover, peek };

class EnemyAI : public engine::Component {
public:
    // --- senses
    float sight_range = 35.0f;     // metres
    float field_of_view = 120.0f;  // degrees, the whole cone
    float eye_height = 1.6f;       // above the feet
    float hearing_range = 45.0f;   // gunfire closer than this is heard
    float memory_seconds = 1.5f;   // keeps hunting this long after losing sight
    // --- fighting
    float attack_range = 22.0f;          // shoots from here in
    float close_range = 4.0f;            // full accuracy this close
    float accuracy = 0.6f;               // chance to hit at close range, 0..1
    float far_accuracy_factor = 0.35f;   // of `accuracy` at attack_range
    float damage = 6.0f;                 // hit points a hit costs the player
    float fire_interval = 0.7f;          // seconds between shots
    float reaction_seconds = 0.4f;       // from first seeing the player to the first shot
    float moving_target_factor = 0.75f;  // of the aim at a player on the move
    // --- fighting like a soldier
    bool uses_cover = true;            // false: stands its ground (a boss)
    float cover_radius = 12.0f;        // runs this far at most for cover
    float under_fire_seconds = 2.5f;   // a hit or a close shot keeps it wary this long
    float flinch_seconds = 0.25f;      // a hit spoils its aim this long
    float fall_back_fraction = 0.35f;  // of its hit points: below this it falls back, once
    float preferred_range = 12.0f;     // unopposed in the open, it closes in to this
    // --- moving
    float walk_speed = 1.8f;
    float run_speed = 4.5f;
    float patrol_pause = 1.5f;    // stands at each waypoint this long
    float search_seconds = 5.0f;  // looks around the last known place this long
    float start_delay = 0.5f;     // stands still this long before reading its route
    bool hunt_on_start = false;   // knows where the player is from the start (a boss)

    // What it hunts; null: the active object tagged "Player" (its PlayerHealth takes the hits).
    engine::GameObject* target = nullptr;
    float target_eye_height = 1.5f;
    // The player's weapon fired: a shot is heard within hearing_range. Null: the kit's own
    // weapon-fired flag of the scene (PlayerWeapon::weapon_fired).
    std::function<bool()> gunfire_heard;
    bool deaf = false;
    // Each shot, hit or miss (muzzle flash, sound of the shot).
    std::function<void(EnemyAI&, bool hit)> on_shot;
    // Plays its shots, footsteps and calls as world sounds; null: the object's own source.
    engine::AudioSource* voice = nullptr;
    float bark_interval = 8.0f;  // seconds: calls out again on a new sighting only after this
    CollisionWorld* collision = nullptr;  // null: the scene's LevelCollision

    // A route is a scene object whose children are its waypoints, in order. Null: it guards the
    // place it stands.
    void set_patrol_route(engine::GameObject* route) { route_ = route; }
    engine::GameObject* patrol_route() const { return route_; }

    AIState state() const { return state_; }
    Tactic tactic() const { return tactic_; }
    bool crouched() const { return crouched_; }
    bool flinching() const { return flinch_ > 0.0f; }
    bool under_fire() const { return under_fire_ > 0.0f; }
    bool fell_back() const { return fell_back_; }
    int cover_point() const { return cover_index_; }  // -1: none held
    bool sees_target() const { return sees_; }
    glm::vec3 last_known_position() const { return last_known_; }
    int waypoint() const { return waypoint_; }
    Animator* animator() const { return animator_; }
    NavAgent* agent() const { return agent_; }
    // Chance that a shot from `distance` metres hits.
    float hit_chance(float distance) const;
    // Would it see the target now (range, view cone, line of sight)?
    bool can_see_target() const;
    // Something told it where the player is (it was shot, it heard something).
    void alert(glm::vec3 where);
    // Stops for good: the character died.
    void die();

    void awake() override;
    void start() override;
    void update() override;
    // Holds to its own decision while it fights, whatever else moved its agent or animator in
    // this frame's updates.
    void late_update() override;

private:
    void patrol(float dt);
    void hunt(float dt);
    void search(float dt);
    void go(glm::vec3 where, float speed);
    void go_facing(glm::vec3 where, float speed);  // moves while it keeps its aim
    void stand();
    void shoot();
    void spotted();
    void footsteps();
    void fight_in_open(float dt);
    void fight_from_cover(float dt);
    bool seek_cover(bool retreat);
    void leave_cover();
    void took_hit();
    void sense_fire();
    void set_anim(int state, bool attack);
    void face(glm::vec3 point, float dt);
    glm::vec3 eye() const;
    glm::vec3 target_point() const;
    int nearest_waypoint() const;

    engine::GameObject* route_ = nullptr;
    Animator* animator_ = nullptr;
    int anim_state_id_ = -1, anim_attack_id_ = -1;  // its "AnimState" and "Attack"
    NavAgent* agent_ = nullptr;
    PlayerHealth* target_health_ = nullptr;
    AIState state_ = AIState::patrol;
    bool sees_ = false;
    glm::vec3 last_known_{0.0f};
    glm::vec3 going_to_{0.0f};
    bool going_ = false;
    float going_speed_ = 0.0f;
    bool facing_ = false;  // moving without turning from its aim
    int waypoint_ = 0;
    float wait_ = 0.0f;  // at a waypoint, or searching
    float lost_ = 0.0f;  // since the target was last seen
    float fire_cooldown_ = 0.0f;
    float started_ = 0.0f;  // seconds since start
    int anim_state_ = 0;    // what this frame's decision shows
    bool anim_attack_ = false;
    glm::vec3 last_feet_{0.0f};  // where it stood last frame
    float stride_ = 0.0f;        // walked since the last footfall
    int steps_ = 0;
    int bark_voice_ = 0;
    double next_bark_ = 0.0;  // game time
    // --- the fight
    EnemyDamage* damage_ = nullptr;
    CoverPoints* cover_ = nullptr;
    Tactic tactic_ = Tactic::open;
    int cover_index_ = -1;
    int peek_spot_ = -1;  // 0, 1: a corner of its cover; 2: rising over it
    float tactic_timer_ = 0.0f;
    float cover_wait_ = 0.0f;  // no new cover before this runs out
    float strafe_timer_ = 0.0f;
    float strafe_side_ = 1.0f;
    float retreat_ = 0.0f;  // backing off in the open, with no cover to fall back to
    float under_fire_ = 0.0f;
    float flinch_ = 0.0f;
    float max_hp_ = 0.0f, last_hp_ = 0.0f;
    bool fell_back_ = false;
    bool crouched_ = false;
    float base_scale_y_ = 1.0f;
    glm::vec3 target_before_{0.0f};
    float target_speed_ = 0.0f;
    // The cosine of half its field of view, worked out again only when the field changes.
    mutable float cone_for_ = std::numeric_limits<float>::quiet_NaN(), cone_cos_ = 1.0f;
};

}  // namespace kit
