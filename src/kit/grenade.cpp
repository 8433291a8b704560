/*
 * Flies a grenade frame by frame and turns its end into damage, sound, rumble and effects.
 * throw_grenade() builds the object and hands it velocity, fuse and blast; update() moves it and
 * runs the fuse down to explode(), which fixes the centre and deals the damage through
 * apply_blast() before the listener and the effects hear of it. exploded_ stops both methods from
 * running again while the object lives on briefly as a fireball.
 */
#include "kit/grenade.h"

#include <algorithm>
#include <memory>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/collision.h"
#include "kit/damage.h"
#include "kit/impact_effects.h"
#include "kit/player_input.h"
#include "kit/sounds.h"

namespace kit {

namespace {

// Takes the first box in the world's order that this object owns on a character or player layer.
// An object with no such box is aimed at by its position.
glm::vec3 aim_point(const engine::GameObject& o, const CollisionWorld& world) {
    for (const Box& b : world.boxes())
        if (b.owner == &o && (b.layers & (kCharacterLayer | kPlayerLayer)))
            return (b.min + b.max) * 0.5f;
    return o.transform.position();
}

}  // namespace

int apply_blast(const engine::Scene& scene, const CollisionWorld& world, const Blast& blast,
                int* killed) {
    int hurt = 0;
    if (killed) *killed = 0;
    for (Damageable* d : scene.find_components<Damageable>()) {
        // Damageable is an interface, so the cast reaches the component behind it for its owner
        // and active state. One that is no component is skipped.
        auto* c = dynamic_cast<engine::Component*>(d);
        if (!c || !c->is_active_and_enabled() || !d->IsAlive()) continue;
        engine::GameObject& o = c->game_object();
        if (!blast.hurts_attacker && &o == blast.attacker) continue;
        const glm::vec3 target = aim_point(o, world);
        const glm::vec3 to = target - blast.centre;
        const float dist = glm::length(to);
        if (dist > blast.radius || !world.line_of_sight(blast.centre, target)) continue;
        DamageInfo hit;
        // Falls off in a straight line: 150 damage and radius 7 give 75 at distance 3.5. The
        // radius test above keeps the factor from going negative.
        hit.amount = blast.damage * (1.0f - dist / blast.radius);
        // At the centre itself there is no direction to normalise, so the hit points straight up
        // instead of dividing by zero.
        hit.direction = dist > 1e-4f ? to / dist : glm::vec3(0, 1, 0);
        hit.attacker_position = blast.centre;
        hit.attacker = blast.attacker;
        hit.from_player = blast.from_player;
        hit.explosion = true;
        hit.force = blast.force * (1.0f - dist / blast.radius);
        d->ApplyDamage(hit);
        ++hurt;
        // The target was alive when the loop reached it, so being dead here counts as a kill of
        // this blast.
        if (killed && !d->IsAlive()) ++*killed;
    }
    return hurt;
}

void Grenade::update() {
    if (exploded_) return;
    const float dt = world().time().delta_time();
    if (dt <= 0.0f) return;
    velocity.y -= gravity * dt;
    glm::vec3 pos = transform().position();
    const glm::vec3 step = velocity * dt;
    const float len = glm::length(step);
    RayHit hit;
    // The ray reaches one radius beyond the step, so the sphere's surface meets the wall and not
    // its centre. Only the level layer is asked for.
    if (collision && len > 1e-6f && collision->raycast(pos, step, len + size, hit, kLevelLayer)) {
        // Rests against the surface and comes off it slower.
        pos = hit.point + hit.normal * size;
        // Mirrors the velocity about the surface, then scales all of it: (4, -10, 0) on a flat
        // floor with bounce 0.35 leaves as (1.4, 3.5, 0).
        velocity = (velocity - 2.0f * glm::dot(velocity, hit.normal) * hit.normal) * bounce;
    } else {
        pos += step;
    }
    transform().set_position(pos);
    fuse -= dt;
    if (fuse <= 0.0f) explode();
}

void Grenade::explode() {
    if (exploded_) return;
    // Set before any damage or callback runs, so a call back into explode() from one of them
    // returns at once.
    exploded_ = true;
    // Raised off the ground the grenade may lie on, so that the sight lines of the blast do not
    // start at the floor.
    blast.centre = transform().position() + glm::vec3(0.0f, size + 0.05f, 0.0f);
    int killed = 0;
    if (collision) apply_blast(scene(), *collision, blast, &killed);
    if (const auto* listener = scene().services().find<BlastListener>())
        if (listener->on_blast) listener->on_blast(blast);
    if (auto* a = game_object().get<engine::AudioSource>())
        a->play_one_shot(sounds::grenade_burst());
    // A burst near the player shakes the pad, the harder the closer.
    if (const auto* ears = engine::AudioListener::of(world())) {
        // Rumble reaches twice the blast radius. With radius 7, a burst 7 away gives 1 - 0.7 * 7 /
        // 14 = 0.65; it nears 0.3 at 14 and is absent beyond.
        const float d = glm::distance(ears->transform().position(), blast.centre);
        const float reach = blast.radius * 2.0f;
        if (d < reach) rumble_pad(world(), 1.0f - 0.7f * d / reach, 0.4);
    }
    // The thrower hears his kills as he hears those of his gun.
    if (killed > 0 && blast.from_player && blast.attacker)
        if (auto* ears = blast.attacker->get<engine::AudioSource>())
            ears->play_one_shot(sounds::kill());
    if (ImpactEffects* fx = ImpactEffects::find(scene()))
        fx->grenade_burst(blast.centre, blast.radius);
    // The flash: the grenade swells into a brief fireball at the heart of the burst.
    if (auto* r = game_object().get<engine::MeshRenderer>()) {
        r->colour = engine::rgb(255, 170, 60);
        r->unlit = true;
    }
    transform().set_local_scale(glm::vec3(blast.radius * 0.25f));
    // Destruction waits so the fireball can be seen; update() does nothing in the meantime.
    invoke(0.15, [this] { scene().destroy(game_object()); });
}

Grenade& throw_grenade(engine::Scene& scene, glm::vec3 from, glm::vec3 velocity, float fuse,
                       const Blast& blast, const CollisionWorld* collision) {
    engine::GameObject& o = scene.create("Grenade");
    o.transform.set_local_position(from);
    auto& mesh = o.add<engine::MeshRenderer>();
    mesh.mesh = engine::MeshKind::sphere;
    mesh.colour = engine::rgb(60, 80, 50);
    auto& sound = o.add<engine::AudioSource>();
    sound.spatial = true;
    sound.min_distance = sounds::kBlast.min;
    sound.max_distance = sounds::kBlast.max;
    Grenade& g = o.add<Grenade>();
    g.velocity = velocity;
    g.fuse = fuse;
    g.blast = blast;
    g.collision = collision;
    // size is a radius, the scale a diameter.
    o.transform.set_local_scale(glm::vec3(g.size * 2.0f));
    return g;
}

}  // namespace kit
