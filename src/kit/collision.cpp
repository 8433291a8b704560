#include "kit/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

// A ray as every box meets it: the inverse of each direction component worked out once, and the
// upright box its reach sweeps, a little wider, for a cheap early miss.
struct CollisionWorld::Ray {
    glm::vec3 origin, dir, inv;
    glm::vec3 lo, hi;
    glm::vec3 pad;

    Ray(glm::vec3 o, glm::vec3 d, float reach) : origin(o), dir(d) {
        for (int a = 0; a < 3; ++a)
            inv[a] = std::abs(d[a]) < 1e-12f ? 0.0f : 1.0f / d[a];
        const glm::vec3 end = o + d * reach;
        // Far wider than any rounding of the slab test below, so a box outside is surely missed.
        pad = 0.01f + 1e-5f * glm::max(glm::abs(o), glm::abs(end));
        lo = glm::min(o, end) - pad;
        hi = glm::max(o, end) + pad;
    }
    glm::vec3 at(float t) const { return origin + dir * t; }
    bool may_reach(const Box& b) const {
        return b.max.x >= lo.x && b.min.x <= hi.x && b.max.y >= lo.y && b.min.y <= hi.y &&
               b.max.z >= lo.z && b.min.z <= hi.z;
    }
};

namespace {

constexpr float kTouch = 1e-4f;  // boxes closer than this count as touching, not overlapping

// Ray against one box by slabs. `t` is the entry distance (0 when the origin is inside).
bool ray_box(const CollisionWorld::Ray& r, const Box& b, float max_t, float& t, glm::vec3& normal) {
    const glm::vec3 origin = r.origin, dir = r.dir;
    float t_enter = 0.0f, t_exit = max_t;
    int enter_axis = -1;
    float enter_sign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(dir[a]) < 1e-12f) {
            if (origin[a] < b.min[a] || origin[a] > b.max[a]) return false;
            continue;
        }
        const float inv = r.inv[a];
        float t0 = (b.min[a] - origin[a]) * inv;
        float t1 = (b.max[a] - origin[a]) * inv;
        float sign = -1.0f;  // entering through the min face: normal points to -axis
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > t_enter) {
            t_enter = t0;
            enter_axis = a;
            enter_sign = sign;
        }
        t_exit = std::min(t_exit, t1);
        if (t_enter > t_exit) return false;
    }
    t = t_enter;
    normal = glm::vec3(0.0f);
    if (enter_axis >= 0)
        normal[enter_axis] = enter_sign;
    else
        normal = -dir;  // started inside: the hit faces the shooter
    return true;
}

}  // namespace

int CollisionWorld::add_box(const Box& b) {
    Box box = b;
    box.min = glm::min(b.min, b.max);
    box.max = glm::max(b.min, b.max);
    boxes_.push_back(box);
    enabled_.push_back(true);
    const int index = int(boxes_.size()) - 1;
    if (box.layers & kLevelLayer) {
        level_.push_back(index);
        grid_stale_ = true;
    } else {
        others_.push_back(index);
    }
    return index;
}

void CollisionWorld::move_box(int index, glm::vec3 min, glm::vec3 max) {
    if (index < 0 || index >= int(boxes_.size())) return;
    boxes_[index].min = glm::min(min, max);
    boxes_[index].max = glm::max(min, max);
    if (boxes_[index].layers & kLevelLayer) grid_stale_ = true;
}

void CollisionWorld::set_box_enabled(int index, bool enabled) {
    if (index < 0 || index >= int(boxes_.size())) return;
    enabled_[index] = enabled;
}

void CollisionWorld::clear() {
    boxes_.clear();
    enabled_.clear();
    level_.clear();
    others_.clear();
    grid_stale_ = true;
}

namespace {

constexpr float kCell = 8.0f;         // metres: measured best for the sight lines of a fight
constexpr int kMaxCellsAcross = 128;  // a larger level gets larger cells
constexpr float kGridMargin = 1.0f;   // a ray this far outside every level box meets none

}  // namespace

