/*
 * Shows hits with objects made once and used again. awake registers the component as the scene's
 * service, then makes one particle emitter for each kind and a ring of hidden marks. The hit
 * methods move and turn an emitter through burst, and level_hit also takes the next mark of the
 * ring. update ages the marks by game time, fades them and hides them. awake must have run before
 * level_hit, which uses a mark's renderer without testing it for null.
 */
#include "kit/impact_effects.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace kit {

namespace {

using engine::Colour;
using engine::ParticleSettings;

// The turn that takes +y to `up`.
glm::quat facing_up(glm::vec3 up) {
    // `up` must have unit length, since the dot product is used as a cosine. The cross product
    // vanishes when `up` is parallel to y, so those two cases get fixed answers: no turn, or a
    // half turn about x. For up = (1, 0, 0), d is 0 and the result is 90 degrees about -z.
    const glm::vec3 from(0, 1, 0);
    const float d = glm::dot(from, up);
    if (d > 0.9999f) return glm::quat(1, 0, 0, 0);
    if (d < -0.9999f) return glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
    return glm::angleAxis(std::acos(d), glm::normalize(glm::cross(from, up)));
}

// The random spreads follow from the base values: a life of 0.25 varies by 0.075 and a speed of 7
// by 2.8.
ParticleSettings look(int pool, float life, float speed, float spread, glm::vec3 gravity,
                      float size0, float size1, Colour c0, Colour c1) {
    ParticleSettings s;
    s.max_particles = pool;
    s.lifetime = life;
    s.lifetime_spread = life * 0.3f;
    s.speed = speed;
    s.speed_spread = speed * 0.4f;
    s.spread_degrees = spread;
    s.gravity = gravity;
    s.start_size = size0;
    s.end_size = size1;
    s.start_colour = c0;
    s.end_colour = c1;
    return s;
}

const glm::vec3 kFall{0, -9.81f, 0};

}  // namespace

ImpactEffects& ImpactEffects::ensure(engine::Scene& scene) {
    // A later call finds the same component only because awake registers it with the scene's
    // services.
    if (ImpactEffects* fx = find(scene)) return *fx;
    return scene.create("ImpactEffects").add<ImpactEffects>();
}

ImpactEffects* ImpactEffects::find(const engine::Scene& scene) {
    return scene.services().find<ImpactEffects>();
}

void ImpactEffects::awake() {
    scene().services().set<ImpactEffects>(this);
    // The rows must stand in the order of enum Kind, because row k sets up emitter k and burst
    // picks the emitter by kind. Debris alone keeps full alpha to the end; the others fade to
    // nothing.
    const ParticleSettings looks[kKinds] = {
        // sparks: bright, quick, falling
        look(96, 0.25f, 7.0f, 55.0f, kFall, 0.05f, 0.02f, {1.0f, 0.9f, 0.5f, 1.0f},
             {1.0f, 0.5f, 0.1f, 0.0f}),
        // dust: a grey-brown puff that drifts off the surface
        look(96, 0.8f, 1.5f, 50.0f, {0, -0.6f, 0}, 0.12f, 0.45f, {0.55f, 0.5f, 0.44f, 0.8f},
             {0.6f, 0.56f, 0.5f, 0.0f}),
        // blood: a small dark red puff back toward the shooter
        look(96, 0.35f, 2.2f, 45.0f, {0, -4.0f, 0}, 0.1f, 0.3f, {0.6f, 0.02f, 0.02f, 0.95f},
             {0.35f, 0.0f, 0.0f, 0.0f}),
        // a head: a wider, brighter spray that hangs a little longer
        look(64, 0.6f, 3.5f, 70.0f, {0, -5.0f, 0}, 0.14f, 0.5f, {0.85f, 0.05f, 0.05f, 1.0f},
             {0.4f, 0.0f, 0.0f, 0.0f}),
        // fire: a ball that rises and burns out
        look(64, 0.55f, 4.0f, 180.0f, {0, 2.5f, 0}, 0.6f, 1.6f, {1.0f, 0.85f, 0.35f, 1.0f},
             {0.8f, 0.15f, 0.02f, 0.0f}),
        // smoke: slow, big, long-lived
        look(48, 3.0f, 1.4f, 120.0f, {0, 0.7f, 0}, 1.0f, 3.5f, {0.25f, 0.24f, 0.22f, 0.75f},
             {0.5f, 0.5f, 0.5f, 0.0f}),
        // debris: dark bits thrown up that fall back
        look(64, 1.2f, 9.0f, 70.0f, kFall, 0.12f, 0.1f, {0.25f, 0.2f, 0.15f, 1.0f},
             {0.2f, 0.17f, 0.12f, 1.0f}),
    };
    for (int k = 0; k < kKinds; ++k) {
        engine::GameObject& o = scene().create("ImpactParticles", &game_object());
        auto& e = o.add<engine::ParticleEmitter>();
        e.settings = looks[k];
        emitters_[std::size_t(k)] = &e;
    }
    for (Mark& m : marks_) {
        engine::GameObject& o = scene().create("ImpactMark", &game_object());
        // The thin axis is y because level_hit turns +y to the face's normal.
        o.transform.set_local_scale({0.11f, 0.004f, 0.11f});
        m.renderer = &o.add<engine::MeshRenderer>();
        m.renderer->colour = {0.08f, 0.07f, 0.06f, 1.0f};
        m.renderer->unlit = true;
        o.set_active(false);
    }
}

