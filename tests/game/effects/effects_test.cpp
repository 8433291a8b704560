// The scene effects: camera shakes, the boss's arrival, the fade-in, self-removal, the ledge's
// approach switching its climb on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/synth.h"
#include "engine/triggers.h"
#include "engine/ui.h"
#include "game/effects/animation_delay.h"
#include "game/effects/camera_shake_script.h"
#include "game/effects/edge_climb_trigger_activate.h"
#include "game/effects/scene_fade_in_out.h"
#include "game/effects/shake_camera.h"
#include "game/effects/this_destroy.h"
#include "kit/animator.h"
#include "support/test_world.h"

using namespace engine;
using game::ShakeCamera;
using testing_support::TestWorld;

namespace {

// Sets the length of one step to 1 / fps, so a count of steps converts directly to time: at 30
// fps, 15 steps are 0.5 s.
HeadlessOptions at_fps(double fps) {
    HeadlessOptions o;
    o.step_seconds = 1.0 / fps;
    return o;
}

// Frames until `moving` stops holding, at most `limit`.
template <typename Fn>
int frames_while(TestWorld& t, Fn moving, int limit = 1000) {
    // The condition is checked before each step, so one that is already false gives 0. A result
    // equal to `limit` means it never stopped holding; the cap turns an endless effect into a
    // failed count instead of a hung test.
    int n = 0;
    while (n < limit && moving()) {
        t.step();
        ++n;
    }
    return n;
}

TEST(ShakeCamera, ShakesForItsDurationThenRestsExactly) {
    struct Case {
        double fps;
        float duration, factor;
        int frames;  // frames that move the object
    };
    // The expected count is duration * fps / factor: 0.5 * 30 / 1 = 15, 0.5 * 60 / 1 = 30 and 0.5
    // * 60 / 2 = 15. The factor speeds up the countdown, not the size of the shake.
    const Case cases[] = {{30, 0.5f, 1.0f, 15}, {60, 0.5f, 1.0f, 30}, {60, 0.5f, 2.0f, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, factor " << c.factor);
        TestWorld t(at_fps(c.fps));
        GameObject* rig = nullptr;
        ShakeCamera* shake = nullptr;
        t.load("S", [&](Scene& s) {
            rig = &s.create("Rig");
            rig->transform.set_local_position({0, 1.5f, 0});
            GameObject& cam = s.create("Cam", rig);
            shake = &cam.add<ShakeCamera>();
            // The component sits on the child, but the transform it shakes is the rig's, so the
            // offsets below are measured on the rig.
            shake->camTransform = rig;
            shake->shakeDuration = c.duration;
            shake->decreaseFactor = c.factor;
        });
        int moved = 0;
        // Ten frames more than expected: a shake that runs too long is counted in `moved`, and the
        // checks after the loop see the rig at rest.
        for (int i = 0; i < c.frames + 10; ++i) {
            t.step();
            const float off = glm::length(rig->transform.local_position() - glm::vec3(0, 1.5f, 0));
            EXPECT_LE(off, shake->shakeAmount + 1e-5f);
            moved += off > 0.0f;
        }
        // Within one frame of the count: the duration runs down in single-precision steps.
        EXPECT_NEAR(moved, c.frames, 1);
        // Both comparisons are exact on purpose. The rest position has to be put back rather than
        // approached, and the duration has to stop at 0 rather than just below it, because other
        // tests here wait for `shakeDuration == 0.0f`.
        EXPECT_EQ(rig->transform.local_position(), glm::vec3(0, 1.5f, 0));
        EXPECT_EQ(shake->shakeDuration, 0.0f);
    }
}

// A camera that shakes itself, its ShakeCamera switched off with `duration` configured.
struct OffShake {
    // The world holds the scene that the two pointers below lead into, so they are good only while
    // this fixture lives and its scene stays loaded.
    TestWorld t;
    GameObject* cam = nullptr;
    ShakeCamera* shake = nullptr;
    explicit OffShake(float duration) {
        t.load("S", [&](Scene& s) {
            cam = &s.create("Cam");
            shake = &cam->add<ShakeCamera>();
            shake->shakeDuration = duration;
            // Switched off while the scene is still being built, so no frame has shaken the camera
            // and each test chooses the moment it goes on. `camTransform` is left unset; the tests
            // then watch Cam's own transform.
            shake->set_enabled(false);
        });
    }
};

TEST(ShakeCamera, TakesItsRestWhenSwitchedOnAndPutsItBackWhenSwitchedOffMidShake) {
    OffShake f(0.2f);
    TestWorld& t = f.t;
    GameObject* cam = f.cam;
    ShakeCamera* shake = f.shake;
    // Moved after the load and while the component is off. `originalPos` can equal this place only
    // if it is read at the switch-on, not when the scene was built.
    cam->transform.set_local_position({2, 0, 0});
    shake->set_enabled(true);
    EXPECT_EQ(shake->originalPos, glm::vec3(2, 0, 0));
    // Three frames are 0.05 s of the 0.2 s, so the switch-off below lands in the middle of the
    // shake.
    t.step(3);
    EXPECT_NE(cam->transform.local_position(), glm::vec3(2, 0, 0));
    shake->set_enabled(false);
    EXPECT_EQ(cam->transform.local_position(), glm::vec3(2, 0, 0));

    // Moved while off, it rests at the new place once on again.
    cam->transform.set_local_position({5, 0, 0});
    shake->set_enabled(true);
    EXPECT_EQ(shake->originalPos, glm::vec3(5, 0, 0));
    // At most the configured 0.2 s is left to run, so the limit of 1 s is reached only if the
    // countdown stalls.
    ASSERT_TRUE(t.step_until([&] { return shake->shakeDuration == 0.0f; }, 1.0));
    EXPECT_EQ(cam->transform.local_position(), glm::vec3(5, 0, 0));
}

TEST(ShakeCamera, AShakeWhileOffKeepsTheConfiguredOneForTheNextSwitchOn) {
    OffShake f(0.6f);  // the boss's arrival, later
    TestWorld& t = f.t;
    GameObject* cam = f.cam;
    ShakeCamera* shake = f.shake;
    // A blast before the boss: a short shake, then off again with the 0.6 s kept.
    shake->Shake(0.1f);
    // Nothing else switched the component on: calling `Shake` while it is off does so itself.
    EXPECT_TRUE(shake->enabled());
    // The limit of 0.5 s lies between the blast's 0.1 s and the configured 0.6 s, so a blast that
    // ran for the configured time would fail here.
    ASSERT_TRUE(t.step_until([&] { return !shake->enabled(); }, 0.5));
    EXPECT_EQ(cam->transform.local_position(), glm::vec3(0.0f));
    EXPECT_EQ(shake->shakeDuration, 0.6f);
    // Switched off mid-blast by the boss's arrival: the same.
    shake->Shake(0.3f);
    t.step(2);
    // Two frames are about 0.03 s of the 0.3 s, so here the switch-off ends the blast, not its
    // countdown. The configured duration and the rest position must come back on this path too.
    shake->set_enabled(false);
    EXPECT_EQ(shake->shakeDuration, 0.6f);
    EXPECT_EQ(cam->transform.local_position(), glm::vec3(0.0f));
    // Switched on: the configured shake; a blast meanwhile goes on for the longer of the two.
    shake->set_enabled(true);
    t.step();
    shake->Shake(0.05f);
    // One frame has taken 1/60 s, leaving about 0.583 s. The blast's 0.05 s is shorter, so it must
    // not cut the running shake down.
    EXPECT_NEAR(shake->shakeDuration, 0.6f - 1.0f / 60.0f, 1e-5f);
    ASSERT_TRUE(t.step_until([&] { return shake->shakeDuration == 0.0f; }, 1.0));
    EXPECT_TRUE(shake->enabled());  // stays on, holding the camera at rest
    EXPECT_EQ(cam->transform.local_position(), glm::vec3(0.0f));
}

TEST(CameraShakeScript, SixteenFramesOfRotationsAtAnyRate) {
    // The length is counted in frames, not seconds: the same 16 frames last about 0.53 s at 30
    // fps, 0.27 s at 60 and 0.11 s at 144.
    for (double fps : {30.0, 60.0, 144.0}) {
        SCOPED_TRACE(fps);
        TestWorld t(at_fps(fps));
        game::CameraShakeScript* shake = nullptr;
        GameObject* cam = nullptr;
        t.load("S", [&](Scene& s) {
            cam = &s.create("Cam");
            cam->transform.set_local_position({1, 2, 3});
            // The rest pose is turned about a slanted axis, so a shake that fell back to no
            // rotation at all would not pass the last check.
            cam->transform.set_local_rotation(
                glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 1, 0))));
            shake = &cam->add<game::CameraShakeScript>();
        });
        t.step();
        EXPECT_FALSE(shake->Shaking);
        // This is the world rotation, while the loop and the last check read the local one. The
        // two agree because Cam has no parent.
        const glm::quat rest = cam->transform.rotation();
        shake->DoShake();
        EXPECT_EQ(shake->OriginalPos, glm::vec3(1, 2, 3));
        int frames = 0;
        // Without the cap of 100, a shake that never cleared `Shaking` would hang the test; with
        // it, the count fails against 16.
        while (shake->Shaking && frames < 100) {
            t.step();
            ++frames;
            // A rotation stays a rotation: unit length, and the view is not stretched.
            EXPECT_NEAR(glm::length(cam->transform.local_rotation()), 1.0f, 1e-5f);
            EXPECT_LE(glm::distance(cam->transform.local_position(), glm::vec3(1, 2, 3)),
                      0.3f + 1e-5f);
        }
        EXPECT_EQ(frames, 16);
        // The last frame's jitter is about 3e-8: the pose is back, to float precision.
        EXPECT_LT(glm::distance(cam->transform.local_position(), glm::vec3(1, 2, 3)), 1e-6f);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped; a value near 1 then means the same orientation.
        EXPECT_GT(std::abs(glm::dot(cam->transform.local_rotation(), rest)), 1.0f - 1e-6f);
    }
}