void CollisionWorld::build_grid() const {
    grid_stale_ = false;
    Grid& g = grid_;
    g.nx = g.nz = 0;
    g.first.clear();
    g.items.clear();
    seen_.assign(boxes_.size(), 0);
    query_ = 0;
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const int i : level_) {
        const Box& b = boxes_[std::size_t(i)];
        // A box that is not all finite: every query meets every level box, as without a grid.
        if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) return;
        lo = glm::min(lo, glm::vec2(b.min.x, b.min.z));
        hi = glm::max(hi, glm::vec2(b.max.x, b.max.z));
    }
    if (level_.empty()) return;
    const glm::vec2 size = hi - lo;
    g.origin = lo;
    g.cell = std::max({kCell, size.x / float(kMaxCellsAcross), size.y / float(kMaxCellsAcross)});
    g.nx = std::min(kMaxCellsAcross, int(size.x / g.cell) + 1);
    g.nz = std::min(kMaxCellsAcross, int(size.y / g.cell) + 1);
    // Two passes, counting then filling, so that each cell's boxes lie together in index order.
    g.first.assign(std::size_t(g.nx) * std::size_t(g.nz) + 1, 0);
    auto cells_of = [&](const Box& b, auto&& each) {
        const int x0 = cell_x(b.min.x), x1 = cell_x(b.max.x);
        const int z0 = cell_z(b.min.z), z1 = cell_z(b.max.z);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                each(z * g.nx + x);
    };
    for (const int i : level_)
        cells_of(boxes_[std::size_t(i)], [&](int c) { ++g.first[std::size_t(c) + 1]; });
    for (std::size_t c = 1; c < g.first.size(); ++c)
        g.first[c] += g.first[c - 1];
    g.items.resize(std::size_t(g.first.back()));
    std::vector<int> fill(g.first.begin(), g.first.end() - 1);
    for (const int i : level_)
        cells_of(boxes_[std::size_t(i)],
                 [&](int c) { g.items[std::size_t(fill[std::size_t(c)]++)] = i; });
}

namespace {

// The cell over `at` along one axis of the grid, clamped to it; a point that is not a number
// takes the first (it meets no box anyway).
int cell_of(float at, float origin, float cell, int cells) {
    const float f = std::floor((at - origin) / cell);
    if (!(f > 0.0f)) return 0;
    return f < float(cells - 1) ? int(f) : cells - 1;
}

}  // namespace

int CollisionWorld::cell_x(float x) const {
    return cell_of(x, grid_.origin.x, grid_.cell, grid_.nx);
}

int CollisionWorld::cell_z(float z) const {
    return cell_of(z, grid_.origin.y, grid_.cell, grid_.nz);
}

template <class Visit>
void CollisionWorld::level_boxes_along(const Ray& ray, float reach, Visit&& visit) const {
    if (grid_stale_) build_grid();
    const Grid& g = grid_;
    // A ray that is not a number, or no grid: every level box, as the slab test would meet them.
    if (g.nx == 0 || !std::isfinite(ray.origin.x + ray.origin.z + ray.dir.x + ray.dir.z)) {
        for (const int i : level_)
            if (visit(i)) return;
        return;
    }
    // The part of the ray over the level's ground, with room to spare.
    float t0 = 0.0f, t1 = reach;
    const glm::vec2 lo = g.origin - kGridMargin;
    const glm::vec2 hi = g.origin + glm::vec2(float(g.nx), float(g.nz)) * g.cell + kGridMargin;
    for (int k = 0; k < 2; ++k) {
        const int a = k * 2;  // x, then z
        if (ray.inv[a] == 0.0f) {
            if (ray.origin[a] < lo[k] || ray.origin[a] > hi[k]) return;
            continue;
        }
        float ta = (lo[k] - ray.origin[a]) * ray.inv[a];
        float tb = (hi[k] - ray.origin[a]) * ray.inv[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1)) return;
    next_query();
    // Along the ray a cell's width of ground at a time; each stretch, widened as the ray's own
    // early-miss box is, visits the cells under it. Along an axis the slab test takes the ray
    // to be parallel to, it stays where it starts.
    const float along_x = ray.inv.x == 0.0f ? 0.0f : std::abs(ray.dir.x);
    const float along_z = ray.inv.z == 0.0f ? 0.0f : std::abs(ray.dir.z);
    const int stretches = int(std::max(along_x, along_z) * (t1 - t0) / g.cell) + 1;
    const float step = (t1 - t0) / float(stretches);
    for (int s = 0; s < stretches; ++s) {
        glm::vec3 p = ray.at(t0 + step * float(s));
        glm::vec3 q = ray.at(s + 1 == stretches ? t1 : t0 + step * float(s + 1));
        if (along_x == 0.0f) p.x = q.x = ray.origin.x;
        if (along_z == 0.0f) p.z = q.z = ray.origin.z;
        const glm::vec3 pad = ray.pad + 1e-3f;
        if (visit_cells({std::min(p.x, q.x) - pad.x, std::min(p.z, q.z) - pad.z},
                        {std::max(p.x, q.x) + pad.x, std::max(p.z, q.z) + pad.z}, visit))
            return;
    }
}

