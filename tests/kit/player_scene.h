// A small first-person scene for the kit's tests: a floor, the player built as games build it,
// a scripted command in place of the player's hands, and targets that record the hits they take.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "kit/damage.h"
#include "kit/fps_controller.h"
#include "kit/fps_player.h"
#include "kit/level_collision.h"
#include "kit/player_input.h"
#include "kit/weapons.h"
#include "support/test_world.h"

namespace kit_testing {

// A target that takes hits until its hit points are gone.
class FakeTarget : public engine::Component, public kit::Damageable {
public:
    float hit_points = 100.0f;
    std::vector<kit::DamageInfo> hits;
    void ApplyDamage(const kit::DamageInfo& hit) override {
        if (hit_points <= 0.0f) return;
        hits.push_back(hit);
        hit_points -= hit.amount;
    }
    bool IsAlive() const override { return hit_points > 0.0f; }
};

inline kit::Box make_box(glm::vec3 min, glm::vec3 max, std::uint32_t layers = kit::kLevelLayer,
                         engine::GameObject* owner = nullptr,
                         kit::BodyPart part = kit::BodyPart::body) {
    kit::Box b;
    b.min = min;
    b.max = max;
    b.layers = layers;
    b.owner = owner;
    b.part = part;
    return b;
}

struct PlayerScene {
    testing_support::TestWorld t;
    engine::GameObject* player = nullptr;
    kit::WeaponList* weapons = nullptr;
    kit::PlayerInput* input = nullptr;
    kit::FpsController* controller = nullptr;
    kit::CollisionWorld* collision = nullptr;
    kit::PlayerCommand cmd;                // held every frame while set
    bool scripted = true;                  // false: the player's own controls decide
    std::vector<kit::PlayerCommand> seen;  // every frame's command, as the player's parts got it

    explicit PlayerScene(engine::HeadlessOptions options = {}) : t(options) {}

    // `extra` builds the rest of the scene (targets, walls) and may touch the player before start.
    void load(std::function<void(engine::Scene&, engine::GameObject& player)> extra = {},
              glm::vec3 start = {0, 0, 0}) {
        t.load("KitTest", [this, extra, start](engine::Scene& s) {
            auto& level = kit::LevelCollision::ensure(s);
            level.world.add_box(make_box({-100, -1, -100}, {100, 0, 100}));
            player = &kit::build_player(s, start);
            weapons = player->get<kit::WeaponList>();
            input = player->get<kit::PlayerInput>();
            controller = player->get<kit::FpsController>();
            collision = &level.world;
            input->on_command = [this](kit::PlayerCommand& c) {
                if (scripted) c = cmd;
                seen.push_back(c);
            };
            if (extra) extra(s, *player);
        });
    }

    // A target standing at `feet` with a body box and a head box above it.
    FakeTarget& add_target(engine::Scene& s, glm::vec3 feet, const char* name = "Target") {
        engine::GameObject& o = s.create(name);
        o.transform.set_local_position(feet);
        auto& target = o.add<FakeTarget>();
        auto& world = kit::LevelCollision::ensure(s).world;
        world.add_box(make_box(feet + glm::vec3(-0.4f, 0, -0.4f),
                               feet + glm::vec3(0.4f, 1.45f, 0.4f), kit::kCharacterLayer, &o));
        world.add_box(make_box(feet + glm::vec3(-0.2f, 1.45f, -0.2f),
                               feet + glm::vec3(0.2f, 1.85f, 0.2f), kit::kCharacterLayer, &o,
                               kit::BodyPart::head));
        return target;
    }

    // Fingers, in window pixels; each takes effect in the next frame.
    void touch_down(int id, glm::vec2 at) {
        t.world.inject_input([=](engine::Input& in) { in.touch_down(id, at); });
    }
    void touch_move(int id, glm::vec2 at) {
        t.world.inject_input([=](engine::Input& in) { in.touch_move(id, at); });
    }
    void touch_up(int id, glm::vec2 at) {
        t.world.inject_input([=](engine::Input& in) { in.touch_up(id, at); });
    }
    glm::vec2 centre_of(std::string_view control) {
        return t.world.canvas_to_screen(t.world.ui().find_element(control)->rect().centre());
    }

    // One frame with an edge (reload, switch, zoom, grenade, jump) pressed.
    void press(bool kit::PlayerCommand::*edge) {
        cmd.*edge = true;
        t.step();
        cmd.*edge = false;
    }
};

}  // namespace kit_testing
