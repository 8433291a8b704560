#include "engine/backend/sdl/static_light.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

namespace engine {

namespace {

constexpr float kCell = 4.0f;      // metres: the grid the crowding boxes are filed under
constexpr float kThinnest = 0.1f;  // boxes thinner than this (marks on the ground) crowd nothing
constexpr int kMostTiles = 64;     // a face is cut into at most this many tiles a side

int cell_of(float v) {
    return int(std::floor(v / kCell));
}

// From a point on a box's surface into the box, through each face the point lies on: the foot
// of a wall standing on the floor is under the floor's top face and beside nothing else.
glm::vec3 into(glm::vec3 p, const auto& b) {
    constexpr float kOn = 1e-3f;
    glm::vec3 toward(0.0f);
    for (int a = 0; a < 3; ++a) {
        if (std::abs(p[a] - b.low[a]) < kOn) toward[a] += 1.0f;
        if (std::abs(p[a] - b.high[a]) < kOn) toward[a] -= 1.0f;
    }
    return toward;
}

}  // namespace

StaticLight::StaticLight(const std::vector<MeshDraw>& draws, bool bake)
    : draws_(draws), bake_(bake) {
    boxes_.resize(draws.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const MeshDraw& m = draws[i];
        if (m.mesh != MeshKind::box) continue;
        Box& b = boxes_[i];
        b.low = glm::vec3(1e30f);
        b.high = glm::vec3(-1e30f);
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f,
                                   (c & 4) ? 0.5f : -0.5f);
            const glm::vec3 w(m.model * glm::vec4(corner, 1.0f));
            b.low = glm::min(b.low, w);
            b.high = glm::max(b.high, w);
        }
        b.glow = m.unlit ? glm::vec3(m.colour.r, m.colour.g, m.colour.b) : glm::vec3(0.0f);
        if (m.unlit) glowing_.push_back(std::uint32_t(i));
        const glm::vec3 extent = b.high - b.low;
        if (std::min({extent.x, extent.y, extent.z}) < kThinnest) continue;
        for (int x = cell_of(b.low.x - kReach); x <= cell_of(b.high.x + kReach); ++x)
            for (int z = cell_of(b.low.z - kReach); z <= cell_of(b.high.z + kReach); ++z)
                cells_[cell_key(x, z)].push_back(std::uint32_t(i));
    }
}

template <typename Visit>
void StaticLight::near(glm::vec3 p, Visit visit) const {
    const auto it = cells_.find(cell_key(cell_of(p.x), cell_of(p.z)));
    if (it == cells_.end()) return;
    for (std::uint32_t i : it->second)
        visit(i, boxes_[i]);
}

float StaticLight::occlusion(glm::vec3 p, glm::vec3 n, std::size_t self) const {
    float crowd = 0.0f;
    near(p, [&](std::uint32_t i, const Box& b) {
        if (i == self) return;
        const glm::vec3 closest = glm::clamp(p, b.low, b.high);
        const float d = glm::distance(closest, p);
        if (d >= kReach) return;
        glm::vec3 toward = d > 1e-4f ? (closest - p) / d : into(p, b);
        const float length = glm::length(toward);
        if (length < 1e-6f) return;  // inside it: hidden anyway
        toward /= length;
        // What stands in front of the surface hides its sky; what lies behind it does not.
        const float facing = std::clamp((glm::dot(n, toward) + 1.0f) * 0.5f, 0.0f, 1.0f);
        const float fall = 1.0f - d / kReach;
        crowd += facing * fall * fall;
    });
    return kDarkest * std::min(1.0f, crowd * 1.6f);
}

glm::vec3 StaticLight::glow(glm::vec3 p, glm::vec3 n) const {
    glm::vec3 sum(0.0f);
    for (std::uint32_t i : glowing_) {
        const Box& b = boxes_[i];
        const glm::vec3 closest = glm::clamp(p, b.low, b.high);
        const glm::vec3 to = closest - p;
        const float d = glm::length(to);
        if (d >= kGlowReach || d < 1e-4f) continue;
        const float facing = std::max(0.0f, glm::dot(n, to / d));
        const float fall = 1.0f - d / kGlowReach;
        sum += b.glow * (facing * fall * fall * 0.9f);
    }
    return glm::min(sum, glm::vec3(1.0f));
}

