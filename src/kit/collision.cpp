#include "kit/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

constexpr float kTouch = 1e-4f;  // boxes closer than this count as touching, not overlapping

// A ray as every box meets it: the inverse of each direction component worked out once, and the
// upright box its reach sweeps, a little wider, for a cheap early miss.
struct Ray {
    glm::vec3 origin, dir, inv;
    glm::vec3 lo, hi;

    Ray(glm::vec3 o, glm::vec3 d, float reach) : origin(o), dir(d) {
        for (int a = 0; a < 3; ++a)
            inv[a] = std::abs(d[a]) < 1e-12f ? 0.0f : 1.0f / d[a];
        const glm::vec3 end = o + d * reach;
        // Far wider than any rounding of the slab test below, so a box outside is surely missed.
        const glm::vec3 pad = 0.01f + 1e-5f * glm::max(glm::abs(o), glm::abs(end));
        lo = glm::min(o, end) - pad;
        hi = glm::max(o, end) + pad;
    }
    bool may_reach(const Box& b) const {
        return b.max.x >= lo.x && b.min.x <= hi.x && b.max.y >= lo.y && b.min.y <= hi.y &&
               b.max.z >= lo.z && b.min.z <= hi.z;
    }
};

// Ray against one box by slabs. `t` is the entry distance (0 when the origin is inside).
bool ray_box(const Ray& r, const Box& b, float max_t, float& t, glm::vec3& normal) {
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
    if (box.layers & kLevelLayer) level_.push_back(index);
    return index;
}

void CollisionWorld::move_box(int index, glm::vec3 min, glm::vec3 max) {
    if (index < 0 || index >= int(boxes_.size())) return;
    boxes_[index].min = glm::min(min, max);
    boxes_[index].max = glm::max(min, max);
}

void CollisionWorld::set_box_enabled(int index, bool enabled) {
    if (index < 0 || index >= int(boxes_.size())) return;
    enabled_[index] = enabled;
}

void CollisionWorld::clear() {
    boxes_.clear();
    enabled_.clear();
    level_.clear();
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
    auto test = [&](std::size_t i) {
        const Box& b = boxes_[i];
        if (!enabled_[i] || !(b.layers & layers) || !ray.may_reach(b)) return;
        if (ignore && b.owner == ignore) return;
        float t;
        glm::vec3 n;
        if (ray_box(ray, b, best, t, n) && (best_index < 0 || t < best)) {
            best = t;
            best_index = int(i);
            best_normal = n;
        }
    };
    // Boxes in the order they were added either way, so a tie goes to the same box.
    if ((layers & ~kLevelLayer) == 0)
        for (int i : level_)
            test(std::size_t(i));
    else
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            test(i);
    if (best_index < 0) return false;
    hit.distance = best;
    hit.point = origin + dir * best;
    hit.normal = best_normal;
    hit.box = best_index;
    hit.owner = boxes_[best_index].owner;
    return true;
}

bool CollisionWorld::line_of_sight(glm::vec3 from, glm::vec3 to) const {
    const glm::vec3 d = to - from;
    const float dist = glm::length(d);
    if (dist < 1e-6f) return true;
    RayHit hit;
    // A wall that the target stands against does not hide it.
    return !raycast(from, d, dist - kTouch, hit, kLevelLayer);
}

float CollisionWorld::sweep_axis(glm::vec3 feet, float radius, float height, int axis,
                                 float amount) const {
    if (amount == 0.0f) return 0.0f;
    const glm::vec3 lo{feet.x - radius, feet.y, feet.z - radius};
    const glm::vec3 hi{feet.x + radius, feet.y + height, feet.z + radius};
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    float allowed = amount;
    for (const int i : level_) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)]) continue;
        if (b.max[o1] <= lo[o1] + kTouch || b.min[o1] >= hi[o1] - kTouch) continue;
        if (b.max[o2] <= lo[o2] + kTouch || b.min[o2] >= hi[o2] - kTouch) continue;
        if (amount > 0.0f) {
            if (b.min[axis] >= hi[axis] - kTouch)
                allowed = std::min(allowed, std::max(0.0f, b.min[axis] - hi[axis]));
        } else {
            if (b.max[axis] <= lo[axis] + kTouch)
                allowed = std::max(allowed, std::min(0.0f, b.max[axis] - lo[axis]));
        }
        // A box already overlapped on this axis too is left alone, so a capsule placed inside
        // one can still walk out of it.
    }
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
    for (const int i : level_) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)]) continue;
        bool overlap = true;
        for (int a = 0; a < 3; ++a)
            if (b.max[a] <= lo[a] + kTouch || b.min[a] >= hi[a] - kTouch) overlap = false;
        if (overlap) return true;
    }
    return false;
}

float CollisionWorld::ground_height(glm::vec3 at, float fallback) const {
    float best = -std::numeric_limits<float>::infinity();
    for (const int i : level_) {
        const Box& b = boxes_[std::size_t(i)];
        if (!enabled_[std::size_t(i)]) continue;
        if (at.x < b.min.x || at.x > b.max.x || at.z < b.min.z || at.z > b.max.z) continue;
        if (b.max.y <= at.y + 1e-3f) best = std::max(best, b.max.y);
    }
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
