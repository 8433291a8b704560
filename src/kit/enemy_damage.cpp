/*
 * Turns hits into lost hit points and, once they run out, into a death played over several frames.
 * ApplyDamage scales the hit, lets the scene's hook see the result, then either alerts the AI or
 * calls die(). That switches off the character's parts at once and leaves the tipping over and the
 * slowed clock to sequences. slow_motion() and on_destroy() share slowing_ and scale_before_, so
 * whichever comes first puts the clock back.
 */
#include "kit/enemy_damage.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/ai/enemy_ai.h"
#include "kit/ai/hit_boxes.h"
#include "kit/animator.h"
#include "kit/nav/nav_agent.h"

namespace kit {

void EnemyDamage::awake() {
    if (!voice) voice = game_object().get<engine::AudioSource>();
}

void EnemyDamage::install_hooks(engine::Scene& scene, Hooks hooks) {
    scene.services().emplace<Hooks>(std::move(hooks));
}

const EnemyDamage::Hooks* EnemyDamage::hooks_of(const engine::Scene& scene) {
    return scene.services().find<Hooks>();
}

void EnemyDamage::on_enable() {
    const Hooks* hooks = hooks_of(scene());
    // Without a hook the link is reset to null, so nothing from an earlier enable lingers.
    game_link = hooks && hooks->on_enable ? hooks->on_enable(*this) : nullptr;
}

void EnemyDamage::ApplyDamage(const DamageInfo& hit) {
    if (hit_points <= 0.0f) return;  // a dead body takes no more hits
    // Negative damage counts as 0 and can't heal. With the default multipliers, 20 costs 60 on the
    // head and 15 on the legs.
    float amount = std::max(hit.amount, 0.0f);
    if (hit.part == BodyPart::head) amount *= head_multiplier;
    if (hit.part == BodyPart::legs) amount *= legs_multiplier;
    hit_points -= amount;

    if (const Hooks* hooks = hooks_of(scene()); hooks && hooks->after_damage)
        hooks->after_damage(*this, hit);

    // Read again after the hook, which gets this object writable and may have changed the hit
    // points.
    if (hit_points > 0.0f) {
        // Hurt, not dead: it knows where the shot came from.
        if (hit.from_player)
            if (auto* ai = game_object().get<EnemyAI>()) ai->alert(hit.attacker_position);
        return;
    }
    die(hit);
}

void EnemyDamage::die(const DamageInfo& hit) {
    if (on_death) on_death(*this, hit);

    if (voice) {
        voice->stop();
        voice->volume = 0.0f;
        voice->set_enabled(false);
    }
    if (world().random().value() < slow_motion_chance) start_sequence(slow_motion());

    engine::GameObject& body = game_object();
    if (auto* ai = body.get<EnemyAI>()) {
        ai->die();
        ai->set_enabled(false);
    }
    if (auto* agent = body.get<NavAgent>()) agent->set_enabled(false);
    if (auto* boxes = body.get<HitBoxes>()) boxes->set_enabled(false);  // shots pass the body
    if (auto* anim = body.get_in_children<Animator>()) {
        anim->set_int("AnimState", kAnimStand);
        anim->set_bool("Attack", false);
        anim->set_enabled(false);
    }
    body.tag = dead_tag;
    for (engine::GameObject* o : untag_on_death)
        if (o) o->tag = "Untagged";
    start_sequence(fall());
}

engine::Sequence EnemyDamage::fall() {
    // Tips over backwards about the feet and lies there; the body stays for the mission.
    const glm::quat upright = transform().rotation();
    const glm::vec3 feet = transform().position();
    // The floor keeps a fall time of 0 from dividing by zero below.
    const float seconds = std::max(fall_seconds, 0.01f);
    float t = 0.0f;
    while (t < 1.0f) {
        co_await engine::next_frame();
        t = std::min(1.0f, t + world().time().delta_time() / seconds);
        // Squaring makes the fall start slowly and speed up: at t = 0.5 the body has turned 22.5
        // degrees and risen 0.075.
        const float eased = t * t;
        transform().set_rotation(
            upright * glm::angleAxis(glm::radians(90.0f) * eased, glm::vec3(1.0f, 0.0f, 0.0f)));
        transform().set_position(feet + glm::vec3(0.0f, 0.3f * eased, 0.0f));
    }
}

engine::Sequence EnemyDamage::slow_motion() {
    engine::Time& time = world().time();
    // A stopped clock is left alone, since writing the slow scale would set it running again.
    if (slowing_ || time.time_scale <= 0.0f) co_return;
    slowing_ = true;
    scale_before_ = time.time_scale;
    time.time_scale = slow_motion_scale;
    // Waits in real time; at scale 0.3, 0.6 seconds of game time would last 2 real seconds.
    co_await engine::wait_real_seconds(slow_motion_seconds);
    // Someone else (a pause, an outcome panel) set the clock meanwhile: theirs wins.
    if (time.time_scale == slow_motion_scale) time.time_scale = scale_before_;
    slowing_ = false;
}

void EnemyDamage::on_destroy() {
    // The scene ends during the slow moment: the next scene must not start slowed.
    if (slowing_ && world().time().time_scale == slow_motion_scale)
        world().time().time_scale = scale_before_;
    slowing_ = false;
}

}  // namespace kit