TEST(CameraShakeScript, TheShakeButtonStartsOneAndAgainRestartsFromTheJitteredPose) {
    TestWorld t;
    game::CameraShakeScript* shake = nullptr;
    GameObject* cam = nullptr;
    t.load("S", [&](Scene& s) {
        cam = &s.create("Cam");
        shake = &cam->add<game::CameraShakeScript>();
    });
    t.step();
    // The button is drawn where it belongs, labelled "Shake".
    bool drawn = false;
    // The flag gathers over the whole draw list, since other texts may be drawn too. The label has
    // to match and its centre has to lie inside the button's rectangle.
    for (const ScreenDraw& d : t.world.last_draw().screen)
        drawn |= d.kind == ScreenDraw::Kind::text && d.text == "Shake" &&
                 game::CameraShakeScript::kShakeButton.contains(d.rect.centre());
    EXPECT_TRUE(drawn);

    const glm::vec2 at = game::CameraShakeScript::kShakeButton.centre();
    // Down and up go into separate frames, so one call always runs two steps. Both carry the same
    // finger number, which makes them one touch.
    auto press = [&] {
        t.world.inject_input([at](Input& in) { in.touch_down(7, at); });
        t.step();
        t.world.inject_input([at](Input& in) { in.touch_up(7, at); });
        t.step();
    };
    press();
    EXPECT_TRUE(shake->Shaking);
    t.step(3);
    press();  // taken at the press, mid-shake: the jittered pose
    // This holds only if no jitter has moved the camera since the restart took its position. The
    // full `ShakeIntensity` of 0.3 below agrees: no frame of the new shake has worn it down yet.
    EXPECT_EQ(shake->OriginalPos, cam->transform.position());
    // The camera was never moved from the origin, so any other value shows that the restart took
    // the jittered pose as its new rest.
    EXPECT_NE(shake->OriginalPos, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(shake->ShakeIntensity, 0.3f);
    EXPECT_TRUE(shake->Shaking);
    // Outside the button, nothing.
    ASSERT_TRUE(t.step_until([&] { return !shake->Shaking; }, 1.0));
    // The first shake must be over before this touch, or `Shaking` would be true whatever the
    // touch did.
    const glm::vec2 off = at + glm::vec2(60, 0);
    t.world.inject_input([off](Input& in) { in.touch_down(8, off); });
    t.step();
    t.world.inject_input([off](Input& in) { in.touch_up(8, off); });
    t.step();
    EXPECT_FALSE(shake->Shaking);
}

TEST(AnimationDelay, HopsSoundsBurstsAndShakesOnTime) {
    TestWorld t;
    GameObject* boss = nullptr;
    GameObject* burst = nullptr;
    ShakeCamera* shake = nullptr;
    kit::Animator* anim = nullptr;
    t.load("S", [&](Scene& s) {
        GameObject& cam = s.create("Main Camera");
        shake = &cam.add<ShakeCamera>();
        shake->shakeDuration = 0.5f;
        boss = &s.create("Boss");
        anim = &boss->add<kit::Animator>();
        auto& sound = boss->add<AudioSource>();
        // The clip's name is the key under which the play is counted below; what the wave sounds
        // like does not matter here.
        sound.clip = synth::render("boss_appear", 0.2f, 0.5f, [](float) { return 0.1f; });
        burst = &s.create("Burst", boss);
        burst->add<ParticleEmitter>().settings.burst_on_enable = 30;
        auto& arrival = boss->add<game::AnimationDelay>();
        arrival.cam = &cam;
        arrival.particleEffects = burst;
        arrival.bossAppear = &sound;
    });
    // The set-up left both the burst and the shake on. The arrival switches them off when it
    // loads, so that it can switch each on at its own time.
    EXPECT_FALSE(burst->active_self());
    EXPECT_FALSE(shake->enabled());

    // Each event at its time, within a frame (1/60 s).
    double jump_on = -1, jump_off = -1, sound_at = -1, burst_at = -1, shake_at = -1;
    float highest = 0.0f;
    int burst_alive = 0;
    const double start = t.world.time().time();
    // The last event comes at 2.2 s and its shake lasts 0.5 s, so everything is over by about 2.7
    // s. The window of 3.5 s leaves room for the final checks of the rest state.
    while (t.world.time().time() - start < 3.5) {
        t.step();
        const double now = t.world.time().time() - start;
        // Times start at -1, meaning not seen yet, and only the first sighting is kept. "jump" is
        // also false before the hop, so its end counts only once its start has been seen.
        if (anim->get_bool("jump") && jump_on < 0) jump_on = now;
        if (!anim->get_bool("jump") && jump_on >= 0 && jump_off < 0) jump_off = now;
        if (t.sounds().count("boss_appear") > 0 && sound_at < 0) sound_at = now;
        if (burst->active_self() && burst_at < 0) {
            burst_at = now;
            // Read in the very frame the burst appears, before any of the 30 particles can run out
            // its life.
            burst_alive = burst->get<ParticleEmitter>()->alive();
        }
        if (shake->enabled() && shake_at < 0) shake_at = now;
        highest = std::max(highest, boss->transform.local_position().y);
    }
    // One full frame late is still accepted; the extra 1e-9 absorbs the rounding of the summed
    // times.
    const double frame = 1.0 / 60.0 + 1e-9;
    EXPECT_NEAR(jump_on, 2.0, frame);
    EXPECT_NEAR(jump_off, 2.1, frame);
    EXPECT_NEAR(sound_at, 2.1, frame);
    EXPECT_NEAR(burst_at, 2.2, frame);
    EXPECT_NEAR(shake_at, 2.2, frame);
    EXPECT_EQ(t.sounds().count("boss_appear"), 1);
    // The hop is real: the boss rose and came down where it stood.
    EXPECT_GT(highest, 0.6f);
    EXPECT_EQ(boss->transform.local_position().y, 0.0f);
    EXPECT_EQ(burst_alive, 30);
    EXPECT_EQ(shake->shakeDuration, 0.0f);  // the shake ran its 0.5 s
}

TEST(SceneFadeInOut, ClearsAfter182FramesAt60AndSwitchesTheOverlayOff) {
    struct Case {
        double fps;
        int frames;
    };
    // Each frame keeps 1 - 1.5 / fps of the alpha: 0.975^182 < 0.01 <= 0.975^181.
    const Case cases[] = {{60, 182}, {30, 90}};
    // The 30 fps row follows the same rule with 1 - 1.5 / 30 = 0.95 kept per frame: 0.95^89 is
    // about 0.0104 and 0.95^90 about 0.0099, so frame 90 is the first below 0.01.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        TestWorld t(at_fps(c.fps));
        game::SceneFadeInOut* fade = nullptr;
        t.load("S", [&](Scene& s) { fade = &game::add_scene_fade(s); });
        Image* overlay = fade->game_object().get<Image>();
        EXPECT_FALSE(overlay->raycast_target);  // the screen under it works meanwhile
        const int frames = frames_while(t, [&] { return fade->sceneStarting; });
        EXPECT_EQ(frames, c.frames);
        EXPECT_FALSE(overlay->enabled());
        // The last trace of alpha, just under 0.01, is not left behind: the colour ends at exactly
        // zero in all channels.
        EXPECT_EQ(overlay->colour, Colour(0.0f));
    }
}

