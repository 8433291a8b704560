/*
 * start puts everything into its waiting state and hands over to Arrive; an unset camera, particle
 * object or sound just skips its step.
 */
#include "game/effects/animation_delay.h"

#include "engine/audio.h"
#include "engine/game_object.h"
#include "game/effects/shake_camera.h"
#include "kit/animator.h"

namespace game {

namespace {

void switch_shake(engine::GameObject* cam, bool on) {
    if (!cam) return;
    if (auto* shake = cam->get<ShakeCamera>()) shake->set_enabled(on);
}

void set_jump(engine::GameObject& o, bool on) {
    if (auto* anim = o.get<kit::Animator>()) anim->set_bool("jump", on);
}

}  // namespace

void AnimationDelay::start() {
    if (particleEffects) particleEffects->set_active(false);
    switch_shake(cam, false);
    set_jump(game_object(), false);
    // Set ahead of the sequence that reads it; a value configured earlier is lost.
    delay = 2.0f;
    start_sequence(Arrive());
}

engine::Sequence AnimationDelay::Arrive() {
    co_await engine::wait_seconds(delay);  // game time
    set_jump(game_object(), true);
    // Measured from the start, jump is set at about 2.0 s, the sound plays at 2.1 and the
    // particles show at 2.2.
    co_await engine::wait_seconds(0.1);
    set_jump(game_object(), false);
    if (bossAppear) bossAppear->play();
    co_await engine::wait_seconds(0.1);
    if (particleEffects) particleEffects->set_active(true);
    switch_shake(cam, true);
}

}  // namespace game
