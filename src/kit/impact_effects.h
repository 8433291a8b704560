// What a hit looks like: sparks and dust where a shot strikes the level, with a mark that fades a
// while later; a puff of blood on a body, a bigger spray on a head; a grenade's fire, smoke and
// debris. One per scene, everything pooled: after the scene is built, no effect asks the heap.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class MeshRenderer;
class ParticleEmitter;
class Scene;
}  // namespace engine

namespace kit {

class ImpactEffects : public engine::Component {
public:
    static constexpr int kMarks = 48;  // marks on walls and floors at once; the oldest goes
    float mark_seconds = 8.0f;         // a mark stays this long, then fades
    float mark_fade_seconds = 2.0f;

    // The scene's effects, made on first use.
    static ImpactEffects& ensure(engine::Scene& scene);
    static ImpactEffects* find(const engine::Scene& scene);

    // A shot struck the level at `point` on a face whose outward normal is `normal`.
    void level_hit(glm::vec3 point, glm::vec3 normal);
    // A shot going along `direction` struck a body (or its head) at `point`.
    void body_hit(glm::vec3 point, glm::vec3 direction, bool head);
    void grenade_burst(glm::vec3 centre, float radius);

    int marks_shown() const;

    void awake() override;
    void on_destroy() override;
    void update() override;

private:
    enum Kind { sparks, dust, blood, head, fire, smoke, debris, kKinds };
    struct Mark {
        engine::MeshRenderer* renderer = nullptr;
        double placed_at = -1.0;  // game time; -1: not shown
    };
    void burst(Kind kind, glm::vec3 at, glm::vec3 up, int count);

    std::array<engine::ParticleEmitter*, kKinds> emitters_{};
    std::array<Mark, kMarks> marks_{};
    int next_mark_ = 0;
};

}  // namespace kit
