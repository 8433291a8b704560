/*
 * Adds sound, particles, camera shake and climb triggers to a mission scene while it is being
 * built. The camera rig is set up on the player first; boss arrivals and grenade blasts later find
 * that player by the "Player" tag, then its "Main Camera" by name, so neither keeps a pointer from
 * build time. Both also draw their particles from one settings function, differing in colour,
 * count and speed. Ledges stand apart: pairs of trigger volumes, the outer one arming the inner.
 */
#include "content/mission_effects.h"

#include <algorithm>
#include <cmath>

#include "content/level_data.h"
#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/particles.h"
#include "engine/synth.h"
#include "engine/triggers.h"
#include "game/effects/animation_delay.h"
#include "game/effects/edge_climb_trigger_activate.h"
#include "game/effects/shake_camera.h"
#include "game/effects/this_destroy.h"
#include "game/state/names.h"
#include "kit/edge_climb.h"
#include "kit/grenade.h"

namespace content {

using engine::GameObject;
using engine::Scene;

namespace {

constexpr float kArrivalShakeSeconds = 0.6f;
constexpr float kBlastShakeSeconds = 0.35f;
constexpr float kBlastShakeReach = 1.5f;  // blast radii from the player within which it shakes

// A heavy landing: a deep thud under a short roar.
const std::shared_ptr<const engine::AudioClip>& boss_appear_clip() {
    using namespace engine::synth;
    // Rendered on the first call and kept for the process, so every boss shares one clip.
    static const auto clip = [] {
        Noise noise(97);
        Filter roar(Filter::Kind::low_pass, 700.0f, 1.1f);
        float phase = 0.0f;
        // The lambda owns copies of the noise, filter and phase and carries them from sample to
        // sample. Phase is summed step by step because the pitch falls as the clip plays;
        // multiplying the current pitch by t would bend the sweep. The roar ramps up over the
        // first 0.02 s to avoid a click, and tanh holds the louder mix within -1 to 1.
        return render("boss_appear", 1.4f, 0.9f, [=](float t) mutable {
            const float hz = 38.0f + 70.0f * decay(t, 0.12f);
            phase += kTwoPi * hz / engine::kAudioRate;
            float s = 1.4f * std::sin(phase) * decay(t, 0.35f);
            s += 0.9f * roar(noise.next()) * decay(t, 0.5f) * std::min(1.0f, t / 0.02f);
            return std::tanh(1.6f * s);
        });
    }();
    return clip;
}

// The cap equals the burst, so one burst fits whole. Particles fade out while losing green and
// blue: a start of 255, 170, 60 ends at 255, 102, 24 with zero alpha.
engine::ParticleSettings burst_settings(engine::Colour colour, int count, float speed) {
    engine::ParticleSettings p;
    p.max_particles = count;
    p.burst_on_enable = count;
    p.lifetime = 1.1f;
    p.lifetime_spread = 0.3f;
    p.speed = speed;
    p.speed_spread = speed * 0.4f;
    p.spread_degrees = 75.0f;
    p.gravity = {0, -6.0f, 0};
    p.start_size = 0.35f;
    p.end_size = 0.08f;
    p.start_colour = colour;
    p.end_colour = {colour.r, colour.g * 0.6f, colour.b * 0.4f, 0.0f};
    return p;
}

// Null when there is no player, camera or ShakeCamera, so callers must check. The camera sits
// under the rig by now, one level below the player.
game::ShakeCamera* player_shake(const Scene& s) {
    const GameObject* player = s.find_with_tag("Player");
    const GameObject* cam = player ? player->find_child("Main Camera") : nullptr;
    return cam ? cam->get<game::ShakeCamera>() : nullptr;
}

}  // namespace

void add_camera_shake(GameObject& player) {
    GameObject* eye = player.find_child("Main Camera");
    if (!eye) return;
    GameObject& rig = player.scene().create("CameraShake", &player);
    eye->set_parent(&rig);
    auto& shake = eye->add<game::ShakeCamera>();
    shake.camTransform = &rig;
    shake.shakeDuration = kArrivalShakeSeconds;
    shake.shakeAmount = 0.25f;  // a landing felt, not a camera thrown about the room
    shake.set_enabled(false);
}

// The player is looked up when the prefab runs, not when it is wrapped, so it must already be in
// the scene by then; otherwise the arrival's cam is left unset.
engine::Prefab boss_with_arrival(engine::Prefab boss, engine::Colour colour) {
    return [boss = std::move(boss), colour](Scene& s) -> GameObject& {
        GameObject& root = boss(s);
        auto& sound = root.add<engine::AudioSource>();
        sound.clip = boss_appear_clip();
        sound.spatial = true;
        sound.min_distance = 6.0f;
        sound.max_distance = 80.0f;
        GameObject& burst = s.create("ArrivalBurst", &root);
        burst.transform.set_local_position({0, 0.2f, 0});
        burst.add<engine::ParticleEmitter>().settings = burst_settings(colour, 140, 7.0f);
        // The emitter bursts on being enabled, so its object stays inactive until the arrival
        // starts.
        burst.set_active(false);
        auto& arrival = root.add<game::AnimationDelay>();
        arrival.particleEffects = &burst;
        arrival.bossAppear = &sound;
        if (const GameObject* player = s.find_with_tag("Player"))
            arrival.cam = player->find_child("Main Camera");
        return root;
    };
}

void build_ledges(Scene& s, const LevelData& level) {
    auto volume = [&s](const std::string& name, const Ledge::Volume& v) -> engine::TriggerVolume& {
        GameObject& o = s.create(name);
        o.transform.set_local_position(v.position);
        auto& t = o.add<engine::TriggerVolume>();
        t.size = v.size;
        return t;
    };
    for (const Ledge& l : level.ledges) {
        engine::TriggerVolume& climb = volume(l.name + "Climb", l.climb);
        climb.game_object().add<kit::EdgeClimb>().top = l.top;
        // Only the trigger is disabled; its object stays active, and the approach volume made next
        // needs its address.
        climb.set_enabled(false);
        volume(l.name + "Approach", l.approach)
            .game_object()
            .add<game::EdgeClimbTriggerActivate>()
            .triggerToActivate = &climb;
    }
}

void add_blast_effects(Scene& s) {
    s.services().ensure<kit::BlastListener>().on_blast = [&s](const kit::Blast& blast) {
        GameObject& sparks = s.create("GrenadeSparks");
        sparks.transform.set_local_position(blast.centre);
        sparks.add<engine::ParticleEmitter>().settings =
            burst_settings(engine::rgb(255, 170, 60), 90, 9.0f);
        // Outlasts the particles, whose lifetime plus spread is 1.1 + 0.3 = 1.4 s.
        sparks.add<game::ThisDestroy>().time = 1.6f;
        const GameObject* player = s.find_with_tag("Player");
        if (!player) return;
        // A blast of radius 4 shakes the camera up to 6 units away; the sparks appear at any
        // distance.
        if (glm::distance(player->transform.position(), blast.centre) >
            blast.radius * kBlastShakeReach)
            return;
        if (game::ShakeCamera* shake = player_shake(s)) shake->Shake(kBlastShakeSeconds);
    };
}

}  // namespace content
