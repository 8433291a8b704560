// Particle emitters: bursts, rates, lifetime, motion, looks over life, the pool and the draw list.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/particles.h"
#include "engine/scene.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Tests particle emitters in a small world with a single emitter on an object at (1, 2, 3). The
// constructor builds that scene with the given settings; a test then calls burst or play, steps
// the world, and reads either the live particles from the emitter or the particle list of the last
// draw. The two can differ, as particles may live without being drawn. The object and emitter
// pointers are borrowed from the scene and hold only while the object exists.
struct Fixture {
    TestWorld t;
    GameObject* o = nullptr;
    ParticleEmitter* e = nullptr;

    explicit Fixture(ParticleSettings s = {}) {
        t.load("S", [&](Scene& scene) {
            o = &scene.create("Sparks");
            o->transform.set_local_position({1, 2, 3});
            e = &o->add<ParticleEmitter>();
            // Assigned inside the load callback, so the settings are in place before the scene's
            // objects wake and start.
            e->settings = s;
        });
    }
    const std::vector<ParticleDraw>& drawn() const { return t.world.last_draw().particles; }
};

TEST(ParticleEmitter, BurstLivesItsLifetimeAndTheDrawListShowsIt) {
    ParticleSettings s;
    s.max_particles = 10;
    s.lifetime = 0.5f;
    s.start_size = 0.4f;
    s.end_size = 0.0f;
    s.start_colour = {1, 0.5f, 0, 1};
    s.end_colour = {1, 0.5f, 0, 0};
    Fixture f(s);
    f.e->burst(25);  // the pool takes 10
    EXPECT_EQ(f.e->alive(), 10);
    f.t.step();
    ASSERT_EQ(f.drawn().size(), 10u);
    // A quarter of the way through its life (15 of 60 frames a second).
    f.t.step(14);
    ASSERT_EQ(f.drawn().size(), 10u);
    // 15 frames are 0.25 s, half of the 0.5 s lifetime, so the size is halfway from 0.4 to 0,
    // which is 0.2, and alpha is halfway from 1 to 0.
    EXPECT_NEAR(f.drawn()[0].size, 0.4f * 0.5f, 1e-3f);
    EXPECT_NEAR(f.drawn()[0].colour.a, 0.5f, 1e-3f);
    EXPECT_EQ(f.drawn()[0].colour.g, 0.5f);
    EXPECT_TRUE(f.t.step_until([&] { return f.e->alive() == 0; }, 0.3));
    f.t.step();
    EXPECT_TRUE(f.drawn().empty());
}

TEST(ParticleEmitter, AWorldThatShowsNoParticlesStillRunsThemAndDrawsNone) {
    Fixture f;
    f.t.world.show_particles = false;
    f.e->burst(5);
    f.t.step();
    EXPECT_EQ(f.e->alive(), 5);
    EXPECT_TRUE(f.drawn().empty());
    f.t.world.show_particles = true;
    f.t.step();
    // No new burst was made: these are the same five particles, which went on living while hidden.
    EXPECT_EQ(f.drawn().size(), 5u);
}

TEST(ParticleEmitter, FliesAlongItsConeAndFalls) {
    struct Case {
        const char* name;
        float spread;
        glm::quat turn;
        glm::vec3 gravity;
    };
    // This glm constructor takes w first, so these numbers are the identity rotation.
    const glm::quat upright(1, 0, 0, 0);
    const glm::quat on_side = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, -1));  // up -> +x
    const Case cases[] = {
        {"straight up, no gravity: 1 m up after 1/3 s", 0.0f, upright, {0, 0, 0}},
        {"turned on its side: along +x", 0.0f, on_side, {0, 0, 0}},
        {"gravity pulls it back", 0.0f, upright, {0, -9.0f, 0}},
        {"a wide cone stays within it", 40.0f, upright, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSettings s;
        s.speed = 3.0f;
        s.spread_degrees = c.spread;
        s.gravity = c.gravity;
        s.lifetime = 10.0f;
        Fixture f(s);
        f.o->transform.set_local_rotation(c.turn);
        f.e->burst(20);
        // 20 frames are 1/3 s, so at 3 m/s a particle has gone 1 m. The 10 s lifetime keeps them
        // all alive for the loop below.
        f.t.step(20);
        const glm::vec3 axis = c.turn * glm::vec3(0, 1, 0);
        for (const auto& p : *f.e) {
            const glm::vec3 moved = p.position - glm::vec3(1, 2, 3);
            const float along = glm::dot(moved, axis);
            const float cos_angle = along / glm::length(moved);
            if (c.spread > 0.0f) {
                // The cosine falls as the angle grows, so staying within 40 degrees means at least
                // cos 40, about 0.766, less a little for rounding.
                EXPECT_GE(cos_angle, std::cos(glm::radians(c.spread)) - 1e-4f);
            } else if (c.gravity.y == 0.0f) {
                EXPECT_NEAR(along, 1.0f, 1e-3f);
                EXPECT_NEAR(cos_angle, 1.0f, 1e-4f);
            } else {
                // Euler steps of 1/60 s: v = 3 - 9 t, fallen short of 1 m by about 0.5 m.
                EXPECT_LT(along, 0.6f);
                // Over 20 steps the fall adds up to 0.525 m if speed is updated before position
                // and 0.475 m if after; the bounds accept either.
                EXPECT_GT(along, 0.4f);
            }
        }
    }
}

TEST(ParticleEmitter, RateEmitsWhilePlayingAndFreezesWithTime) {
    ParticleSettings s;
    s.rate = 30.0f;  // one every other frame at 60 a second
    s.lifetime = 100.0f;
    s.max_particles = 100;
    Fixture f(s);
    f.t.step(10);
    EXPECT_EQ(f.e->alive(), 0);  // not playing
    f.e->play();
    f.t.step_seconds(1.0);
    EXPECT_NEAR(f.e->alive(), 30, 1);
    // Frames still run but game time stands still. At full speed the 30 steps below would have
    // added about 15 particles.
    f.t.world.time().time_scale = 0.0f;
    f.t.step(30);
    EXPECT_NEAR(f.e->alive(), 30, 1);
    f.t.world.time().time_scale = 1.0f;
    f.e->stop();
    f.t.step(30);
    EXPECT_NEAR(f.e->alive(), 30, 1);  // stopped: the live ones stay, none come
    f.e->clear();
    EXPECT_EQ(f.e->alive(), 0);
}

TEST(ParticleEmitter, OnlyShownWhileItsObjectIsActiveAndOnItsLayer) {
    ParticleSettings s;
    s.lifetime = 10.0f;
    s.play_on_start = true;
    s.rate = 60.0f;
    Fixture f(s);
    f.o->layer = 5;
    f.t.step(5);
    ASSERT_FALSE(f.drawn().empty());
    // The layer number becomes a single bit: layer 5 gives 32.
    EXPECT_EQ(f.drawn()[0].layer_bit, 1u << 5);
    f.o->set_active(false);
    f.t.step();
    EXPECT_TRUE(f.drawn().empty());
    f.o->set_active(true);
    f.t.step();
    EXPECT_FALSE(f.drawn().empty());
    // Once the next step has ended the frame, f.o and f.e point at destroyed objects, so only the
    // draw list is read after it.
    f.t.scene().destroy(*f.o);
    f.t.step();
    EXPECT_TRUE(f.drawn().empty());
}

}  // namespace
