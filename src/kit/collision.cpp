#include "kit/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

constexpr float kTouch = 1e-4f;  // boxes closer than this count as touching, not overlapping

// Ray against one box by slabs. `t` is the entry distance (0 when the origin is inside).
bool ray_box(glm::vec3 origin, glm::vec3 dir, const Box& b, float max_t, float& t,
             glm::vec3& normal) {
    float t_enter = 0.0f, t_exit = max_t;
    int enter_axis = -1;
    float enter_sign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(dir[a]) < 1e-12f) {
            if (origin[a] < b.min[a] || origin[a] > b.max[a]) return false;
            continue;
        }
        const float inv = 1.0f / dir[a];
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
    return int(boxes_.size()) - 1;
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
}

bool CollisionWorld::raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, RayHit& hit,
                             std::uint32_t layers, const engine::GameObject* ignore) const {
    const float len = glm::length(direction);
    if (len < 1e-12f || !(max_distance > 0.0f)) return false;
    const glm::vec3 dir = direction / len;
    float best = max_distance;
    int best_index = -1;
    glm::vec3 best_normal{0.0f};
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (!enabled_[i] || !(b.layers & layers)) continue;
        if (ignore && b.owner == ignore) continue;
        float t;
        glm::vec3 n;
        if (ray_box(origin, dir, b, best, t, n) && (best_index < 0 || t < best)) {
            best = t;
            best_index = int(i);
            best_normal = n;
        }
    }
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
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (!enabled_[i] || !(b.layers & kLevelLayer)) continue;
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
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (!enabled_[i] || !(b.layers & kLevelLayer)) continue;
        bool overlap = true;
        for (int a = 0; a < 3; ++a)
            if (b.max[a] <= lo[a] + kTouch || b.min[a] >= hi[a] - kTouch) overlap = false;
        if (overlap) return true;
    }
    return false;
}

float CollisionWorld::ground_height(glm::vec3 at, float fallback) const {
    float best = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (!enabled_[i] || !(b.layers & kLevelLayer)) continue;
        if (at.x < b.min.x || at.x > b.max.x || at.z < b.min.z || at.z > b.max.z) continue;
        if (b.max.y <= at.y + 1e-3f) best = std::max(best, b.max.y);
    }
    return std::isfinite(best) ? best : fallback;
}

Box world_bounds(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi) {
    glm::vec3 a(std::numeric_limits<float>::max()), b(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z,
                          1.0f};
        const glm::vec3 w = glm::vec3(m * c);
        a = glm::min(a, w);
        b = glm::max(b, w);
    }
    Box box;
    box.min = a;
    box.max = b;
    return box;
}

}  // namespace kit
