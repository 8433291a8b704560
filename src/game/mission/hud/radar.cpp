#include "game/mission/hud/radar.h"

#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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
            // Right where its enemy stands, unturned, now carried along by it.
            m.set_parent(tracked);
            m.transform.set_local_position(glm::vec3(0.0f));
            m.transform.set_rotation(glm::quat(1, 0, 0, 0));
            list->push_back(m.id());
        }
    }
}

void Radar::put_on(engine::ObjectId marker_id, int layer) const {
    if (engine::GameObject* m = scene().find_id(marker_id)) m->layer = layer;
}

void Radar::refresh_pairs() {
    if (paired_removals_ == scene().removals() && paired_near_ == radarobjects &&
        paired_rim_ == borderobjects)
        return;
    paired_removals_ = scene().removals();
    paired_near_ = radarobjects;
    paired_rim_ = borderobjects;
    pairs_.assign(radarobjects.size(), Pair{});
    placings_.assign(radarobjects.size(), Placing{});
    for (std::size_t i = 0; i < radarobjects.size() && i < borderobjects.size(); ++i) {
        engine::GameObject* near_marker = scene().find_id(radarobjects[i]);
        engine::GameObject* rim_marker = scene().find_id(borderobjects[i]);
        if (near_marker && rim_marker) pairs_[i] = {near_marker, rim_marker};
    }
}

glm::vec3 Radar::local_of(Placing& placing, const engine::GameObject& enemy, glm::vec3 at) const {
    if (!enemy.transform.parent()) {  // placed, turned and scaled by its own fields alone
        const engine::Transform& t = enemy.transform;
        return (glm::inverse(t.local_rotation()) * (at - t.local_position())) / t.local_scale();
    }
    const glm::mat4 world = enemy.transform.world_matrix();
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits on purpose, a float matrix
    if (placing.enemy != &enemy || std::memcmp(&world, &placing.world, sizeof world) != 0) {
        placing = {&enemy, world, glm::inverse(world)};
    }
    return glm::vec3(placing.inverse * glm::vec4(at, 1.0f));
}

namespace {

// A marker hung right on its enemy stands where the enemy does: the enemy's place is read
// without composing the marker's own matrix.
glm::vec3 marker_place(const engine::GameObject& marker) {
    const engine::GameObject* on = marker.transform.parent();
    const glm::vec3 offset = marker.transform.local_position();
    if (on && offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)
        return on->transform.position();
    return marker.transform.position();
}

}  // namespace

void Radar::late_update() {
    if (!startradar) return;
    refresh_pairs();
    const glm::vec3 r = transform().position();
    // The aim object ends turned toward the last far enemy, as if it had turned to each one in
    // turn; the way to each far enemy is read straight from the aim's place.
    engine::Transform* aim = helptransform ? &helptransform->transform : nullptr;
    const engine::GameObject* aim_parent = aim ? aim->parent() : nullptr;
    const glm::vec3 aim_from = aim ? aim->position() : glm::vec3(0.0f);
    const glm::quat aim_parent_inverse =
        aim_parent ? glm::inverse(aim_parent->transform.rotation()) : glm::quat(1, 0, 0, 0);
    // The aim's turn toward the last far enemy it could turn to.
    bool aim_turned = false;
    glm::vec3 aim_target(0.0f);
    auto aim_turn = [&] {
        if (aim_turned)
            if (const auto turn = engine::look_rotation(aim_from, aim_target))
                return aim_parent ? aim_parent_inverse * *turn : *turn;
        return aim->local_rotation();
    };
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        engine::GameObject* near_marker = pairs_[i].near_marker;
        engine::GameObject* rim_marker = pairs_[i].rim_marker;
        if (!near_marker || near_marker->destroyed() || rim_marker->destroyed()) continue;
        const glm::vec3 at = marker_place(*near_marker);
        const engine::GameObject* parent = rim_marker->transform.parent();
        if (glm::distance(at, r) > switchDistance) {
            glm::vec3 forward = glm::normalize(at - r);
            if (aim) {
                const glm::vec3 to = at - aim_from;
                const float length = glm::length(to);
                if (length > 1e-6f) {
                    forward = to / length;
                    aim_turned = true;
                    aim_target = at;
                } else {  // on the aim itself: the aim keeps the way it faces
                    glm::quat q = aim_turn();
                    for (const engine::GameObject* p = aim_parent; p; p = p->transform.parent())
                        q = p->transform.local_rotation() * q;
                    forward = q * glm::vec3(0, 0, -1);
                }
            }
            const glm::vec3 rim_at = r + switchDistance * forward;
            rim_marker->transform.set_local_position(
                parent ? local_of(placings_[i], *parent, rim_at) : rim_at);
            rim_marker->layer = radar_;
            near_marker->layer = invisible_;
        } else if (parent && parent->tag == "Dead") {
            rim_marker->layer = dead_;
            near_marker->layer = dead_;
        } else {
            rim_marker->layer = invisible_;
            near_marker->layer = radar_;
        }
    }
    if (aim_turned) aim->set_local_rotation(aim_turn());
}

}  // namespace game
