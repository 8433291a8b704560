/*
 * Bends a frame's look input toward the living character closest to the crosshair. assist() asks
 * target() for that character's angular offset, then slows the look and adds a pull, both fading
 * to nothing at the edge of the circle that reach() gives. The camera, weapons and collision world
 * are looked up in start(), and without a camera or a collision world the look passes through
 * unchanged. The on/off switch is one value shared by all instances.
 */
#include "kit/aim_assist.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/collision.h"
#include "kit/damage.h"
#include "kit/level_collision.h"
#include "kit/weapons.h"

namespace kit {

namespace {
bool g_enabled = true;
}  // namespace

void AimAssist::set_enabled(bool on) {
    g_enabled = on;
}

bool AimAssist::enabled() {
    return g_enabled;
}

void AimAssist::start() {
    // Only null fields are looked up, so whatever was assigned beforehand stays.
    if (!camera) camera = game_object().get_in_children<engine::Camera>();
    if (!weapons) weapons = game_object().get<WeaponList>();
    if (!collision) collision = LevelCollision::find(scene());
}

float AimAssist::reach() const {
    // A zoomed view shows the same screen circle as a smaller angle.
    if (!weapons || !weapons->zoomed() || !camera) return radius;
    // With a radius of 6, a base view of 60 degrees and a zoomed one of 20, the circle is 2
    // degrees. The floor of 1 keeps a zero base_fov from dividing.
    return radius * camera->field_of_view / std::max(1.0f, weapons->base_fov);
}

bool AimAssist::target(glm::vec2& offset_degrees) const {
    if (!camera || !collision) return false;
    const engine::Transform& eye = camera->transform();
    const glm::vec3 from = eye.position();
    const glm::mat4 to_eye = glm::inverse(eye.world_matrix());
    // Starts as the edge of the circle and shrinks to each better candidate, so one comparison
    // serves both limits.
    float best = reach();
    bool found = false;
    const auto& boxes = collision->boxes();
    for (int i = 0; i < int(boxes.size()); ++i) {
        const Box& b = boxes[std::size_t(i)];
        if (!(b.layers & kCharacterLayer) || !b.owner || !collision->box_enabled(i)) continue;
        const Damageable* d = b.owner->get_in_parent<Damageable>();
        if (!d || !d->IsAlive()) continue;
        const glm::vec3 centre = (b.min + b.max) * 0.5f;
        const glm::vec3 local = glm::vec3(to_eye * glm::vec4(centre, 1.0f));
        // The camera looks along its own -Z, so the sign is flipped; anything behind or almost at
        // the eye is dropped before the angles are taken.
        const float ahead = -local.z;
        if (ahead <= 0.1f || ahead > max_distance) continue;
        const glm::vec2 off{glm::degrees(std::atan2(local.x, ahead)),
                            glm::degrees(std::atan2(local.y, ahead))};
        const float angle = glm::length(off);
        // The angle is compared first, so a sight ray is cast only for a box that would win.
        if (angle >= best || !collision->line_of_sight(from, centre)) continue;
        best = angle;
        offset_degrees = off;
        found = true;
    }
    return found;
}

glm::vec2 AimAssist::assist(glm::vec2 look, bool firing) const {
    if (!g_enabled || !is_active_and_enabled()) return look;
    const bool looking = look != glm::vec2(0.0f);
    if (!looking && !firing) return look;
    glm::vec2 off;
    if (!target(off)) return look;
    const bool scoped = weapons && weapons->scoped();
    const float reach = this->reach();
    // 1 on the crosshair, 0 at the edge. target() accepts only angles below reach(), so the
    // divisor is above zero here.
    const float near = 1.0f - std::clamp(glm::length(off) / reach, 0.0f, 1.0f);
    const float hold = scoped ? slow * 0.6f : slow;
    // With hold 0.45 and an enemy halfway out, near is 0.5 and the look keeps 1 - 0.55 * 0.5 =
    // 0.725 of its speed.
    look *= 1.0f - (1.0f - hold) * near;
    const float rate = pull * (scoped ? scoped_strength : 1.0f);
    const float dt = world().time().delta_time();
    // At rate 2.5 and a 0.02 second frame the pull is 5 % of the offset, times near. The cap at 1
    // stops a long frame from carrying the aim past the target.
    look += off * std::min(1.0f, rate * dt) * near;
    return look;
}

}  // namespace kit
