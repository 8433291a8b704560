// The unit meshes every MeshDraw scales into place, built once on the CPU and uploaded by the
// renderer: box 1 x 1 x 1, plane 1 x 1 in XZ facing +Y, capsule 1 wide and 2 tall, sphere 1 wide,
// all centred on the origin, counter-clockwise when seen from outside.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/draw_list.h"

namespace engine {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;  // v = 0 at the top, like texture rows
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  // triangles
};

// Capsules and spheres come in kRoundDetails levels of detail, 0 the finest; boxes and planes
// are the same at every level.
constexpr int kRoundDetails = 3;
MeshData make_unit_mesh(MeshKind kind, int detail = 0);
// How far the outline of a round mesh of `detail` falls inside the true circle, as a share of
// its radius: the renderer picks the coarsest level whose error is under a pixel's fraction.
float round_detail_error(int detail);

}  // namespace engine
