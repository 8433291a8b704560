#include "game/effects/shake_camera.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/world.h"

namespace game {

void ShakeCamera::awake() {
    if (!camTransform) camTransform = &game_object();
    random_.seed(0x5fa4eull ^ game_object().id());
}

void ShakeCamera::on_enable() {
    originalPos = camTransform->transform.local_position();
}

void ShakeCamera::on_disable() {
    // Switched off mid-shake (a boss's arrival takes the camera over): back to rest, or the
    // next switch-on would take the jittered place for its rest for good.
    if (shakeDuration > 0.0f) camTransform->transform.set_local_position(originalPos);
    if (borrowed_) {
        borrowed_ = false;
        shakeDuration = kept_duration_;
    }
}

void ShakeCamera::Shake(float seconds) {
    if (enabled()) {
        shakeDuration = std::max(shakeDuration, seconds);
        return;
    }
    kept_duration_ = shakeDuration;
    shakeDuration = seconds;
    set_enabled(true);
    borrowed_ = true;
}

void ShakeCamera::update() {
    engine::Transform& t = camTransform->transform;
    if (shakeDuration > 0.0f) {
        t.set_local_position(originalPos + random_.inside_unit_sphere() * shakeAmount);
        shakeDuration -= world().time().delta_time() * decreaseFactor;
    } else {
        shakeDuration = 0.0f;
        t.set_local_position(originalPos);
        if (borrowed_) set_enabled(false);
    }
}

}  // namespace game
