#include "engine/backend/sdl/static_light.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

namespace engine {

namespace {

constexpr float kCell = 4.0f;      // metres: the grid the crowding boxes are filed under
constexpr float kThinnest = 0.1f;  // boxes thinner than this (marks on the ground) crowd nothing
constexpr int kMostTiles = 64;     // a face is cut into at most this many tiles a side

// A face's light is simplified in blocks of this many tiles a side: small enough that a crate
// cuts up only the ground near it, large enough that open ground stays in few triangles.
constexpr int kBlockTiles = 6;
constexpr std::uint32_t kNotEmitted = ~std::uint32_t(0);

// Where a cell's four corners are in its outline, and which of its sides (side k runs from
// corner k to the next) carry a neighbour's vertices as well.
struct Corners {
    std::size_t at[4] = {0, 0, 0, 0};
    bool split[4] = {false, false, false, false};
};

// A cell of a tiled face as triangles wound like its outline `ring`. A whole cell is the usual
// two; one with vertices along its sides is a fan from a corner whose own sides have none, or
// from its middle when every corner has one.
void fill_cell(const std::vector<std::uint32_t>& ring, const Corners& corners,
               std::vector<StaticVertex>& vertices, std::vector<std::uint32_t>& indices) {
    const std::size_t n = ring.size();
    if (n == 4) {
        for (std::size_t k : {0, 1, 2, 0, 2, 3})
            indices.push_back(ring[k]);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        if (corners.split[k] || corners.split[(k + 3) % 4]) continue;
        const std::size_t apex = corners.at[k];
        for (std::size_t m = 1; m + 1 < n; ++m)
            for (std::size_t v : {apex, (apex + m) % n, (apex + m + 1) % n})
                indices.push_back(ring[v]);
        return;
    }
    StaticVertex middle = vertices[ring[corners.at[0]]];
    const StaticVertex& a = vertices[ring[corners.at[0]]];
    const StaticVertex& e = vertices[ring[corners.at[2]]];
    const StaticVertex& b = vertices[ring[corners.at[1]]];
    const StaticVertex& d = vertices[ring[corners.at[3]]];
    middle.position = 0.5f * (a.position + e.position);
    middle.uv = 0.5f * (a.uv + e.uv);
    middle.colour = 0.25f * (a.colour + b.colour + d.colour + e.colour);
    const auto centre = std::uint32_t(vertices.size());
    vertices.push_back(middle);
    for (std::size_t m = 0; m < n; ++m)
        for (std::uint32_t v : {centre, ring[m], ring[(m + 1) % n]})
            indices.push_back(v);
}

// Cuts each line on its own leaves the light right along every row and column, yet a cell
// whose corners twist (one dark corner by a crate) is drawn wrong inside whichever way its
// diagonal runs. Such a cell is cut again through its worst point until every point of the
// fine lattice is drawn within a step of its light, whatever the cell's triangles are.
template <typename Colour>
void keep_cells_flat(std::vector<int>& columns, std::vector<int>& rows, Colour colour) {
    constexpr float kSame = 1.0f / 255.0f;
    auto off = [](const glm::vec4& d) {
        return std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b), std::abs(d.a)});
    };
    for (;;) {
        float worst = kSame;
        int worst_i = -1, worst_j = -1;
        for (std::size_t y = 0; y + 1 < rows.size(); ++y)
            for (std::size_t x = 0; x + 1 < columns.size(); ++x) {
                const int c0 = columns[x], c1 = columns[x + 1], r0 = rows[y], r1 = rows[y + 1];
                if (c1 - c0 < 2 && r1 - r0 < 2) continue;
                const glm::vec4 a = colour(c0, r0), b = colour(c1, r0), e = colour(c1, r1),
                                d = colour(c0, r1);
                for (int j = r0; j <= r1; ++j)
                    for (int i = c0; i <= c1; ++i) {
                        const float s = float(i - c0) / float(c1 - c0);
                        const float t = float(j - r0) / float(r1 - r0);
                        // Split along a-e and along b-d.
                        const glm::vec4 one =
                            s >= t ? a + s * (b - a) + t * (e - b) : a + t * (d - a) + s * (e - d);
                        const glm::vec4 other =
                            s + t <= 1.0f ? a + s * (b - a) + t * (d - a)
                                          : e + (1.0f - s) * (d - e) + (1.0f - t) * (b - e);
                        const float error =
                            std::max(off(one - colour(i, j)), off(other - colour(i, j)));
                        if (error > worst) {
                            worst = error;
                            // Cut through the point, or beside it when it lies on a cut.
                            worst_i = i > c0 && i < c1 ? i : c0 + (c1 - c0) / 2;
                            worst_j = j > r0 && j < r1 ? j : r0 + (r1 - r0) / 2;
                        }
                    }
            }
        if (worst_i < 0) return;
        for (auto [cuts, v] : {std::pair{&columns, worst_i}, std::pair{&rows, worst_j}}) {
            const auto at = std::lower_bound(cuts->begin(), cuts->end(), v);
            if (at == cuts->end() || *at != v) cuts->insert(at, v);
        }
    }
}

