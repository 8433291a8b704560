// A short shake of its own object's world position and rotation, counted in frames: 16 frames
// at the intensities DoShake sets, whatever the frame rate. Started by its on-screen "Shake"
// button or by DoShake. To place one, add it to the object to shake (a camera):
//     camera.add<game::CameraShakeScript>();
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/geometry.h"
#include "engine/random.h"

namespace game {

class CameraShakeScript : public engine::Component {
public:
    static constexpr engine::Rect kShakeButton{10, 200, 50, 30};  // window pixels
    bool Shaking = false;
    float ShakeDecay = 0.0f;      // intensity lost a frame
    float ShakeIntensity = 0.0f;  // left
    glm::vec3 OriginalPos{0.0f};  // world, taken by DoShake
    glm::quat OriginalRot{1.0f, 0.0f, 0.0f, 0.0f};

    void DoShake();

    void start() override;
    void update() override;
    void on_gui(engine::Gui& gui) override;

private:
    engine::Random random_;  // its own draws: a shake never changes what the game deals
};

}  // namespace game
