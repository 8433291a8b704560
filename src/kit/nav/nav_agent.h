// Moves a character over the scene's navigation mesh towards a destination, around walls, at a
// set speed, turning to face where it walks. Without a mesh it walks straight at the level.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "kit/nav/nav_mesh.h"

namespace kit {

class NavMeshSurface;

class NavAgent : public engine::Component {
public:
    float speed = 3.5f;                 // metres per second
    float angular_speed = 540.0f;       // degrees per second of turning to face the way
    float stopping_distance = 0.25f;    // arrived when this close
    bool update_rotation = true;        // false: someone else aims the character
    bool is_stopped = false;            // keeps the way but does not move
    NavMeshSurface* surface = nullptr;  // null: the scene's

    // Asks for a way to `point`; false when there is none (the agent then stands). A destination
    // close to the current one keeps the way already found.
    bool set_destination(glm::vec3 point);
    void stop();                 // forgets the destination
    void warp(glm::vec3 point);  // stands there at once (on the mesh)
    bool has_destination() const { return has_destination_; }
    glm::vec3 destination() const { return destination_; }
    bool path_pending() const { return false; }  // ways are found at once
    bool has_path() const { return next_ < corners_.size(); }
    // Arrived, or has nowhere to go.
    bool arrived() const;
    float remaining_distance() const;
    glm::vec3 velocity() const { return velocity_; }
    bool on_mesh() const { return poly_ != 0; }

    void start() override;
    void update() override;

private:
    bool plan();
    void face(glm::vec3 direction, float dt);
    NavMeshSurface* mesh_surface();

    std::vector<glm::vec3> corners_;
    std::size_t next_ = 0;
    glm::vec3 destination_{0.0f};
    glm::vec3 planned_for_{0.0f};
    bool has_destination_ = false;
    bool no_way_ = false;
    float replan_timer_ = 0.0f;
    NavPoly poly_ = 0;
    glm::vec3 velocity_{0.0f};
};

}  // namespace kit
