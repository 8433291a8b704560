/*
 * Drives one enemy's reaction to gunfire by overriding what its AI does with speed, animation and
 * destination. on_enable() looks up the components that update() and sitting() later work on. The
 * shared isSitting flag is cleared there too, so enabling one enemy clears it for all of them.
 */
#include "game/mission/enemies/enemy_behaviour.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "kit/ai/enemy_ai.h"
#include "kit/animator.h"
#include "kit/nav/nav_agent.h"
#include "kit/weapons.h"

namespace game {

void EnemyBehaviour::on_enable() {
    isSitting = false;
    ai = game_object().get<kit::EnemyAI>();
    if (anim) {
        anim = anim->game_object().get<kit::Animator>();
    } else {
        engine::log::warning("Enemies: [{}] no animator configured, using its own",
                             game_object().name);
        anim = game_object().get_in_children<kit::Animator>();
    }
    agent = game_object().get<kit::NavAgent>();
}

bool EnemyBehaviour::fired() const {
    return weaponFired ? weaponFired() : kit::PlayerWeapon::weapon_fired(scene());
}

void EnemyBehaviour::update() {
    if (!fired()) return;
    if (!ai || ai->state() == kit::AIState::dead) return;  // a body does not run
    if (kit::NavAgent* a = ai->agent()) a->speed = 6.0f;
    // The attack flag is dropped first, so the run state is not set while an attack is still
    // marked in the animator.
    if (kit::Animator* a = ai->animator()) {
        a->set_bool("Attack", false);
        a->set_int("AnimState", kit::kAnimRun);
    }
    if (agent && shooting_Point) agent->set_destination(shooting_Point->transform.position());
}

void EnemyBehaviour::sitting() {
    if (!isSitting || !ai) return;
    if (kit::Animator* a = ai->animator()) {
        a->set_bool("Attack", false);
        a->set_int("AnimState", kit::kAnimStand);
    }
}

}  // namespace game
