// Trigger volumes: boxes that notice when something walks into them, without blocking anything.
// A `TriggerBody` is what they notice (a thrown object's box, the player's capsule); a
// `TriggerVolume` reports each entry once, to the components of its own object
// (`on_trigger_enter`) and to its `on_enter` callback, and each leaving (`on_trigger_exit`).
// A volume switched off forgets who was inside: switched on again around a body, it reports
// that body's entry anew. Checked after every update of the frame (late_update). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

// What trigger volumes notice. A box in its object's space (turned and scaled with it), or an
// upright capsule standing on its object's position, met as its upright bounding box, as the
// kit's movement meets walls.
class TriggerBody : public Component {
public:
    enum class Shape : std::uint8_t { box, capsule };
    Shape shape = Shape::box;
    glm::vec3 centre{0.0f};  // box: middle, in the object's space
    glm::vec3 size{1.0f};    // box: edge lengths, in the object's space
    float radius = 0.35f;    // capsule
    float height = 1.8f;     // capsule, feet to top

    // The world-space box of this body: centre, half extents and axes (unit columns).
    struct Box {
        glm::vec3 centre{0.0f};
        glm::vec3 half{0.5f};
        glm::mat3 axes{1.0f};
    };
    Box world_box() const;

    void on_enable() override;
    void on_disable() override;
};

class TriggerVolume : public Component {
public:
    glm::vec3 centre{0.0f};                      // in the object's space
    glm::vec3 size{1.0f};                        // edge lengths, in the object's space
    std::function<void(TriggerBody&)> on_enter;  // besides the object's on_trigger_enter

    bool contains(const TriggerBody& body) const;  // overlaps now, whether reported or not
    // Bodies inside as of the last check.
    const std::vector<TriggerBody*>& inside() const { return inside_; }
    TriggerBody::Box world_box() const;

    void on_enable() override;
    void on_disable() override;
    void late_update() override;

private:
    friend class TriggerBody;
    void forget(const TriggerBody& body);
    std::vector<TriggerBody*> inside_;
};

// The scene's bodies and volumes, kept as they are switched on and off (a scene service).
class TriggerSpace {
public:
    const std::vector<TriggerBody*>& bodies() const { return bodies_; }

private:
    friend class TriggerBody;
    friend class TriggerVolume;
    std::vector<TriggerBody*> bodies_;
    std::vector<TriggerVolume*> volumes_;
};

// True when two boxes (centre, half extents, axes) overlap: separating axis test.
bool boxes_overlap(const TriggerBody::Box& a, const TriggerBody::Box& b);

}  // namespace engine
