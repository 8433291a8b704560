/*
 * Keeps a small table of named parameters and, once a frame in late_update, turns them into
 * motion. The jump parameter is read first and lifts the whole object along a parabola; the state
 * parameter then picks a swing or aim pose that the limbs ease toward. Parameters are appended and
 * never removed, so an index into the table stays valid while a pointer may not. The limb pivots
 * are held by plain pointer and must live as long as the animator is updated.
 */
#include "kit/animator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "engine/world.h"

namespace kit {

namespace {

constexpr float kSettledDegrees = 0.01f;

// Equal to the bit: a turn of -0 degrees is not taken for one of +0.
bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool same_bits(const glm::quat& a, const glm::quat& b) {
    return same_bits(a.w, b.w) && same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

}  // namespace

const Animator::Param* Animator::find(std::string_view name) const {
    for (const Param& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// The returned reference lasts only until another parameter is added, since growing the vector can
// move its elements.
Animator::Param& Animator::slot(std::string_view name) {
    for (Param& p : params_)
        if (p.name == name) return p;
    params_.push_back(Param{std::string(name)});
    return params_.back();
}

const Animator::Param* Animator::find_kept(int& kept, const std::string& name) const {
    // The name is compared each time because the parameter names are public strings that can be
    // changed while running. A failed search leaves -1, so a parameter added later is still found.
    if (kept >= 0 && params_[std::size_t(kept)].name == name) return &params_[std::size_t(kept)];
    const Param* p = find(name);
    kept = p ? int(p - params_.data()) : -1;
    return p;
}

int Animator::id(std::string_view name) {
    return int(&slot(name) - params_.data());
}

void Animator::set_int(int id, int value) {
    // at() throws for an id outside the table, including a negative one, which turns into a huge
    // index.
    Param& p = params_.at(std::size_t(id));
    p.i = value;
    // An int is mirrored into the float, so get_float reads it too; set_float does not touch the
    // int.
    p.f = float(value);
}
void Animator::set_bool(int id, bool value) {
    params_.at(std::size_t(id)).b = value;
}
void Animator::set_int(std::string_view name, int value) {
    set_int(id(name), value);
}
void Animator::set_bool(std::string_view name, bool value) {
    set_bool(id(name), value);
}
void Animator::set_float(std::string_view name, float value) {
    slot(name).f = value;
}
int Animator::get_int(std::string_view name) const {
    const Param* p = find(name);
    return p ? p->i : 0;
}
bool Animator::get_bool(std::string_view name) const {
    const Param* p = find(name);
    return p ? p->b : false;
}
float Animator::get_float(std::string_view name) const {
    const Param* p = find(name);
    return p ? p->f : 0.0f;
}

void Animator::add_limb(engine::GameObject& pivot, bool arm, int phase) {
    // Only the lowest bit of the phase counts, so 2 acts as 0 and 3 as 1.
    limbs_.push_back(Limb{&pivot, arm, phase & 1});
}

void Animator::late_update() {
    const float dt = world().time().delta_time();
    const Param* jump_param = find_kept(jump_kept_, jump_parameter);
    const bool jump = jump_param && jump_param->b;
    // Only the change from false to true starts a hop: holding the parameter does not repeat it,
    // while a new change in mid-air starts over from the ground.
    if (jump && !was_jump_) hop_age_ = 0.0f;
    was_jump_ = jump;
    float hop = 0.0f;
    if (hop_age_ >= 0.0f) {
        hop_age_ += dt;
        // Progress from 0 to 1, the divisor kept above zero. The arc 4 * height * u * (1 - u)
        // peaks at u 0.5, where a height of 0.8 gives 4 * 0.8 * 0.25 = 0.8.
        const float u = hop_age_ / std::max(1e-3f, hop_seconds);
        if (u >= 1.0f)
            hop_age_ = -1.0f;
        else
            hop = 4.0f * hop_height * u * (1.0f - u);
    }
    // The old offset is tested too, so the frame that lands still runs this once and takes the
    // last lift off.
    if (hop != 0.0f || hop_ != 0.0f) {
        glm::vec3 place = transform().local_position();
        // Exact equality tells whether the height is still the one written here. If 2.5 was
        // written with a hop of 0.5, finding 2.5 gives a base of 2, while finding 3 means
        // something else placed the figure and 3 is the base.
        const float base = place.y == written_y_ ? place.y - hop_ : place.y;
        place.y = base + hop;
        transform().set_local_position(place);
        written_y_ = place.y;
        hop_ = hop;
    }
    const Param* state_param = find_kept(state_kept_, state_parameter);
    const int state = state_param ? state_param->i : 0;
    float swing = 0.0f, cycles_per_second = 0.0f;
    if (state == kAnimWalk) {
        swing = walk_swing_degrees;
        cycles_per_second = 1.4f;
    } else if (state == kAnimRun) {
        swing = run_swing_degrees;
        cycles_per_second = 2.4f;
    }
    // Wrapped to one turn so the float keeps its precision. Standing or shooting adds nothing, so
    // a walk resumes at the point in its cycle where it stopped.
    phase_ = std::fmod(phase_ + dt * cycles_per_second * 6.2831853f, 6.2831853f);
    // A frame of 1/60 second closes a fifth of the remaining angle; from 1/12 second upward the
    // limb reaches its pose at once.
    const float blend = std::min(1.0f, dt * 12.0f);  // eases between poses instead of snapping
    // The limbs of one side swing by one sine: the two sines once a frame, not once a limb.
    float sine[2] = {0.0f, 0.0f};
    if (state != kAnimShoot && swing > 0.0f && !limbs_.empty()) {
        sine[0] = std::sin(phase_ + 0.0f);
        // Half a turn later than the first, so the left and right limbs swing opposite ways.
        sine[1] = std::sin(phase_ + 3.1415927f);
    }
    for (Limb& l : limbs_) {
        float target = 0.0f;
        if (state == kAnimShoot) {
            target = l.arm ? aim_degrees : 0.0f;
        } else if (swing > 0.0f) {
            const float s = sine[l.phase ? 1 : 0];
            target = swing * (l.arm ? -s : s);  // an arm swings against the leg on its side
        }
        l.angle += (target - l.angle) * blend;
        // Within a hair of the pose it is in the pose: a limb eased to rest stops turning
        // instead of creeping on for seconds.
        if (std::abs(target - l.angle) < kSettledDegrees) l.angle = target;
        engine::Transform& pivot = l.pivot->transform;
        // Both the angle and the pivot's present rotation have to match: if other code has turned
        // the pivot, the pose is written again even though the angle is unchanged.
        if (l.shown_once && same_bits(l.angle, l.shown_angle) &&
            same_bits(pivot.local_rotation(), l.shown))
            continue;
        pivot.set_local_rotation(
            glm::angleAxis(glm::radians(l.angle), glm::vec3(1.0f, 0.0f, 0.0f)));
        l.shown_angle = l.angle;
        // Read back from the transform, so the next comparison is against what it really holds.
        l.shown = pivot.local_rotation();
        l.shown_once = true;
    }
}

}  // namespace kit