template <class Visit>
bool CollisionWorld::visit_cells(glm::vec2 lo, glm::vec2 hi, Visit& visit) const {
    const Grid& g = grid_;
    const int x0 = cell_x(lo.x), x1 = cell_x(hi.x), z0 = cell_z(lo.y), z1 = cell_z(hi.y);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const std::size_t c = std::size_t(z) * std::size_t(g.nx) + std::size_t(x);
            for (int k = g.first[c]; k < g.first[c + 1]; ++k) {
                const int i = g.items[std::size_t(k)];
                if (seen_[std::size_t(i)] == query_) continue;
                seen_[std::size_t(i)] = query_;
                if (visit(i)) return true;
            }
        }
    return false;
}

void CollisionWorld::next_query() const {
    if (++query_ == 0) {  // the marks came round again: forget the old ones
        std::fill(seen_.begin(), seen_.end(), 0u);
        query_ = 1;
    }
}

template <class Visit>
void CollisionWorld::level_boxes_over(glm::vec2 lo, glm::vec2 hi, bool widen, Visit&& visit) const {
    if (grid_stale_) build_grid();
    // A region that is not a number, or no grid: every level box, in order.
    if (grid_.nx == 0 || !std::isfinite(lo.x + lo.y + hi.x + hi.y)) {
        for (const int i : level_)
            if (visit(i)) return;
        return;
    }
    // Wider than any rounding of the tests the boxes then meet, and than their touching margin.
    const float pad = !widen ? 0.0f
                             : 0.01f + 1e-5f * std::max({std::abs(lo.x), std::abs(lo.y),
                                                         std::abs(hi.x), std::abs(hi.y)});
    next_query();
    visit_cells(lo - pad, hi + pad, visit);
}

bool CollisionWorld::raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, RayHit& hit,
                             std::uint32_t layers, const engine::GameObject* ignore) const {
    const float len = glm::length(direction);
    if (len < 1e-12f || !(max_distance > 0.0f)) return false;
    const glm::vec3 dir = direction / len;
    const Ray ray(origin, dir, max_distance);
    float best = max_distance;
    int best_index = -1;
    glm::vec3 best_normal{0.0f};
    auto test = [&](int i) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)] || !(b.layers & layers) || !ray.may_reach(b)) return false;
        if (ignore && b.owner == ignore) return false;
        float t;
        glm::vec3 n;
        // Met in any order, the nearest box wins and a tie goes to the one added first.
        if (ray_box(ray, b, best, t, n) &&
            (best_index < 0 || t < best || (t == best && i < best_index))) {
            best = t;
            best_index = i;
            best_normal = n;
        }
        return false;
    };
    level_boxes_along(ray, max_distance, test);
    if (layers & ~kLevelLayer)
        for (const int i : others_)
            test(i);
    if (best_index < 0) return false;
    hit.distance = best;
    hit.point = origin + dir * best;
    hit.normal = best_normal;
    hit.box = best_index;
    hit.owner = boxes_[std::size_t(best_index)].owner;
    return true;
}

bool CollisionWorld::line_of_sight(glm::vec3 from, glm::vec3 to) const {
    const glm::vec3 d = to - from;
    const float dist = glm::length(d);
    if (dist < 1e-6f) return true;
    // A wall that the target stands against does not hide it.
    const float reach = dist - kTouch;
    if (!(reach > 0.0f)) return true;
    const Ray ray(from, d / dist, reach);
    bool blocked = false;
    level_boxes_along(ray, reach, [&](int i) {
        const Box& b = boxes_[std::size_t(i)];
        float t;
        glm::vec3 n;
        blocked = enabled_[std::size_t(i)] && ray.may_reach(b) && ray_box(ray, b, reach, t, n);
        return blocked;  // any wall will do
    });
    return !blocked;
}

float CollisionWorld::sweep_axis(glm::vec3 feet, float radius, float height, int axis,
                                 float amount) const {
    if (amount == 0.0f) return 0.0f;
    const glm::vec3 lo{feet.x - radius, feet.y, feet.z - radius};
    const glm::vec3 hi{feet.x + radius, feet.y + height, feet.z + radius};
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    float allowed = amount;
    // Only boxes over the ground the capsule covers on its way can stop it; met in any order, the
    // nearest still gives the same bits.
    glm::vec3 reach_lo = lo, reach_hi = hi;
    (amount > 0.0f ? reach_hi : reach_lo)[axis] += amount;
    level_boxes_over({reach_lo.x, reach_lo.z}, {reach_hi.x, reach_hi.z}, true, [&](int i) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)]) return false;
        if (b.max[o1] <= lo[o1] + kTouch || b.min[o1] >= hi[o1] - kTouch) return false;
        if (b.max[o2] <= lo[o2] + kTouch || b.min[o2] >= hi[o2] - kTouch) return false;
        if (amount > 0.0f) {
            if (b.min[axis] >= hi[axis] - kTouch)
                allowed = std::min(allowed, std::max(0.0f, b.min[axis] - hi[axis]));
        } else {
            if (b.max[axis] <= lo[axis] + kTouch)
                allowed = std::max(allowed, std::min(0.0f, b.max[axis] - lo[axis]));
        }
        // A box already overlapped on this axis too is left alone, so a capsule placed inside
        // one can still walk out of it.
        return false;
    });
    return allowed;
}

