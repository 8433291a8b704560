/*
 * Simulates each emitter's particles in an array whose first alive_ entries are live, and turns
 * them into draw entries. update() ages and moves them, then converts rate times elapsed time into
 * whole particles for burst(), which fills the pool through emit_one(). Enabling an emitter
 * registers it with the scene's ParticleSpace and disabling removes it; drawing reaches emitters
 * through that list.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/draw_list.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace engine {

void ParticleEmitter::ensure_pool() {
    const auto want = std::size_t(std::max(0, settings.max_particles));
    if (pool_.size() == want) return;
    pool_.resize(want);  // only when the pool's size is changed
    // Shrinking drops the particles beyond the new end; end() and emit_one() rely on alive_
    // staying within the pool.
    alive_ = std::min(alive_, int(want));
}

void ParticleEmitter::awake() {
    random_.seed(0x5a7c0ffeeull ^ game_object().id());
    ensure_pool();
}

void ParticleEmitter::start() {
    if (settings.play_on_start) playing_ = true;
}

void ParticleEmitter::on_enable() {
    scene().services().ensure<ParticleSpace>().emitters_.push_back(this);
    clear();
    if (settings.burst_on_enable > 0) burst(settings.burst_on_enable);
}

void ParticleEmitter::on_disable() {
    std::erase(scene().services().ensure<ParticleSpace>().emitters_, this);
}

void ParticleEmitter::burst(int n) {
    ensure_pool();
    for (int i = 0; i < n && alive_ < int(pool_.size()); ++i)
        emit_one();
}

void ParticleEmitter::clear() {
    alive_ = 0;
    owed_ = 0.0f;
}

void ParticleEmitter::emit_one() {
    Random& rnd = random_;
    const ParticleSettings& s = settings;
    // A direction in the cone about the emitter's up: uniform over the cap's area.
    const float cos_max = std::cos(glm::radians(std::clamp(s.spread_degrees, 0.0f, 180.0f)));
    // Equal steps of height on a unit sphere cover equal areas, so z is drawn evenly, not the
    // angle. A spread of 60 degrees gives z from 0.5 to 1.
    const float z = rnd.range(cos_max, 1.0f);
    const float phi = rnd.range(0.0f, glm::two_pi<float>());
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const glm::vec3 local(ring * std::cos(phi), z, ring * std::sin(phi));
    const glm::vec3 dir = glm::normalize(transform().rotation() * local);

    // No bounds check here: burst() calls this only while the pool has room.
    Particle& p = pool_[std::size_t(alive_++)];
    p.position = transform().position();
    p.velocity = dir * std::max(0.0f, s.speed + rnd.range(-s.speed_spread, s.speed_spread));
    p.age = 0.0f;
    // The floor keeps collect() from dividing by a zero lifetime.
    p.lifetime = std::max(1e-3f, s.lifetime + rnd.range(-s.lifetime_spread, s.lifetime_spread));
}

void ParticleEmitter::update() {
    ensure_pool();
    const float dt = world().time().delta_time();
    if (dt <= 0.0f) return;
    // Age and move; a spent particle takes the last live one's place.
    for (int i = 0; i < alive_;) {
        Particle& p = pool_[std::size_t(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The particle moved in has not been aged this frame, so i stays put and the next pass
            // handles it.
            p = pool_[std::size_t(--alive_)];
            continue;
        }
        p.velocity += settings.gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_ || settings.rate <= 0.0f) return;
    // At rate 10 and dt 0.016 each frame adds 0.16, so the seventh reaches 1.12: one particle goes
    // out and 0.12 carries over.
    owed_ += settings.rate * dt;
    const int due = int(owed_);
    owed_ -= float(due);
    burst(due);
}

void ParticleEmitter::collect(std::vector<ParticleDraw>& out) const {
    const std::uint32_t layer = layer_bit(game_object().layer);
    for (const Particle& p : *this) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        ParticleDraw& d = out.emplace_back();
        d.position = p.position;
        d.size = settings.start_size + (settings.end_size - settings.start_size) * t;
        d.colour = settings.start_colour + (settings.end_colour - settings.start_colour) * t;
        d.layer_bit = layer;
    }
}

void ParticleSpace::collect(std::vector<ParticleDraw>& out) const {
    for (const ParticleEmitter* e : emitters_)
        if (e->is_active_and_enabled()) e->collect(out);
}

}  // namespace engine