// Whether the light differs across a face's tile corners: a face lit alike all over keeps its
// light per vertex, which spares a texture read a pixel.
bool varies(const std::vector<StaticVertex>& lattice) {
    for (const StaticVertex& v : lattice) {
        const glm::vec4 d = glm::abs(v.colour - lattice.front().colour);
        if (std::max({d.r, d.g, d.b, d.a}) > 1.0f / 255.0f) return true;
    }
    return false;
}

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
                         std::vector<StaticVertex>& vertices, std::vector<std::uint32_t>& indices,
                         LightMap* map, std::vector<std::uint32_t>* mapped) const {
    const MeshDraw& m = draws_[index];
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(m.model));
    const bool lit = !m.unlit;
    auto world_normal = [&](glm::vec3 local_normal) {
        const glm::vec3 normal = normal_matrix * local_normal;
        return glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
    };
    // What the bake does to a point's colour.
    auto tint_at = [&](glm::vec3 world, glm::vec3 normal) {
        if (!lit || !bake_) return glm::vec3(1.0f);
        return glm::vec3(1.0f - occlusion(world, normal, index)) + glow(world, normal);
    };
    auto unbaked = [&](glm::vec3 local, glm::vec3 normal, glm::vec2 uv) {
        return StaticVertex{glm::vec3(m.model * glm::vec4(local, 1.0f)), normal, uv * m.uv_scale,
                            glm::vec4(m.colour), lit ? 1.0f : 0.0f};
    };
    auto vertex = [&](glm::vec3 local, glm::vec3 local_normal, glm::vec2 uv) {
        StaticVertex v = unbaked(local, world_normal(local_normal), uv);
        v.colour = glm::vec4(glm::vec3(v.colour) * tint_at(v.position, v.normal), v.colour.a);
        return v;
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
        const std::size_t face_vertices = vertices.size(), face_indices = indices.size();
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
        // Each block of the face keeps only the lines its own light varies over, so a crate
        // fine-cuts the ground round it, not a row and a column across the whole level.
        const int blocks_across = (across + kBlockTiles - 1) / kBlockTiles;
        const int blocks_up = (up + kBlockTiles - 1) / kBlockTiles;
        std::vector<std::vector<int>> columns(std::size_t(blocks_across) * std::size_t(blocks_up));
        std::vector<std::vector<int>> rows(columns.size());
        auto block = [&](int bi, int bj) {
            return std::size_t(bj) * std::size_t(blocks_across) + std::size_t(bi);
        };
        for (int bj = 0; bj < blocks_up; ++bj)
            for (int bi = 0; bi < blocks_across; ++bi) {
                const int i0 = bi * kBlockTiles, i1 = std::min(across, i0 + kBlockTiles);
                const int j0 = bj * kBlockTiles, j1 = std::min(up, j0 + kBlockTiles);
                std::vector<int>& c = columns[block(bi, bj)];
                std::vector<int>& r = rows[block(bi, bj)];
                c = needed_cuts(i1 - i0, j1 - j0, [&](int i, int j) { return at(i0 + i, j0 + j); });
                r = needed_cuts(j1 - j0, i1 - i0, [&](int j, int i) { return at(i0 + i, j0 + j); });
                for (int& v : c)
                    v += i0;
                for (int& v : r)
                    v += j0;
                keep_cells_flat(c, r, at);
            }
        // Lattice points become vertices once, shared by every block that uses them.
        std::vector<std::uint32_t> emitted(lattice.size(), kNotEmitted);
        auto vertex_at = [&](int i, int j) {
            const std::size_t l = std::size_t(j) * std::size_t(across + 1) + std::size_t(i);
            if (emitted[l] == kNotEmitted) {
                emitted[l] = std::uint32_t(vertices.size());
                vertices.push_back(lattice[l]);
            }
            return emitted[l];
        };
        std::vector<std::uint32_t> ring;
        for (int bj = 0; bj < blocks_up; ++bj)
            for (int bi = 0; bi < blocks_across; ++bi) {
                const std::vector<int>& c = columns[block(bi, bj)];
                const std::vector<int>& r = rows[block(bi, bj)];
                for (std::size_t y = 0; y + 1 < r.size(); ++y)
                    for (std::size_t x = 0; x + 1 < c.size(); ++x) {
                        const int c0 = c[x], c1 = c[x + 1], r0 = r[y], r1 = r[y + 1];
                        // The cell's outline counter-clockwise from (c0, r0), as the two
                        // triangles of a whole cell wind. On a side shared with a neighbouring
                        // block, that block's cuts along it are vertices here too: a vertex on
                        // the middle of another triangle's edge opens pixel cracks at the seam.
                        ring.clear();
                        Corners corners;
                        // From lattice point (i, j) along (di, dj) to the next corner; `cuts`:
                        // the neighbour's along this side, if it has one.
                        auto side = [&](int k, int i, int j, int di, int dj, int length,
                                        const std::vector<int>* cuts) {
                            corners.at[k] = ring.size();
                            ring.push_back(vertex_at(i, j));
                            if (!cuts) return;
                            const std::size_t before = ring.size();
                            // Along the side: each cut is a column (dj 0) or a row (di 0).
                            const int from = di != 0 ? i : j;
                            const int step = di + dj;
                            for (int t = 1; t < length; ++t) {
                                const int v = from + step * t;
                                if (std::binary_search(cuts->begin(), cuts->end(), v))
                                    ring.push_back(di != 0 ? vertex_at(v, j) : vertex_at(i, v));
                            }
                            corners.split[k] = ring.size() > before;
                        };
                        const bool bottom = y == 0 && bj > 0;
                        const bool right = x + 2 == c.size() && bi + 1 < blocks_across;
                        const bool top = y + 2 == r.size() && bj + 1 < blocks_up;
                        const bool left = x == 0 && bi > 0;
                        side(0, c0, r0, 1, 0, c1 - c0,
                             bottom ? &columns[block(bi, bj - 1)] : nullptr);
                        side(1, c1, r0, 0, 1, r1 - r0, right ? &rows[block(bi + 1, bj)] : nullptr);
                        side(2, c1, r1, -1, 0, c1 - c0,
                             top ? &columns[block(bi, bj + 1)] : nullptr);
                        side(3, c0, r1, 0, -1, r1 - r0, left ? &rows[block(bi - 1, bj)] : nullptr);
                        fill_cell(ring, corners, vertices, indices);
                    }
            }
        int map_x = 0, map_y = 0;
        if (!map || !mapped || (indices.size() - face_indices) / 3 <= kMostTiledTriangles ||
            !varies(lattice) || !map->place(across + 1, up + 1, map_x, map_y))
            continue;
        // Too many tiles: the face reads its light from the map, in a few large pieces.
        vertices.resize(face_vertices);
        indices.resize(face_indices);
        const glm::vec3 normal = world_normal(c[0].normal);
        for (int j = 0; j <= up; ++j)
            for (int i = 0; i <= across; ++i)
                map->set(
                    map_x + i, map_y + j,
                    tint_at(
                        lattice[std::size_t(j) * std::size_t(across + 1) + std::size_t(i)].position,
                        normal));
        const int pieces_across = int(std::ceil(glm::distance(w0, w1) / kPiece));
        const int pieces_up = int(std::ceil(glm::distance(w0, w3) / kPiece));
        const auto first = std::uint32_t(vertices.size());
        for (int b = 0; b <= pieces_up; ++b)
            for (int a = 0; a <= pieces_across; ++a) {
                const float s = float(a) / float(pieces_across), t = float(b) / float(pieces_up);
                const glm::vec3 local = glm::mix(glm::mix(c[0].position, c[1].position, s),
                                                 glm::mix(c[3].position, c[2].position, s), t);
                StaticVertex v = unbaked(
                    local, normal,
                    glm::mix(glm::mix(c[0].uv, c[1].uv, s), glm::mix(c[3].uv, c[2].uv, s), t));
                // Texel centres are the tile corners.
                v.light_uv = {(float(map_x) + 0.5f + s * float(across)) / float(LightMap::kWidth),
                              (float(map_y) + 0.5f + t * float(up)) / float(LightMap::kHeight)};
                vertices.push_back(v);
            }
        auto grid = [&](int a, int b) {
            return first + std::uint32_t(b * (pieces_across + 1) + a);
        };
        for (int b = 0; b < pieces_up; ++b)
            for (int a = 0; a < pieces_across; ++a) {
                const std::uint32_t q[4] = {grid(a, b), grid(a + 1, b), grid(a + 1, b + 1),
                                            grid(a, b + 1)};
                for (int k : {0, 1, 2, 0, 2, 3})
                    mapped->push_back(q[k]);
            }
    }
}

