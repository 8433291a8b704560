/*
 * DoShake saves the pose and sets the intensity; update then jitters around that pose, a little
 * less each frame, until the intensity runs out.
 */
#include "game/effects/camera_shake_script.h"

#include "engine/game_object.h"
#include "engine/gui.h"

namespace game {

void CameraShakeScript::start() {
    Shaking = false;
    // The object's id goes into the seed, so objects with different ids shake differently.
    random_.seed(0xc5a4eull ^ game_object().id());
}

void CameraShakeScript::DoShake() {
    OriginalPos = transform().position();
    OriginalRot = transform().rotation();
    ShakeDecay = 0.02f;
    ShakeIntensity = 0.3f;
    Shaking = true;
}

void CameraShakeScript::update() {
    if (ShakeIntensity > 0.0f) {
        // Offsets start from the saved position, not the current one, so they never add up to a
        // drift.
        transform().set_position(OriginalPos + random_.inside_unit_sphere() * ShakeIntensity);
        // At intensity 0.3 each quaternion component shifts by at most 0.2 x 0.3 = 0.06.
        const float r1 = random_.range(-ShakeIntensity, ShakeIntensity);
        const float r2 = random_.range(-ShakeIntensity, ShakeIntensity);
        const float r3 = random_.range(-ShakeIntensity, ShakeIntensity);
        const float r4 = random_.range(-ShakeIntensity, ShakeIntensity);
        const glm::quat jittered(OriginalRot.w + 0.2f * r4, OriginalRot.x + 0.2f * r1,
                                 OriginalRot.y + 0.2f * r2, OriginalRot.z + 0.2f * r3);
        // Four jittered components are no rotation until scaled back to unit length; unscaled,
        // they would also stretch and shrink the view.
        transform().set_rotation(glm::normalize(jittered));
        ShakeIntensity -= ShakeDecay;
    }
    // Tested after the decrease, so the flag drops in the same frame as the last jitter.
    if (ShakeIntensity <= 0.0f) Shaking = false;
}

void CameraShakeScript::on_gui(engine::Gui& gui) {
    if (gui.button(kShakeButton, "Shake")) DoShake();
}

}  // namespace game
