#include "engine/backend/sdl/meshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

// Round meshes by detail: the finest has enough segments that a capsule enemy looks round up
// close; the coarser ones are for the same shapes a few pixels across, where the finest would
// cost triangles smaller than a pixel.
struct Roundness {
    int segments;
    int rings_per_half;
};
constexpr Roundness kRoundness[kRoundDetails] = {{24, 8}, {12, 4}, {8, 3}};

void add_quad_face(MeshData& m, glm::vec3 normal, glm::vec3 right, glm::vec3 up, float offset) {
    const auto base = std::uint16_t(m.vertices.size());
    const glm::vec3 centre = normal * offset;
    m.vertices.push_back({centre - 0.5f * right - 0.5f * up, normal, {0, 1}});
    m.vertices.push_back({centre + 0.5f * right - 0.5f * up, normal, {1, 1}});
    m.vertices.push_back({centre + 0.5f * right + 0.5f * up, normal, {1, 0}});
    m.vertices.push_back({centre - 0.5f * right + 0.5f * up, normal, {0, 0}});
    for (int i : {0, 1, 2, 0, 2, 3})
        m.indices.push_back(std::uint16_t(base + i));
}

MeshData make_box() {
    MeshData m;
    // right x up = normal, so each face winds counter-clockwise seen from outside.
    add_quad_face(m, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.5f);
    add_quad_face(m, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.5f);
    add_quad_face(m, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0.5f);
    add_quad_face(m, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 0.5f);
    add_quad_face(m, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0.5f);
    add_quad_face(m, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f);
    return m;
}

MeshData make_plane() {
    MeshData m;
    add_quad_face(m, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0.0f);
    return m;
}

struct Ring {
    float latitude;  // radians, +pi/2 at the top
    float y_offset;  // the capsule pulls its hemispheres apart
};

// A surface of revolution of radius 0.5 through the given rings, top to bottom.
MeshData lathe(const std::vector<Ring>& rings, int segments) {
    MeshData m;
    const float top = 0.5f + rings.front().y_offset;
    const float height = top - (-0.5f + rings.back().y_offset);
    for (const Ring& ring : rings) {
        const float y = std::sin(ring.latitude);
        const float r = std::cos(ring.latitude);
        for (int s = 0; s <= segments; ++s) {
            const float longitude = glm::two_pi<float>() * float(s) / float(segments);
            const glm::vec3 n{r * std::cos(longitude), y, -r * std::sin(longitude)};
            const glm::vec3 p = 0.5f * n + glm::vec3(0, ring.y_offset, 0);
            m.vertices.push_back(
                {p, glm::normalize(n), {float(s) / float(segments), (top - p.y) / height}});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i + 1 < int(rings.size()); ++i) {
        for (int s = 0; s < segments; ++s) {
            const auto a = std::uint16_t(i * row + s), b = std::uint16_t(a + row);
            const auto c = std::uint16_t(b + 1), d = std::uint16_t(a + 1);
            // Skip the triangles that collapse to a point at the poles.
            if (i > 0 || rings[0].latitude < glm::half_pi<float>() - 1e-4f) {
                for (auto v : {a, b, d})
                    m.indices.push_back(v);
            }
            if (i + 2 < int(rings.size()) ||
                rings.back().latitude > -glm::half_pi<float>() + 1e-4f) {
                for (auto v : {d, b, c})
                    m.indices.push_back(v);
            }
        }
    }
    return m;
}

std::vector<Ring> hemisphere_rings(bool upper, float y_offset, int count) {
    std::vector<Ring> rings;
    for (int i = 0; i <= count; ++i) {
        const float t = float(i) / float(count);
        const float lat = upper ? glm::half_pi<float>() * (1.0f - t) : -glm::half_pi<float>() * t;
        rings.push_back({lat, y_offset});
    }
    return rings;
}

MeshData make_sphere(Roundness r) {
    auto rings = hemisphere_rings(true, 0.0f, r.rings_per_half);
    auto lower = hemisphere_rings(false, 0.0f, r.rings_per_half);
    rings.insert(rings.end(), lower.begin() + 1, lower.end());  // one shared equator
    return lathe(rings, r.segments);
}

MeshData make_capsule(Roundness r) {
    // The equator appears twice, 1 apart: the band between is the cylinder.
    auto rings = hemisphere_rings(true, 0.5f, r.rings_per_half);
    auto lower = hemisphere_rings(false, -0.5f, r.rings_per_half);
    rings.insert(rings.end(), lower.begin(), lower.end());
    return lathe(rings, r.segments);
}

}  // namespace

float round_detail_error(int detail) {
    const int segments = kRoundness[std::clamp(detail, 0, kRoundDetails - 1)].segments;
    return 1.0f - std::cos(glm::pi<float>() / float(segments));
}

MeshData make_unit_mesh(MeshKind kind, int detail) {
    const Roundness round = kRoundness[std::clamp(detail, 0, kRoundDetails - 1)];
    switch (kind) {
        case MeshKind::box:
            return make_box();
        case MeshKind::plane:
            return make_plane();
        case MeshKind::capsule:
            return make_capsule(round);
        case MeshKind::sphere:
            return make_sphere(round);
    }
    return make_box();
}

}  // namespace engine
