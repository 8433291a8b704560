// A boss's arrival: two seconds after it starts, the boss hops ("jump" on its animator), its
// arrival sound plays, its burst of particles shows and the player's camera shakes.
#pragma once

#include "engine/component.h"
#include "engine/sequence.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

class AnimationDelay : public engine::Component {
public:
    float delay = 2.0f;                             // set to 2 at start
    engine::GameObject* cam = nullptr;              // carries the ShakeCamera switched on last
    engine::GameObject* particleEffects = nullptr;  // hidden until the end
    engine::AudioSource* bossAppear = nullptr;      // the arrival sound

    void start() override;

private:
    engine::Sequence Arrive();
};

}  // namespace game
