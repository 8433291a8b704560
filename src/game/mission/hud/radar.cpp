#include "game/mission/hud/radar.h"

#include <glm/glm.hpp>

#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/world.h"
#include "game/mission/game_controller.h"

namespace game {

void Radar::awake() {
    // A scene that wired the rebuild itself (a test's stand-in) keeps its own.
    if (auto found = scene().find_components<Game_Controller>();
        !found.empty() && !found.front()->rebuildRadar) {
        controller_ = found.front();
        controller_->rebuildRadar = [this] { callFunction(); };
    }
}

void Radar::on_destroy() {
    if (controller_) controller_->rebuildRadar = nullptr;
    controller_ = nullptr;
}

void Radar::start() {
    engine::Layers& layers = world().layers();
    radar_ = layers.layer(kRadarLayer);
    invisible_ = layers.layer(kInvisibleLayer);
    dead_ = layers.layer(kDeadLayer);
    startradar = false;
    start_sequence(start_after_wait());
    // Runs once every object of the scene has started: the spawned enemies are there.
    invoke(0.0, [this] { callFunction(); });
}

engine::Sequence Radar::start_after_wait() {
    co_await engine::wait_seconds(2.0);  // game time
    startradar = true;
}

void Radar::callFunction() {
    startradar = true;
    trackedobjects.clear();
    for (const engine::GameObject* o : scene().find_all_with_tag("Enemy"))
        trackedobjects.push_back(o->id());
    createRadarObjects();
}

void Radar::createRadarObjects() {
    // The markers of an earlier rebuild stay under their enemies but are switched no more:
    // left on "Radar" they would show where their enemy was when switching stopped.
    for (const auto* list : {&radarobjects, &borderobjects})
        for (engine::ObjectId id : *list)
            put_on(id, invisible_);
    radarobjects.clear();
    borderobjects.clear();
    if (!marker) return;
    for (engine::ObjectId id : trackedobjects) {
        engine::GameObject* tracked = scene().find_id(id);
        for (auto* list : {&radarobjects, &borderobjects}) {
            if (!tracked) {
                list->push_back(0);  // keeps the lists in step; never switched
                continue;
            }
            const glm::vec3 at = tracked->transform.position();
            engine::GameObject& m = scene().instantiate(marker, at);
            // Where it was made, unturned, now carried along by its enemy.
            m.set_parent(tracked);
            m.transform.set_position(at);
            m.transform.set_rotation(glm::quat(1, 0, 0, 0));
            list->push_back(m.id());
        }
    }
}

void Radar::put_on(engine::ObjectId marker_id, int layer) const {
    if (engine::GameObject* m = scene().find_id(marker_id)) m->layer = layer;
}

void Radar::late_update() {
    if (!startradar) return;
    const glm::vec3 r = transform().position();
    for (std::size_t i = 0; i < radarobjects.size(); ++i) {
        engine::GameObject* near_marker = scene().find_id(radarobjects[i]);
        engine::GameObject* rim_marker =
            i < borderobjects.size() ? scene().find_id(borderobjects[i]) : nullptr;
        if (!near_marker || !rim_marker) continue;
        const glm::vec3 at = near_marker->transform.position();
        if (glm::distance(at, r) > switchDistance) {
            glm::vec3 forward = glm::normalize(at - r);
            if (helptransform) {
                helptransform->transform.look_at(at);
                forward = helptransform->transform.forward();
            }
            rim_marker->transform.set_position(r + switchDistance * forward);
            rim_marker->layer = radar_;
            near_marker->layer = invisible_;
        } else if (const engine::GameObject* parent = rim_marker->transform.parent();
                   parent && parent->tag == "Dead") {
            rim_marker->layer = dead_;
            near_marker->layer = dead_;
        } else {
            rim_marker->layer = invisible_;
            near_marker->layer = radar_;
        }
    }
}

}  // namespace game