TEST(ThisDestroy, RemovesItsObjectAfterItsTimeAndSwitchesItselfOff) {
    TestWorld t;
    game::ThisDestroy* d = nullptr;
    t.load("S", [&](Scene& s) {
        GameObject& o = s.create("Casing");
        d = &o.add<game::ThisDestroy>();
        d->time = 0.5f;
    });
    // The component is already off after the load, so the removal timer has to run without its
    // help.
    EXPECT_FALSE(d->enabled());
    t.step_seconds(0.45);
    EXPECT_NE(t.scene().find("Casing"), nullptr);
    // With the 0.45 s above, this brackets the removal between 0.45 and 0.55 s. Afterwards `d`
    // points to a destroyed component and must not be used.
    EXPECT_TRUE(t.step_until([&] { return t.scene().find("Casing") == nullptr; }, 0.1));
}

TEST(EdgeClimbTriggerActivate, AnEntrySwitchesTheClimbTriggerOnForGood) {
    TestWorld t;
    TriggerVolume* climb = nullptr;
    GameObject* walker = nullptr;
    t.load("S", [&](Scene& s) {
        GameObject& c = s.create("Climb");
        climb = &c.add<TriggerVolume>();
        climb->set_enabled(false);
        GameObject& approach = s.create("Approach");
        approach.transform.set_local_position({0, 0, 5});
        approach.add<TriggerVolume>().size = {2, 2, 2};
        approach.add<game::EdgeClimbTriggerActivate>().triggerToActivate = climb;
        walker = &s.create("Walker");
        // The walker starts far from both volumes and never visits the climb's own place, so only
        // the approach's component can switch the climb on. The first step below sees it outside,
        // which makes the move to z = 5 an entry.
        walker->transform.set_local_position({0, 0, 20});
        walker->add<TriggerBody>();
    });
    t.step();
    EXPECT_FALSE(climb->enabled());
    walker->transform.set_local_position({0, 0, 5});
    t.step();
    EXPECT_TRUE(climb->enabled());
    // Leaving again catches a component that would undo on exit what it did on entry.
    walker->transform.set_local_position({0, 0, 20});
    t.step();
    EXPECT_TRUE(climb->enabled());
}

}  // namespace
