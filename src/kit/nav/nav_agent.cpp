/*
 * Walks a character along the corners of a path. set_destination stores the goal and calls plan
 * when the old path will not do; plan fills corners_ and sets next_ to the corner to walk to. Each
 * update spends the frame's distance along those corners, then sets position, velocity and
 * heading. The other methods read or reset the same path.
 */
#include "kit/nav/nav_agent.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "engine/world.h"
#include "kit/nav/heading.h"
#include "kit/nav/nav_mesh_surface.h"

namespace kit {

namespace {

float flat_distance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

NavMeshSurface* NavAgent::mesh_surface() {
    // The surface found is kept, so the scene is searched again only while there is none. Null
    // also comes back when the mesh cannot be built, and callers then do without it.
    if (!surface) surface = NavMeshSurface::find(scene());
    if (surface && !surface->ensure_built()) return nullptr;
    return surface;
}

void NavAgent::start() {
    corners_.reserve(64);
    if (NavMeshSurface* s = mesh_surface()) {
        glm::vec3 on;
        // Starts on the mesh and notes which polygon it stands in.
        if (s->mesh().nearest(transform().position(), on, &poly_)) transform().set_position(on);
    }
}

bool NavAgent::plan() {
    // Noted even if no way is found, since later goals are compared with the one last planned for.
    planned_for_ = destination_;
    replan_timer_ = 0.0f;
    next_ = 0;
    NavMeshSurface* s = mesh_surface();
    if (!s) {  // no mesh: straight there
        corners_.clear();
        corners_.push_back(destination_);
        no_way_ = false;
        return true;
    }
    no_way_ = !s->mesh().find_path(transform().position(), destination_, corners_);
    if (!no_way_ && corners_.size() > 1) next_ = 1;  // the first corner is where it stands
    return !no_way_;
}

bool NavAgent::set_destination(glm::vec3 point) {
    destination_ = point;
    has_destination_ = true;
    // Re-plan only when the goal moved enough to matter, and not every frame while it moves.
    const float moved = glm::distance(point, planned_for_);
    // A goal that moved 1 metre keeps the path until it is 0.25 seconds old; one that moved 3 or
    // more is planned for at once. After a failure each call tries again.
    if (!no_way_ && has_path() && (moved < 0.5f || (moved < 3.0f && replan_timer_ < 0.25f)))
        return true;
    return plan();
}

void NavAgent::stop() {
    has_destination_ = false;
    corners_.clear();
    next_ = 0;
    no_way_ = false;
    velocity_ = glm::vec3(0.0f);
}

void NavAgent::warp(glm::vec3 point) {
    // Cleared first, so that on_mesh() is not left true from the old place.
    poly_ = 0;
    if (NavMeshSurface* s = mesh_surface()) s->mesh().nearest(point, point, &poly_);
    transform().set_position(point);
    if (has_destination_) plan();
}

bool NavAgent::arrived() const {
    // Having no way counts as arrived too, so only set_destination's result tells a failure from a
    // finished walk.
    if (!has_destination_ || no_way_ || !has_path()) return true;
    return remaining_distance() <= stopping_distance;
}

float NavAgent::remaining_distance() const {
    if (!has_path()) return 0.0f;
    glm::vec3 at = transform().position();
    float d = 0.0f;
    // Adds up the legs still to walk, heights left out, as update does when it measures its steps.
    for (std::size_t i = next_; i < corners_.size(); ++i) {
        d += flat_distance(at, corners_[i]);
        at = corners_[i];
    }
    return d;
}

void NavAgent::face(glm::vec3 direction, float dt) {
    direction.y = 0.0f;
    if (glm::dot(direction, direction) < 1e-6f) return;
    const float want = std::atan2(-direction.x, -direction.z);  // forward is -Z
    const glm::vec3 f = facing(transform());
    const float have = std::atan2(-f.x, -f.z);
    // Takes the short way round: from -170 to 170 degrees the plain difference is 340, which
    // becomes -20.
    float diff = std::remainder(want - have, 6.2831853f);
    const float max_turn = glm::radians(angular_speed) * dt;
    diff = std::clamp(diff, -max_turn, max_turn);
    transform().set_rotation(glm::angleAxis(have + diff, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void NavAgent::update() {
    // Reset first, so that each early return below leaves the agent reported as standing.
    velocity_ = glm::vec3(0.0f);
    const float dt = world().time().delta_time();
    replan_timer_ += dt;
    if (!has_destination_ || is_stopped || dt <= 0.0f || !has_path()) return;
    // The way is old and the goal has moved since: find it again.
    if (replan_timer_ > 0.25f && glm::distance(destination_, planned_for_) >= 0.5f && !plan())
        return;

    NavMeshSurface* s = mesh_surface();
    const glm::vec3 start = transform().position();
    glm::vec3 at = start;
    float budget = speed * dt;
    // What is left of the distance carries on round a corner in the same frame: with 0.35 to spend
    // and a corner 0.1 ahead, 0.25 goes into the next leg.
    while (budget > 0.0f && next_ < corners_.size()) {
        const glm::vec3 corner = corners_[next_];
        const float d = flat_distance(at, corner);
        const bool last = next_ + 1 == corners_.size();
        const float stop_at = last ? stopping_distance : 0.0f;
        // The small minimum keeps the division by d below away from zero. At the last corner next_
        // stays put, so the path still exists after arrival.
        if (d <= std::max(stop_at, 1e-3f)) {
            if (last) break;
            ++next_;
            continue;
        }
        // The last leg ends at the stopping distance, not on the goal itself.
        const float step = std::min(budget, d - stop_at);
        glm::vec3 to = at + (corner - at) * (step / d);
        if (s) {
            to = s->mesh().move_along(at, to, poly_);
        } else {
            to.y = at.y;
        }
        budget -= step;
        // Gaining under a tenth of the step means the way is blocked. plan replaces the corners,
        // so the loop ends and the new way is walked from the next frame.
        if (flat_distance(to, at) < step * 0.1f) {  // pushed against the edge of the mesh
            at = to;
            plan();
            break;
        }
        at = to;
    }
    transform().set_position(at);
    // Measured from the ground really covered, so an agent held up by an edge reports less than
    // its set speed.
    velocity_ = (at - start) / dt;
    if (update_rotation) face(at - start, dt);
}

}  // namespace kit
