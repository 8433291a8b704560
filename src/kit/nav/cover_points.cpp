/*
 * Turns the level's boxes into hiding places on the navigation mesh and picks one for a soldier.
 * CoverPoints::of builds the points once and keeps them with the scene's services. choose filters
 * and scores them, asking hides and firing_spot for the lines of sight, and returns an index that
 * take then marks as held. Building again replaces the list, so older indexes and holders are
 * lost.
 */
#include "kit/nav/cover_points.h"

#include <algorithm>
#include <cmath>

#include "engine/scene.h"
#include "kit/collision.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_mesh.h"
#include "kit/nav/nav_mesh_surface.h"

namespace kit {

namespace {

float flat_distance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

constexpr float kSnap = 0.35f;       // a point the mesh moves further than this is inside something
constexpr float kPeekReach = 3.0f;   // a corner further than this is no use for leaning out
constexpr float kMinApart = 0.8f;    // two points closer than this are one
constexpr float kBestRange = 14.0f;  // from where a soldier likes to fight

}  // namespace

void CoverPoints::build(const CollisionWorld& level, const NavMesh& mesh) {
    points_.clear();
    // Set before the mesh is tested, so built() tells that build has run, not that there are
    // points.
    built_ = true;
    if (!mesh.ready()) return;
    // The search reaches a little past kSnap sideways; the flat distance then decides whether the
    // mesh point is close enough.
    const glm::vec3 reach{kSnap + 0.2f, 1.2f, kSnap + 0.2f};
    auto snap = [&](glm::vec3 want, glm::vec3& on) {
        return mesh.nearest(want, on, nullptr, reach) && flat_distance(on, want) <= kSnap;
    };
    for (const Box& b : level.boxes()) {
        if (!(b.layers & kLevelLayer) || b.owner) continue;
        // The four upright faces: x = min / max (normal along x), z = min / max (along z).
        for (int face = 0; face < 4; ++face) {
            const bool along_x = face >= 2;  // the face runs along x (its normal is along z)
            const float sign = face % 2 == 0 ? -1.0f : 1.0f;
            const glm::vec3 normal = along_x ? glm::vec3(0, 0, sign) : glm::vec3(sign, 0, 0);
            const glm::vec3 tangent = along_x ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
            const float lo = along_x ? b.min.x : b.min.z, hi = along_x ? b.max.x : b.max.z;
            const float length = hi - lo;
            if (length <= 0.0f) continue;
            glm::vec3 face_centre = (b.min + b.max) * 0.5f;
            if (along_x)
                face_centre.z = sign < 0 ? b.min.z : b.max.z;
            else
                face_centre.x = sign < 0 ? b.min.x : b.max.x;
            // A face 5 long with spacing 2 gets two points, 1.25 and 3.75 from its low end. A face
            // shorter than the spacing still gets one, in its middle.
            const int n = std::max(1, int(length / spacing));
            for (int i = 0; i < n; ++i) {
                const float s = lo + (float(i) + 0.5f) * length / float(n);
                glm::vec3 at = face_centre + normal * clearance;
                if (along_x)
                    at.x = s;
                else
                    at.z = s;
                at.y = b.min.y;
                glm::vec3 on;
                if (!snap(at, on)) continue;
                // Height counts from the mesh where the soldier stands, not from the box's foot: a
                // box 1.5 high whose foot is 0.5 below the mesh gives 1.0 of cover, too little by
                // default. A box whose underside is more than 0.5 above the mesh is passed over
                // too.
                const float height = b.max.y - on.y;
                if (height < min_low_height || on.y < b.min.y - 0.5f) continue;
                bool near_other = false;
                // Looks through the points of all boxes so far, so where two boxes meet the first
                // point found stays.
                for (const CoverPoint& p : points_)
                    if (glm::distance(p.position, on) < kMinApart) near_other = true;
                if (near_other) continue;
                CoverPoint p;
                p.position = on;
                p.away = normal;
                p.low = height < min_tall_height;
                // Beyond each corner of the face, a little out from it.
                const float to_corner[2] = {s - lo, hi - s};
                const float dir[2] = {-1.0f, 1.0f};
                for (int k = 0; k < 2; ++k) {
                    // On the 5 long face, the point at 1.25 gets a peek at the near corner only,
                    // since the other is 3.75 away. The spot wanted lies 1.25 + 0.75 = 2.0 along
                    // the face, which is past the corner, and has_peek stays false if the mesh
                    // does not reach there.
                    if (to_corner[k] > kPeekReach) continue;
                    const glm::vec3 want =
                        on + tangent * dir[k] * (to_corner[k] + clearance + 0.1f) + normal * 0.1f;
                    p.has_peek[k] = snap(want, p.peek[k]);
                }
                points_.push_back(p);
            }
        }
    }
}

bool CoverPoints::hides(const CoverPoint& p, glm::vec3 threat, const CollisionWorld& level,
                        const CoverQuery& q) const {
    // Both the eye and a spot at half its height must be out of sight, so cover that hides the
    // head but shows the body is refused.
    const float eye = p.low ? q.crouch_eye : q.stand_eye;
    return !level.line_of_sight(threat, p.position + glm::vec3(0, eye, 0)) &&
           !level.line_of_sight(threat, p.position + glm::vec3(0, eye * 0.5f, 0));
}

int CoverPoints::firing_spot(const CoverPoint& p, glm::vec3 threat, const CollisionWorld& level,
                             const CoverQuery& q) const {
    const glm::vec3 up(0, q.stand_eye, 0);
    // Rising over a low box is tried before the corners. Shots are judged from standing eye height
    // in each case, also at a low box's corner.
    if (p.low && level.line_of_sight(threat, p.position + up)) return 2;
    for (int k = 0; k < 2; ++k)
        if (p.has_peek[k] && level.line_of_sight(threat, p.peek[k] + up)) return k;
    return -1;
}

int CoverPoints::choose(const CoverQuery& q, const CollisionWorld& level) const {
    const float self_to_threat = flat_distance(q.self, q.threat);
    int best = -1;
    float best_score = 1e30f;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const CoverPoint& p = points_[i];
        // A point the asker already holds stays in the running, so he can keep it.
        if (p.holder && p.holder != q.who) continue;
        const float d_self = flat_distance(p.position, q.self);
        if (d_self > q.radius) continue;
        const float d_threat = flat_distance(p.position, q.threat);
        if (d_threat < q.min_threat_distance) continue;
        // The box must stand between the point and the threat, not behind the point.
        const glm::vec3 to_threat = q.threat - p.position;
        if (glm::dot(glm::vec2(p.away.x, p.away.z), glm::vec2(to_threat.x, to_threat.z)) > 0.0f)
            continue;
        float score = d_self;
        // Lower scores win. In retreat, a point 10 away from him and 20 from the threat scores 10
        // - 16 = -6 and beats one 4 away and 10 from the threat, at 4 - 8 = -4.
        if (q.retreat) {
            if (d_threat < self_to_threat) continue;  // running away means away
            score -= 0.8f * d_threat;
        } else {
            // With the threat 20 away, points within 8 of it are refused. One 5 away from him and
            // 19 from the threat scores 5 + 0.4 * 5 = 7.
            if (d_threat < 0.5f * self_to_threat - 2.0f) continue;  // not a run past the threat
            score += 0.4f * std::abs(d_threat - kBestRange);
        }
        // The score can only grow from here on, so a point that is no better now can be dropped
        // before the line tests.
        if (score >= best_score) continue;  // the line tests last: they cost the most
        if (!hides(p, q.threat, level, q)) continue;
        if (firing_spot(p, q.threat, level, q) < 0) {
            if (!q.retreat) continue;
            // In retreat, a point that hides him but gives no shot is still allowed, at the price
            // of 4 more metres to run. The score has changed, so it is compared again.
            score += 4.0f;
            if (score >= best_score) continue;
        }
        best = int(i);
        best_score = score;
    }
    return best;
}

void CoverPoints::take(int index, const void* who) {
    // Letting go first means he holds one point at most, and an index of -1 simply gives up the
    // old one. The former holder is not looked at here; choose is what passes over points held by
    // others.
    release(who);
    if (index >= 0 && std::size_t(index) < points_.size()) points_[std::size_t(index)].holder = who;
}

void CoverPoints::release(const void* who) {
    if (!who) return;
    for (CoverPoint& p : points_)
        if (p.holder == who) p.holder = nullptr;
}

CoverPoints* CoverPoints::of(engine::Scene& scene) {
    if (CoverPoints* found = scene.services().find<CoverPoints>()) return found;
    const CollisionWorld* level = LevelCollision::find(scene);
    NavMeshSurface* surface = NavMeshSurface::find(scene);
    // Nothing is stored when a part is not ready, so a later call tries again.
    if (!level || !surface || !surface->ensure_built()) return nullptr;
    CoverPoints& made = scene.services().emplace<CoverPoints>();
    made.build(*level, surface->mesh());
    return &made;
}

}  // namespace kit