bool LightMap::place(int w, int h, int& x, int& y) {
    if (w > kWidth) return false;
    if (shelf_x_ + w > kWidth) {
        shelf_y_ += shelf_height_;
        shelf_x_ = 0;
        shelf_height_ = 0;
    }
    if (shelf_y_ + h > kHeight) return false;
    x = shelf_x_;
    y = shelf_y_;
    shelf_x_ += w;
    shelf_height_ = std::max(shelf_height_, h);
    used_texels += w * h;
    return true;
}

void LightMap::set(int x, int y, glm::vec3 tint) {
    std::uint8_t* t = &rgba[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
    for (int c = 0; c < 3; ++c)
        t[c] = std::uint8_t(std::clamp(std::lround(tint[c] * kOne), 0l, 255l));
    t[3] = 255;
}

glm::vec3 LightMap::sample(glm::vec2 uv) const {
    const float fx = uv.x * kWidth - 0.5f, fy = uv.y * kHeight - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float wx = fx - float(x0), wy = fy - float(y0);
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, kWidth - 1);
        y = std::clamp(y, 0, kHeight - 1);
        const std::uint8_t* t = &rgba[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
        return glm::vec3(t[0], t[1], t[2]) / float(kOne);
    };
    return glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), wx),
                    glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), wx), wy);
}

}  // namespace engine
