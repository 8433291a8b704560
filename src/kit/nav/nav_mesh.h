// Where enemies can walk: a navigation mesh made from the level's solid boxes, with path and
// surface queries. Built once when a scene loads; queries keep their buffers, so a steady fight
// asks for no memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "kit/collision.h"

namespace kit {

struct NavMeshSettings {
    float cell_size = 0.25f;       // metres across a voxel
    float cell_height = 0.1f;      // metres up a voxel
    float agent_height = 1.8f;     // headroom an enemy needs
    float agent_radius = 0.4f;     // kept away from walls by this much
    float agent_max_climb = 0.4f;  // steps and kerbs it walks up
    bool ground_plane = true;      // the level's ground is a plane, not a box
    float ground_y = 0.0f;         // height of that plane
    float margin = 2.0f;           // ground around the boxes' extent
    // The level's own extent, when it has one: the ground plane covers at least this.
    bool has_bounds = false;
    glm::vec3 bounds_min{0.0f}, bounds_max{0.0f};
    std::uint32_t layers = kLevelLayer;  // which boxes are the level
};

using NavPoly = std::uint64_t;  // a polygon of the mesh; 0: none

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Replaces the mesh. False (and an error line) when nothing walkable came out of `boxes`.
    bool build(const std::vector<Box>& boxes, const NavMeshSettings& settings = {});
    // The mesh data `build` would set up, without setting it up: what a level's bake holds.
    // False (and an error line) as for `build`.
    static bool bake(const std::vector<Box>& boxes, const NavMeshSettings& settings,
                     std::vector<std::uint8_t>& data, int* polygons = nullptr);
    // Replaces the mesh with baked data. False (and an error line) when it cannot be set up.
    bool load(std::span<const std::uint8_t> data, const NavMeshSettings& settings, int polygons);
    void clear();
    bool ready() const;
    int polygon_count() const;
    const NavMeshSettings& settings() const { return settings_; }

    // The point of the mesh nearest to `p` within `reach` (half extents); false when none.
    bool nearest(glm::vec3 p, glm::vec3& on_mesh, NavPoly* poly = nullptr,
                 glm::vec3 reach = {1.5f, 3.0f, 1.5f}) const;
    // The corners of a way from `from` to `to` (the last corner is `to` on the mesh). False, with
    // no corners, when no way reaches `to`: another island, a closed room, off the mesh.
    bool find_path(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners) const;
    // Slides from `from` (on `poly`) towards `to` along the mesh, never leaving it; returns the
    // new point at the mesh's height and updates `poly`.
    glm::vec3 move_along(glm::vec3 from, glm::vec3 to, NavPoly& poly) const;
    // The height of the mesh's surface over `p` (its x and z) on `poly`; none when `p` is not
    // over that polygon.
    std::optional<float> height(NavPoly poly, glm::vec3 p) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    NavMeshSettings settings_;
};

}  // namespace kit
