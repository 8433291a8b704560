// Fades a full-screen overlay (the image on its own object) from its colour to clear when a
// scene starts, then switches the overlay off. Each frame removes fadeSpeed x frame time of what
// is left. `add_scene_fade` puts one over a scene.
#pragma once

#include "engine/component.h"

namespace engine {
class Scene;
}

namespace game {

class SceneFadeInOut : public engine::Component {
public:
    float fadeSpeed = 1.5f;
    bool sceneStarting = true;

    void awake() override;
    void update() override;
};

// A canvas above every other of `scene` with a black overlay that fades out; it catches no
// touch, so the screen under it works while it fades.
SceneFadeInOut& add_scene_fade(engine::Scene& scene);

}  // namespace game