// The cuts of a face's fine lattice (`count` + 1 lines along one axis) that the light needs:
// a line is left out when, on every line across, the colours there lie on the straight run
// between the kept lines either side, so the face looks the same with far fewer triangles.
// `colour(i, j)` is the colour at line i of this axis and line j of the other.
template <typename Colour>
std::vector<int> needed_cuts(int count, int across, Colour colour) {
    constexpr float kSame = 1.0f / 255.0f;  // under one step of an 8-bit channel
    auto straight = [&](int from, int to) {
        for (int i = from + 1; i < to; ++i) {
            const float t = float(i - from) / float(to - from);
            for (int j = 0; j <= across; ++j) {
                const glm::vec4 d = glm::mix(colour(from, j), colour(to, j), t) - colour(i, j);
                if (std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b), std::abs(d.a)}) > kSame)
                    return false;
            }
        }
        return true;
    };
    std::vector<int> cuts{0};
    int to = 1;
    while (to < count) {
        if (straight(cuts.back(), to + 1)) {
            ++to;
        } else {
            cuts.push_back(to);
            ++to;
        }
    }
    cuts.push_back(count);
    return cuts;
}

void StaticLight::append(std::size_t index, const MeshData& unit,
                         std::vector<StaticVertex>& vertices,
                         std::vector<std::uint32_t>& indices) const {
    const MeshDraw& m = draws_[index];
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(m.model));
    const bool lit = !m.unlit;
    auto vertex = [&](glm::vec3 local, glm::vec3 local_normal, glm::vec2 uv) {
        const glm::vec3 world(m.model * glm::vec4(local, 1.0f));
        glm::vec3 normal = normal_matrix * local_normal;
        if (glm::length(normal) > 0.0f) normal = glm::normalize(normal);
        glm::vec4 colour(m.colour);
        if (lit && bake_) {
            const float keep = 1.0f - occlusion(world, normal, index);
            const glm::vec3 tint = glm::vec3(keep) + glow(world, normal);
            colour = glm::vec4(glm::vec3(colour) * tint, colour.a);
        }
        return StaticVertex{world, normal, uv * m.uv_scale, colour, lit ? 1.0f : 0.0f};
    };
    // Boxes and planes are quads of four vertices (two triangles 0 1 2, 0 2 3): each is cut
    // into tiles so the light can vary across it. Round meshes keep their own vertices.
    const bool quads = m.mesh == MeshKind::box || m.mesh == MeshKind::plane;
    if (!quads) {
        const auto base = std::uint32_t(vertices.size());
        for (const MeshVertex& v : unit.vertices)
            vertices.push_back(vertex(v.position, v.normal, v.uv));
        for (std::uint16_t i : unit.indices)
            indices.push_back(base + i);
        return;
    }
    std::vector<StaticVertex> lattice;
    for (std::size_t q = 0; q + 3 < unit.vertices.size(); q += 4) {
        const MeshVertex* c = &unit.vertices[q];
        const glm::vec3 w0(m.model * glm::vec4(c[0].position, 1.0f));
        const glm::vec3 w1(m.model * glm::vec4(c[1].position, 1.0f));
        const glm::vec3 w3(m.model * glm::vec4(c[3].position, 1.0f));
        const int across = std::clamp(int(std::ceil(glm::distance(w0, w1) / kTile)), 1, kMostTiles);
        const int up = std::clamp(int(std::ceil(glm::distance(w0, w3) / kTile)), 1, kMostTiles);
        // The light at every tile corner; only the rows and columns it varies over are kept.
        lattice.clear();
        for (int j = 0; j <= up; ++j)
            for (int i = 0; i <= across; ++i) {
                const float s = float(i) / float(across), t = float(j) / float(up);
                const glm::vec3 bottom = glm::mix(c[0].position, c[1].position, s);
                const glm::vec3 top = glm::mix(c[3].position, c[2].position, s);
                const glm::vec2 uv_bottom = glm::mix(c[0].uv, c[1].uv, s);
                const glm::vec2 uv_top = glm::mix(c[3].uv, c[2].uv, s);
                lattice.push_back(
                    vertex(glm::mix(bottom, top, t), c[0].normal, glm::mix(uv_bottom, uv_top, t)));
            }
        auto at = [&](int i, int j) -> const glm::vec4& {
            return lattice[std::size_t(j) * std::size_t(across + 1) + std::size_t(i)].colour;
        };
        const std::vector<int> columns =
            needed_cuts(across, up, [&](int i, int j) { return at(i, j); });
        const std::vector<int> rows =
            needed_cuts(up, across, [&](int j, int i) { return at(i, j); });
        const auto base = std::uint32_t(vertices.size());
        for (int j : rows)
            for (int i : columns)
                vertices.push_back(
                    lattice[std::size_t(j) * std::size_t(across + 1) + std::size_t(i)]);
        const auto row = std::uint32_t(columns.size());
        for (std::size_t j = 0; j + 1 < rows.size(); ++j)
            for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
                const std::uint32_t a = base + std::uint32_t(j) * row + std::uint32_t(i);
                const std::uint32_t b = a + 1, d = a + row, e = d + 1;
                for (std::uint32_t k : {a, b, e, a, e, d})
                    indices.push_back(k);
            }
    }
}

}  // namespace engine
