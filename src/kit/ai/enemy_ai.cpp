/*
 * Each update() refreshes the target, timers and damage, then the senses, and then hands the frame
 * to one state handler that picks movement, animation and fire. go(), stand() and set_anim() carry
 * out a choice and also remember it, so that late_update() can impose it again during a hunt.
 * Cover tactics exist only inside the hunt state, and a cover point is held from seek_cover()
 * until leave_cover(). Once the state is dead, update(), late_update() and alert() return at once.
 */
#include "kit/ai/enemy_ai.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/world.h"
#include "kit/animator.h"
#include "kit/enemy_damage.h"
#include "kit/level_collision.h"
#include "kit/nav/cover_points.h"
#include "kit/nav/heading.h"
#include "kit/nav/nav_agent.h"
#include "kit/player_health.h"
#include "kit/sounds.h"
#include "kit/weapons.h"

namespace kit {

namespace {

// Crouching and standing scale the body's height alone.
void set_height_scale(engine::Transform& t, float y) {
    glm::vec3 scale = t.local_scale();
    scale.y = y;
    t.set_local_scale(scale);
}

// Height is left out, so a waypoint or player above or below counts by its ground distance alone.
float flat_distance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

constexpr float kTouchRange = 1.5f;  // this close it notices the player whichever way it looks
constexpr float kWaypointReach = 0.6f;
constexpr float kWalkStride = 0.8f;  // metres between footfalls
constexpr float kRunStride = 1.4f;

int g_next_voice = 0;                    // the squad's voices are handed out in turn
constexpr float kCrouch = 0.62f;         // of its height, crouched behind low cover
constexpr float kFlinchDegrees = 14.0f;  // it rocks back this far when hit
constexpr float kNearMiss = 2.5f;        // metres: a shot aimed this close is shot at it

// Rebuilds the rotation from the heading alone, which drops any backward rock left by a flinch.
// Yaw 0 looks along negative z, and a heading along negative x gives 90 degrees.
glm::quat upright(const engine::Transform& t) {
    const glm::vec3 f = facing(t);
    return glm::angleAxis(std::atan2(-f.x, -f.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

void EnemyAI::awake() {
    animator_ = game_object().get_in_children<Animator>();
    if (animator_) {
        anim_state_id_ = animator_->id("AnimState");
        anim_attack_id_ = animator_->id("Attack");
    }
    agent_ = game_object().get<NavAgent>();
    if (!voice) voice = game_object().get<engine::AudioSource>();
    bark_voice_ = g_next_voice++;
    damage_ = game_object().get<EnemyDamage>();
}

void EnemyAI::start() {
    if (!collision) collision = LevelCollision::find(scene());
    if (uses_cover) cover_ = CoverPoints::of(scene());
    started_ = 0.0f;
    fire_cooldown_ = reaction_seconds;
    // Starting from the current position keeps the first footsteps() call from counting the spawn
    // position as distance walked.
    last_feet_ = transform().position();
    sounds::warm();
    base_scale_y_ = transform().local_scale().y;
    // Without a damage component the maximum stays 0, and took_hit() requires it to be above 0
    // before falling back.
    max_hp_ = last_hp_ = damage_ ? damage_->hit_points : 0.0f;
    set_anim(kAnimStand, false);
}

float EnemyAI::hit_chance(float distance) const {
    // The floor keeps the division valid when both ranges are equal or swapped.
    const float span = std::max(attack_range - close_range, 1e-3f);
    const float f = std::clamp((distance - close_range) / span, 0.0f, 1.0f);
    const float moving = target_speed_ > 2.0f ? moving_target_factor : 1.0f;
    return std::clamp(accuracy * moving * (1.0f - (1.0f - far_accuracy_factor) * f), 0.0f, 1.0f);
}

// The eye follows the current height scale, so crouching lowers it: 1.6 m becomes about 0.99 m on
// a body of scale 1, and low cover can then block its own view.
glm::vec3 EnemyAI::eye() const {
    return transform().position() + glm::vec3(0.0f, eye_height * transform().local_scale().y, 0.0f);
}

glm::vec3 EnemyAI::target_point() const {
    return target->transform.position() + glm::vec3(0.0f, target_eye_height, 0.0f);
}

// The cheap tests for life, range and angle come first, and the line through the level is traced
// only if they pass. A true result also guarantees a non-null target, which the code guarded by
// sees_ relies on.
bool EnemyAI::can_see_target() const {
    if (!target || !target->active_in_hierarchy()) return false;
    if (target_health_ && !target_health_->alive()) return false;
    const glm::vec3 from = eye(), to = target_point();
    const float d = glm::distance(from, to);
    if (d > sight_range) return false;
    if (flat_distance(from, to) > kTouchRange) {
        glm::vec3 f = facing(transform());
        glm::vec2 ahead(f.x, f.z), toward(to.x - from.x, to.z - from.z);
        // Looking or lying straight up or down leaves no flat direction, and normalizing a zero
        // vector would give NaN.
        if (glm::length(ahead) < 1e-4f || glm::length(toward) < 1e-4f) return false;
        const float c = glm::dot(glm::normalize(ahead), glm::normalize(toward));
        if (!(field_of_view == cone_for_)) {  // a NaN never matches: worked out each time
            cone_for_ = field_of_view;
            cone_cos_ = std::cos(glm::radians(field_of_view * 0.5f));
        }
        // A larger cosine means a smaller angle. A 120 degree field gives a limit of 0.5, so a
        // player 70 degrees aside, at about 0.34, goes unseen.
        if (c < cone_cos_) return false;
    }
    return !collision || collision->line_of_sight(from, to);
}

// During a hunt this only refreshes the memory. Otherwise it starts a search with wait_ at 0,
// which search() takes to mean that it must first walk to the place; a new alert while it is
// looking around sends it off again.
void EnemyAI::alert(glm::vec3 where) {
    if (state_ == AIState::dead) return;
    last_known_ = where;
    if (state_ == AIState::hunt) {
        lost_ = 0.0f;
        return;
    }
    state_ = AIState::search;
    wait_ = 0.0f;
}

// Height and rotation are restored here because late_update() no longer touches a dead body. The
// cover point is released for others, and the agent is stopped before it is disabled.
void EnemyAI::die() {
    leave_cover();
    set_height_scale(transform(), base_scale_y_);
    transform().set_rotation(upright(transform()));
    flinch_ = 0.0f;
    state_ = AIState::dead;
    sees_ = false;
    stand();
    set_anim(kAnimStand, false);
    if (agent_) agent_->set_enabled(false);
}

// The choice is stored even without an animator, since footsteps() reads it to tell running from
// walking.
void EnemyAI::set_anim(int state, bool attack) {
    anim_state_ = state;
    anim_attack_ = attack;
    if (!animator_) return;
    animator_->set_int(anim_state_id_, state);
    animator_->set_bool(anim_attack_id_, attack);
}

// Remembers the destination and speed for late_update() to issue again. It also clears facing_, so
// go_facing() has to set that flag after this call, not before.
void EnemyAI::go(glm::vec3 where, float speed) {
    if (!agent_) return;
    agent_->speed = speed;
    agent_->is_stopped = false;
    agent_->update_rotation = true;
    agent_->set_destination(where);
    going_to_ = where;
    going_ = true;
    going_speed_ = speed;
    facing_ = false;
}

void EnemyAI::go_facing(glm::vec3 where, float speed) {
    go(where, speed);
    facing_ = true;
    if (agent_) agent_->update_rotation = false;
}

void EnemyAI::stand() {
    if (agent_ && (going_ || agent_->has_destination())) agent_->stop();
    going_ = false;
}

void EnemyAI::late_update() {
    if (state_ == AIState::dead) return;
    // Applied in every living state, so a body that left cover stands up again even when the hunt
    // is over.
    set_height_scale(transform(), base_scale_y_ * (crouched_ ? kCrouch : 1.0f));
    if (flinch_ > 0.0f) {  // rocks back from the hit, upright again by the next update
        // The rock fades with the timer: the full 14 degrees when hit, 7 degrees at half time. It
        // is built on the upright heading, so it does not add up from frame to frame.
        const float k = flinch_ / std::max(flinch_seconds, 1e-3f);
        transform().set_rotation(
            upright(transform()) *
            glm::angleAxis(glm::radians(kFlinchDegrees * k), glm::vec3(1.0f, 0.0f, 0.0f)));
    }
    if (state_ != AIState::hunt) return;
    if (animator_) {
        animator_->set_int(anim_state_id_, anim_state_);
        animator_->set_bool(anim_attack_id_, anim_attack_);
    }
    if (!agent_) return;
    // Whatever another component did to the agent this frame is overridden: a wanted move is
    // issued again, and a destination that this code did not ask for is cancelled.
    if (going_) {
        agent_->speed = going_speed_;
        agent_->update_rotation = !facing_;
        agent_->set_destination(going_to_);
    } else if (agent_->has_destination()) {
        agent_->stop();
    }
}

void EnemyAI::face(glm::vec3 point, float dt) {
    const glm::vec3 d = point - transform().position();
    // A point straight above or below has no heading, so the present one is kept.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    const float want = std::atan2(-d.x, -d.z);
    const glm::vec3 f = facing(transform());
    const float have = std::atan2(-f.x, -f.z);
    const float max_turn = glm::radians(360.0f) * dt;
    // Wrapping the difference takes the short way round: from 170 to -170 degrees is a turn of 20,
    // not 340. The turn is capped at 360 degrees a second, or 7.2 degrees in a 0.02 second frame.
    const float diff = std::clamp(std::remainder(want - have, 6.2831853f), -max_turn, max_turn);
    transform().set_rotation(glm::angleAxis(have + diff, glm::vec3(0.0f, 1.0f, 0.0f)));
}

int EnemyAI::nearest_waypoint() const {
    if (!route_) return 0;
    const auto& points = route_->transform.children();
    int best = 0;
    float best_d = 1e30f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float d = flat_distance(points[i]->transform.position(), transform().position());
        if (d < best_d) {
            best_d = d;
            best = int(i);
        }
    }
    return best;
}

void EnemyAI::update() {
    if (state_ == AIState::dead) return;
    const float dt = world().time().delta_time();
    // A frame without time changes nothing, and the target's speed below is divided by dt.
    if (dt <= 0.0f) return;
    if (!target || target->destroyed()) {
        target = scene().find_with_tag("Player");
        target_health_ = target ? target->get<PlayerHealth>() : nullptr;
    } else if (!target_health_) {
        target_health_ = target->get<PlayerHealth>();
    }

    // The rock that late_update() applied is taken off before the heading is read for sight and
    // turning.
    if (flinch_ > 0.0f) transform().set_rotation(upright(transform()));
    flinch_ = std::max(0.0f, flinch_ - dt);
    under_fire_ = std::max(0.0f, under_fire_ - dt);
    retreat_ = std::max(0.0f, retreat_ - dt);
    cover_wait_ = std::max(0.0f, cover_wait_ - dt);
    if (damage_) {
        // Damage is noticed as a drop in hit points since the last frame. took_hit() still needs
        // the old value, so last_hp_ is overwritten only afterwards; healing just moves it.
        if (damage_->hit_points < last_hp_) took_hit();
        last_hp_ = damage_->hit_points;
    }
    if (target) {
        const glm::vec3 p = target->transform.position();
        // The first frame has no earlier position to compare with, so the speed counts as zero.
        target_speed_ = started_ > 0.0f ? flat_distance(p, target_before_) / dt : 0.0f;
        target_before_ = p;
    }

    started_ += dt;
    if (started_ < start_delay) {  // the route is read only after this wait
        stand();
        set_anim(kAnimStand, false);
        return;
    }

    sees_ = can_see_target();
    if (target && !sees_) {
        const bool fired = gunfire_heard ? gunfire_heard() : PlayerWeapon::weapon_fired(scene());
        const bool shot_heard =
            !deaf && fired &&
            glm::distance(target->transform.position(), transform().position()) <= hearing_range;
        // With hunt_on_start the alert repeats in every frame the living player is out of sight,
        // which keeps both the hunt's memory and the search from running out.
        if (shot_heard || (hunt_on_start && target_health_ && target_health_->alive()))
            alert(target->transform.position());
    }
    if (sees_) {
        if (state_ != AIState::hunt) {
            // Taking the larger value gives a fresh sighting its reaction delay without cutting
            // short a longer wait already running.
            fire_cooldown_ = std::max(fire_cooldown_, reaction_seconds);
            spotted();
        }
        state_ = AIState::hunt;
        last_known_ = target->transform.position();
        lost_ = 0.0f;
        sense_fire();
    }
    // A hunt can end while a cover point is held; letting go here frees it and makes the body
    // stand up.
    if (state_ != AIState::hunt && tactic_ != Tactic::open) leave_cover();

    switch (state_) {
        case AIState::patrol:
            patrol(dt);
            break;
        case AIState::hunt:
            hunt(dt);
            break;
        case AIState::search:
            search(dt);
            break;
        case AIState::dead:
            break;
    }
    footsteps();
}

void EnemyAI::spotted() {
    // One call when it finds the player, not one a frame while it keeps seeing him.
    const double now = world().time().time();
    // The interval runs from the last call, even if no usable voice was there to play it.
    if (now < next_bark_) return;
    next_bark_ = now + bark_interval;
    if (voice && voice->is_active_and_enabled())
        voice->play_one_shot(sounds::bark(bark_voice_), 1.0f, sounds::kVoice.min,
                             sounds::kVoice.max);
}

void EnemyAI::footsteps() {
    const glm::vec3 feet = transform().position();
    const float moved = flat_distance(feet, last_feet_);
    last_feet_ = feet;
    if (moved > 3.0f) {  // put somewhere else, not walked there
        stride_ = 0.0f;
        return;
    }
    const bool running = anim_state_ == kAnimRun;
    const float stride = running ? kRunStride : kWalkStride;
    stride_ += moved;
    if (stride_ < stride) return;
    // The remainder carries over: 1.0 m walked at a 0.8 m stride leaves 0.2 m for the next step. A
    // frame that covers several strides still makes one sound.
    stride_ = std::fmod(stride_, stride);
    ++steps_;
    if (voice && voice->is_active_and_enabled())
        voice->play_one_shot(sounds::footstep(steps_), running ? 0.9f : 0.6f,
                             sounds::kFootsteps.min, sounds::kFootsteps.max);
}

void EnemyAI::patrol(float dt) {
    const std::size_t n = route_ ? route_->transform.children().size() : 0;
    if (n == 0) {  // guards where it stands
        stand();
        set_anim(kAnimStand, false);
        return;
    }
    // The route may have lost waypoints since the last frame, so the index is brought back into
    // range before use.
    waypoint_ %= int(n);
    if (wait_ > 0.0f) {
        stand();
        set_anim(kAnimStand, false);
        wait_ -= dt;
        // The route moves on only when the pause ends, and the last waypoint leads back to the
        // first.
        if (wait_ <= 0.0f) waypoint_ = (waypoint_ + 1) % int(n);
        return;
    }
    const glm::vec3 point =
        route_->transform.children()[std::size_t(waypoint_)]->transform.position();
    // The agent may stop short of a waypoint it cannot quite reach. Its arrival counts only if it
    // was sent to this very point, not to an earlier destination.
    const bool there =
        flat_distance(point, transform().position()) <= kWaypointReach ||
        (going_ && agent_ && agent_->arrived() && glm::distance(going_to_, point) < 0.01f);
    if (there) {
        stand();
        set_anim(kAnimStand, false);
        // A pause of zero would never enter the waiting branch above, which is what advances the
        // waypoint, so at least a millisecond is kept.
        wait_ = std::max(patrol_pause, 1e-3f);
        return;
    }
    go(point, walk_speed);
    set_anim(kAnimWalk, false);
}

// Falling back is tried once, on the first survived hit that leaves it below the threshold: with
// 100 hit points and the default 0.35, below 35. fell_back_ is set before cover is sought, so a
// failed search is not repeated on later hits.
void EnemyAI::took_hit() {
    flinch_ = flinch_seconds;
    fire_cooldown_ = std::max(fire_cooldown_, flinch_seconds);
    under_fire_ = under_fire_seconds;
    if (uses_cover && !fell_back_ && max_hp_ > 0.0f && last_hp_ > 0.0f &&
        damage_->hit_points > 0.0f && damage_->hit_points < fall_back_fraction * max_hp_) {
        fell_back_ = true;
        if (seek_cover(true)) return;
        retreat_ = 2.5f;  // no cover that way: backs off shooting
    }
}

void EnemyAI::sense_fire() {
    // The player fires with his aim close to it: it is under fire, hit or not.
    const bool fired = gunfire_heard ? gunfire_heard() : PlayerWeapon::weapon_fired(scene());
    if (!fired || deaf) return;
    const glm::vec3 from = target->transform.position();
    const glm::vec3 aim = facing(target->transform);
    const glm::vec2 ahead = glm::vec2(aim.x, aim.z);
    const glm::vec3 to = transform().position() - from;
    const glm::vec2 toward(to.x, to.z);
    if (glm::length(ahead) < 1e-4f) return;
    const glm::vec2 a = glm::normalize(ahead);
    const float along = glm::dot(a, toward);
    // This cross product is the distance from the enemy to the line of aim. Standing 10 m ahead
    // and 2 m aside gives 2, which is within 2.5 and counts; a positive dot product rules out
    // shots aimed the other way.
    const float aside = std::abs(a.x * toward.y - a.y * toward.x);
    if (along > 0.0f && aside < kNearMiss) under_fire_ = under_fire_seconds;
}

// Reserves a point and sets the tactic but does not move; the caller or the next hunt() sends it
// running. On failure nothing has changed, so the caller decides how long to wait before another
// try.
bool EnemyAI::seek_cover(bool retreat) {
    if (!cover_ || !collision || !target) return false;
    CoverQuery q;
    q.self = transform().position();
    q.threat = target_point();
    // A retreat searches further, 19.2 m instead of 12 with the defaults.
    q.radius = retreat ? cover_radius * 1.6f : cover_radius;
    // The unscaled standing height is used, since the present scale may still be that of a crouch.
    q.stand_eye = eye_height * base_scale_y_;
    q.crouch_eye = q.stand_eye * kCrouch;
    q.retreat = retreat;
    q.who = this;
    const int i = cover_->choose(q, *collision);
    if (i < 0) return false;
    cover_->take(i, this);
    cover_index_ = i;
    tactic_ = Tactic::to_cover;
    tactic_timer_ = 8.0f;  // a way that takes longer than this is no way
    crouched_ = false;
    return true;
}

void EnemyAI::leave_cover() {
    if (cover_) cover_->release(this);
    cover_index_ = -1;
    crouched_ = false;
    // The delay starts only when a tactic is really given up, so a call made in the open does not
    // hold up the next search for cover.
    if (tactic_ != Tactic::open) cover_wait_ = 2.0f;
    tactic_ = Tactic::open;
}

// Held cover takes precedence over sight, since losing sight of the player is normal while hidden.
// Without cover or sight it runs to the last known place until memory_seconds have passed, then
// searches.
void EnemyAI::hunt(float dt) {
    if (tactic_ != Tactic::open && cover_ && cover_index_ >= 0) {
        fight_from_cover(dt);
        return;
    }
    if (sees_) {
        fight_in_open(dt);
        return;
    }
    lost_ += dt;
    go(last_known_, run_speed);
    set_anim(kAnimRun, false);
    if (lost_ >= memory_seconds) {
        state_ = AIState::search;
        wait_ = 0.0f;
    }
}

// Runs only while the target is seen, so target is not null here. Cover comes first, then closing
// the range, and only then strafing and shooting.
void EnemyAI::fight_in_open(float dt) {
    const glm::vec3 at = transform().position();
    const glm::vec3 player = target->transform.position();
    const float d = flat_distance(player, at);
    if (uses_cover && under_fire_ > 0.0f && cover_wait_ <= 0.0f) {
        if (seek_cover(false)) {
            go(cover_->points()[std::size_t(cover_index_)].position, run_speed);
            set_anim(kAnimRun, false);
            return;
        }
        cover_wait_ = 2.0f;  // nothing near: fight it out here and look again later
    }
    if (d > attack_range) {
        go(player, run_speed);
        set_anim(kAnimRun, false);
        return;
    }
    // Sidesteps while it shoots, now one way, now the other; unopposed, it closes in.
    strafe_timer_ -= dt;
    if (strafe_timer_ <= 0.0f) {
        strafe_side_ = world().random().value() < 0.5f ? -1.0f : 1.0f;
        strafe_timer_ = world().random().range(1.0f, 2.2f);
    }
    glm::vec3 toward = player - at;
    toward.y = 0.0f;
    if (glm::length(toward) > 1e-3f) {
        toward = glm::normalize(toward);
        const glm::vec3 side(-toward.z, 0.0f, toward.x);
        glm::vec3 step = side * strafe_side_;
        if (retreat_ > 0.0f)
            step = side * strafe_side_ * 0.3f - toward;
        else if (under_fire_ <= 0.0f && d > preferred_range)
            step += toward * 0.8f;
        // The goal lies about two metres off and is set anew each frame, so it keeps moving ahead
        // and is not reached before the side changes.
        const glm::vec3 where = at + step * 2.0f;
        if (agent_ && !agent_->set_destination(where)) {
            strafe_side_ = -strafe_side_;  // a wall that way: the other way next frame
            stand();
        } else {
            go_facing(where, retreat_ > 0.0f ? run_speed : walk_speed);
        }
    }
    face(player, dt);
    set_anim(kAnimShoot, true);
    // The cooldown runs down only while it aims, here or when peeking with the player in sight;
    // time spent running does not bring the next shot closer.
    fire_cooldown_ -= dt;
    if (fire_cooldown_ <= 0.0f && flinch_ <= 0.0f) {
        shoot();
        fire_cooldown_ = fire_interval;
    }
}

// Cycles from running to cover, to hiding, to peeking and back to the same point, with
// tactic_timer_ limiting each phase. Leaving the cycle goes through leave_cover(), so the point is
// not kept reserved.
void EnemyAI::fight_from_cover(float dt) {
    const CoverPoint& p = cover_->points()[std::size_t(cover_index_)];
    const glm::vec3 threat = target_point();
    // Only the eye heights are filled in, for checking the point already held rather than choosing
    // a new one.
    CoverQuery q;
    q.stand_eye = eye_height * base_scale_y_;
    q.crouch_eye = q.stand_eye * kCrouch;
    tactic_timer_ -= dt;
    switch (tactic_) {
        case Tactic::to_cover:
            crouched_ = false;
            go(p.position, run_speed);
            set_anim(kAnimRun, false);
            if (flat_distance(p.position, transform().position()) <= 0.5f ||
                (agent_ && agent_->arrived() && going_)) {
                tactic_ = Tactic::in_cover;
                tactic_timer_ = world().random().range(0.8f, 1.8f);
                crouched_ = p.low;
                stand();
            } else if (tactic_timer_ <= 0.0f) {
                leave_cover();
            }
            return;
        case Tactic::in_cover:
            stand();
            crouched_ = p.low;
            face(last_known_, dt);
            set_anim(kAnimStand, false);
            // Checked in every hidden frame, because the player's movement can open a line to a
            // point that was covered when chosen.
            if (!cover_->hides(p, threat, *collision, q)) {  // outflanked
                leave_cover();
                if (!seek_cover(false)) cover_wait_ = 2.0f;
                return;
            }
            if (tactic_timer_ <= 0.0f) {
                peek_spot_ = cover_->firing_spot(p, threat, *collision, q);
                if (peek_spot_ < 0) {  // nowhere to shoot from here: out and after him
                    leave_cover();
                    return;
                }
                tactic_ = Tactic::peek;
                tactic_timer_ = world().random().range(1.2f, 2.4f);
                // It expects the player, so it needs only half the usual reaction time, 0.2
                // seconds by default, unless a longer cooldown is running.
                fire_cooldown_ = std::max(fire_cooldown_, reaction_seconds * 0.5f);
                // Time out of sight while hiding is not held against it; the count starts afresh
                // with each peek.
                lost_ = 0.0f;
            }
            return;
        case Tactic::peek:
            crouched_ = false;
            // Spot 2 is a rise in place, so it has no corner to walk to and must not be used as an
            // index into the peek positions.
            if (peek_spot_ == 2)
                stand();
            else
                go_facing(p.peek[peek_spot_], walk_speed);
            face(sees_ ? target->transform.position() : last_known_, dt);
            if (sees_) {
                set_anim(kAnimShoot, true);
                fire_cooldown_ -= dt;
                if (fire_cooldown_ <= 0.0f && flinch_ <= 0.0f) {
                    shoot();
                    fire_cooldown_ = fire_interval;
                }
            } else {
                set_anim(kAnimStand, false);
                lost_ += dt;
                if (lost_ >= memory_seconds + 1.0f) {  // he is not where it looks: go find him
                    leave_cover();
                    state_ = AIState::search;
                    wait_ = 0.0f;
                    return;
                }
            }
            // A hit ends the peek early. It runs back to the same reserved point and has four
            // seconds to get there before giving it up.
            if (tactic_timer_ <= 0.0f || flinch_ > 0.0f) {  // back behind the box
                tactic_ = Tactic::to_cover;
                tactic_timer_ = 4.0f;
            }
            return;
        case Tactic::open:
            return;
    }
}

void EnemyAI::search(float dt) {
    const bool there =
        flat_distance(last_known_, transform().position()) <= 1.0f ||
        (going_ && agent_ && agent_->arrived() && glm::distance(going_to_, last_known_) < 0.01f);
    // wait_ at exactly 0 means the look round has not begun. Once it has, the enemy stays put even
    // if it is no longer within reach of the place.
    if (!there && wait_ == 0.0f) {
        go(last_known_, run_speed);
        set_anim(kAnimRun, false);
        return;
    }
    // Looks around the place, then gives up and goes back to its route.
    stand();
    set_anim(kAnimStand, false);
    wait_ += dt;
    // At 75 degrees a second the default five seconds make 375 degrees, just over a full turn, so
    // sight sweeps all directions.
    transform().set_rotation(glm::angleAxis(glm::radians(75.0f) * dt, glm::vec3(0.0f, 1.0f, 0.0f)) *
                             transform().rotation());
    if (wait_ >= search_seconds) {
        state_ = AIState::patrol;
        // It rejoins the route at the closest waypoint rather than walking back to the one it
        // left.
        waypoint_ = nearest_waypoint();
        wait_ = 0.0f;
    }
}

void EnemyAI::shoot() {
    const float d = glm::distance(eye(), target_point());
    // The hit is settled by chance alone, with no shot traced through the level; the callers fire
    // only while sees_ holds.
    const bool hit = world().random().value() < hit_chance(d);
    if (hit && target_health_) {  // from here, so the player's HUD can point back at it
        DamageInfo info;
        info.amount = damage;
        info.attacker = &game_object();
        info.attacker_position = transform().position();
        target_health_->apply_damage(info);
    }
    if (voice && voice->is_active_and_enabled())
        voice->play_one_shot(sounds::enemy_shot(), 0.6f, sounds::kGunfire.min,
                             sounds::kGunfire.max);
    // Called after the damage is dealt, and reports the roll even when the target has no health
    // component to take it.
    if (on_shot) on_shot(*this, hit);
}

}  // namespace kit