glm::vec3 CollisionWorld::move_flat(glm::vec3 feet, float radius, float height,
                                    glm::vec2 xz) const {
    feet.x += sweep_axis(feet, radius, height, 0, xz.x);
    feet.z += sweep_axis(feet, radius, height, 2, xz.y);
    return feet;
}

glm::vec3 CollisionWorld::move_capsule(glm::vec3 feet, float radius, float height, glm::vec3 delta,
                                       bool& grounded, float step_height) const {
    const glm::vec2 want{delta.x, delta.z};
    const bool on_ground_before = sweep_axis(feet, radius, height, 1, -0.02f) > -0.02f;

    glm::vec3 p = move_flat(feet, radius, height, want);
    const float want_len = glm::length(want);
    auto flat_dist = [&](glm::vec3 q) {
        return glm::length(glm::vec2(q.x - feet.x, q.z - feet.z));
    };
    if (step_height > 0.0f && on_ground_before && flat_dist(p) + 1e-4f < want_len) {
        // Blocked: try the same walk lifted over a kerb, then settle back down onto it.
        glm::vec3 s = feet;
        const float up = sweep_axis(s, radius, height, 1, step_height);
        s.y += up;
        s = move_flat(s, radius, height, want);
        s.y += sweep_axis(s, radius, height, 1, -up);
        if (flat_dist(s) > flat_dist(p) + 1e-4f) p = s;
    }

    const float dy = sweep_axis(p, radius, height, 1, delta.y);
    p.y += dy;
    if (delta.y < 0.0f && dy > delta.y)
        grounded = true;  // the fall was stopped by something underneath
    else
        grounded = sweep_axis(p, radius, height, 1, -0.02f) > -0.02f;
    return p;
}

bool CollisionWorld::capsule_blocked(glm::vec3 feet, float radius, float height) const {
    const glm::vec3 lo{feet.x - radius, feet.y, feet.z - radius};
    const glm::vec3 hi{feet.x + radius, feet.y + height, feet.z + radius};
    bool blocked = false;
    level_boxes_over({lo.x, lo.z}, {hi.x, hi.z}, true, [&](int i) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)]) return false;
        bool overlap = true;
        for (int a = 0; a < 3; ++a)
            if (b.max[a] <= lo[a] + kTouch || b.min[a] >= hi[a] - kTouch) overlap = false;
        blocked = overlap;
        return blocked;
    });
    return blocked;
}

float CollisionWorld::ground_height(glm::vec3 at, float fallback) const {
    float best = -std::numeric_limits<float>::infinity();
    // The boxes of the one cell under the point, in the order they were added: the highest top,
    // and of equal tops the same one, as a look at every box would find.
    level_boxes_over({at.x, at.z}, {at.x, at.z}, false, [&](int i) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)]) return false;
        if (at.x < b.min.x || at.x > b.max.x || at.z < b.min.z || at.z > b.max.z) return false;
        if (b.max.y <= at.y + 1e-3f) best = std::max(best, b.max.y);
        return false;
    });
    return std::isfinite(best) ? best : fallback;
}

Box world_bounds(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi) {
    // Each world coordinate of a corner is (m0*x + m1*y) + (m2*z + m3), summed as glm sums it.
    // A rounded sum never falls when one of its terms rises, so the least (greatest) of the
    // eight corners takes the least (greatest) of each term: the same bits as transforming all
    // eight corners, for a quarter of the work.
    Box box;
    for (int i = 0; i < 3; ++i) {
        const float x0 = m[0][i] * lo.x, x1 = m[0][i] * hi.x;
        const float y0 = m[1][i] * lo.y, y1 = m[1][i] * hi.y;
        const float z0 = m[2][i] * lo.z, z1 = m[2][i] * hi.z;
        box.min[i] = (std::min(x0, x1) + std::min(y0, y1)) + (std::min(z0, z1) + m[3][i]);
        box.max[i] = (std::max(x0, x1) + std::max(y0, y1)) + (std::max(z0, z1) + m[3][i]);
    }
    return box;
}

}  // namespace kit
