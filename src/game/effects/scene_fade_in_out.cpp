/*
 * update eases the image towards clear, and add_scene_fade builds the canvas, the black image and
 * the component that drives it.
 */
#include "game/effects/scene_fade_in_out.h"

#include <limits>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace game {

void SceneFadeInOut::awake() {
    sceneStarting = true;
}

void SceneFadeInOut::update() {
    if (!sceneStarting) return;
    auto* overlay = game_object().get<engine::Image>();
    if (!overlay) return;
    // At speed 1.5 and 1/60 s a frame, t is 0.025: alpha goes 1, 0.975, 0.951 and passes 0.01
    // after about three seconds.
    const float t = fadeSpeed * world().time().delta_time();
    overlay->colour += (engine::Colour(0.0f) - overlay->colour) * t;
    // Removing a share of the rest never quite reaches zero, so the tail is cut here.
    if (overlay->colour.a <= 0.01f) {
        overlay->colour = engine::Colour(0.0f);
        overlay->set_enabled(false);
        sceneStarting = false;
    }
}

SceneFadeInOut& add_scene_fade(engine::Scene& scene) {
    engine::GameObject& canvas = scene.create("FadeCanvas");
    canvas.add<engine::Canvas>().sort_order = std::numeric_limits<int>::max();
    engine::GameObject& o = scene.create("SceneFade", &canvas);
    auto& image = o.add<engine::Image>();
    image.colour = engine::Colour(0, 0, 0, 1);
    image.raycast_target = false;
    image.place(engine::Anchor::stretch, {0, 0}, {0, 0});
    return o.add<SceneFadeInOut>();
}

}  // namespace game