void ImpactEffects::on_destroy() {
    // Clears the entry only while it still names this component, so one that has since been
    // registered in its place stays findable.
    if (find(scene()) == this) scene().services().set<ImpactEffects>(nullptr);
}

void ImpactEffects::burst(Kind kind, glm::vec3 at, glm::vec3 up, int count) {
    engine::ParticleEmitter* e = emitters_[std::size_t(kind)];
    // The emitters are null until awake has filled the array; until then a burst does nothing.
    if (!e) return;
    engine::Transform& t = e->transform();
    // One emitter serves all hits of its kind, so it has to be placed and turned before it emits.
    t.set_position(at);
    t.set_rotation(facing_up(up));
    e->burst(count);
}

void ImpactEffects::level_hit(glm::vec3 point, glm::vec3 normal) {
    // A normal of no length cannot be normalized, so the face is taken as a floor.
    if (glm::length(normal) < 1e-4f) normal = {0, 1, 0};
    normal = glm::normalize(normal);
    const glm::vec3 off = point + normal * 0.02f;
    burst(sparks, off, normal, 8);
    burst(dust, off, normal, 5);
    // The mark lies flat on the face, just off it so the two never fight for a pixel.
    Mark& m = marks_[std::size_t(next_mark_)];
    // After mark 47 comes mark 0, so the 49th hit takes over the mark of the first, which is the
    // oldest.
    next_mark_ = (next_mark_ + 1) % kMarks;
    engine::GameObject& o = m.renderer->game_object();
    o.transform.set_position(point + normal * 0.004f);
    o.transform.set_rotation(facing_up(normal));
    // A mark taken over may be half faded, so its alpha and its clock both start again.
    m.renderer->colour.a = 1.0f;
    m.placed_at = world().time().time();
    o.set_active(true);
}

void ImpactEffects::body_hit(glm::vec3 point, glm::vec3 direction, bool head_shot) {
    // Particles fly back along the shot. A direction of no length sends them straight up.
    const glm::vec3 back =
        glm::length(direction) > 1e-4f ? -glm::normalize(direction) : glm::vec3(0, 1, 0);
    if (head_shot) {
        // Tilts the spray upward: a level shot gives about 31 degrees above the horizontal. The
        // sum cannot be zero, since `back` has length 1 and only 0.6 is added.
        burst(head, point, glm::normalize(back + glm::vec3(0, 0.6f, 0)), 24);
        burst(sparks, point, back, 6);  // a glint off the helmet: a head reads as a head
    } else {
        burst(blood, point, back, 10);
    }
}

void ImpactEffects::grenade_burst(glm::vec3 centre, float radius) {
    const glm::vec3 up(0, 1, 0);
    // A radius of 5 gives the counts as written. At 2.5 or less they halve, to 20 fire, 10 smoke
    // and 18 debris; the growth stops at a radius of 10. Dust does not scale.
    const float scale = std::clamp(radius / 5.0f, 0.5f, 2.0f);
    burst(fire, centre, up, int(40 * scale));
    burst(smoke, centre + glm::vec3(0, 0.5f, 0), up, int(20 * scale));
    burst(debris, centre, up, int(36 * scale));
    burst(dust, centre, up, 16);
}

int ImpactEffects::marks_shown() const {
    // Marks that are fading still count, until update sets placed_at back to -1.
    int n = 0;
    for (const Mark& m : marks_)
        n += m.placed_at >= 0.0;
    return n;
}

void ImpactEffects::update() {
    const double now = world().time().time();
    for (Mark& m : marks_) {
        if (m.placed_at < 0.0) continue;
        const double age = now - m.placed_at;
        if (age < mark_seconds) continue;
        // With the default times a mark aged 9 seconds has 1 - 1/2 = 0.5 of its alpha left, and at
        // 10 seconds it is hidden.
        const double left = 1.0 - (age - mark_seconds) / mark_fade_seconds;
        if (left <= 0.0) {
            m.placed_at = -1.0;
            m.renderer->game_object().set_active(false);
        } else {
            m.renderer->colour.a = float(left);
        }
    }
}

}  // namespace kit
