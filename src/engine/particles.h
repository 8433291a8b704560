// Particles: an emitter on an object sends out small camera-facing quads that fly, fall, grow
// or shrink and change colour over their life (sparks, dust, a boss's landing). Each emitter has
// a fixed pool: once it has been made, emitting and drawing ask nothing of the heap, and a pool
// that is full lets new particles go; switched off, its particles are gone. Simulated in game time
// (frozen at time scale 0); the frame's draw list carries every live particle, so headless runs can
// read what is shown.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/geometry.h"
#include "engine/random.h"

namespace engine {

struct ParticleDraw;

struct ParticleSettings {
    int max_particles = 64;        // the pool
    float rate = 0.0f;             // particles a second while playing
    float lifetime = 1.0f;         // seconds
    float lifetime_spread = 0.0f;  // each particle lives lifetime ± this
    float speed = 3.0f;            // metres a second at birth
    float speed_spread = 0.0f;     // ± this
    float spread_degrees = 30.0f;  // half angle of the cone about the emitter's up; 180: all round
    glm::vec3 gravity{0, -9.81f, 0};  // world acceleration
    float start_size = 0.2f;          // edge of the quad, metres
    float end_size = 0.2f;
    Colour start_colour{1.0f};
    Colour end_colour{1.0f, 1.0f, 1.0f, 0.0f};
    bool play_on_start = false;  // emit at `rate` from the first frame
    int burst_on_enable = 0;     // particles sent out each time the emitter is switched on
};

class ParticleEmitter : public Component {
public:
    ParticleSettings settings;

    void play() { playing_ = true; }   // emit at `rate` until stopped
    void stop() { playing_ = false; }  // no new ones; the live ones run their course
    bool playing() const { return playing_; }
    // `n` particles at once (as many as the pool has room for).
    void burst(int n);
    void clear();  // every live particle gone
    int alive() const { return alive_; }

    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };
    // The live particles, in no particular order.
    const Particle* begin() const { return pool_.data(); }
    const Particle* end() const { return pool_.data() + alive_; }
    // What a live particle looks like at its age: appended to `out`.
    void collect(std::vector<ParticleDraw>& out) const;

    void awake() override;
    void start() override;
    void update() override;
    void on_enable() override;
    void on_disable() override;

private:
    void ensure_pool();
    void emit_one();

    // Its own draws, so that a spark never changes what the game's seeded generator deals.
    Random random_;
    std::vector<Particle> pool_;  // [0, alive_) live
    int alive_ = 0;
    float owed_ = 0.0f;  // part of a particle the rate has run up
    bool playing_ = false;
};

// The scene's emitters that are switched on, for the draw list (a scene service).
class ParticleSpace {
public:
    void collect(std::vector<ParticleDraw>& out) const;

private:
    friend class ParticleEmitter;
    std::vector<ParticleEmitter*> emitters_;
};

}  // namespace engine
