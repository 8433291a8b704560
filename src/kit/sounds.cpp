/*
 * Synthesises the game's sound effects from noise, sines and filters. Each public function builds
 * its clips on its first call, keeps them in function-local statics and returns a reference to one
 * of them from then on. Gunshots go through report and voices through shout, which turn a set of
 * numbers into a clip; the rest write their own sample function. Those functions carry noise,
 * filter and phase state from one sample to the next, so they count on being called once per
 * sample, in time order. warm runs through the whole set ahead of play, so no first use has to
 * wait for the synthesis.
 */
#include "kit/sounds.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/synth.h"

namespace kit::sounds {

namespace {

using engine::synth::decay;
using engine::synth::Filter;
using engine::synth::kTwoPi;
using engine::synth::Noise;
using engine::synth::render;
using Kind = Filter::Kind;

// A straight fade-in: rise(0.0004, 0.0008) is 0.5, and from 0.0008 on it stays 1. Zero for any t
// up to 0, so a layer given t minus its delay stays silent until the delay has passed.
float rise(float t, float seconds) {
    return t <= 0.0f ? 0.0f : std::min(1.0f, t / seconds);
}

// A ring of metal (a click, a clack): a few partials that die out fast, from `start` on.
float metal(float t, float start, std::initializer_list<float> partials, float tau) {
    // From here t is the ring's own clock, so the sines start at phase zero and the decay counts
    // from `start`.
    t -= start;
    if (t < 0.0f) return 0.0f;
    float s = 0.0f, weight = 1.0f;
    for (float hz : partials) {
        s += weight * std::sin(kTwoPi * hz * t);
        // Each partial weighs 0.7 of the one before, so list the strongest first. Three of them
        // can add up to 1 + 0.7 + 0.49 = 2.19, which is why callers scale the result.
        weight *= 0.7f;
    }
    return s * decay(t, tau);
}

// A gun's report, in layers: the crack of the muzzle blast (bright, a few milliseconds), the body
// of the blast (filtered noise), the thump of the pressure wave (a sine falling in pitch), the
// tail the surroundings throw back, and for long guns one echo off something far.
struct Report {
    // The tables below name their fields, and designated initialisers must follow this order. A
    // field left out takes its default, which is how most guns go without an echo.
    const char* name;
    float seconds;
    std::uint32_t seed;
    float crack, crack_tau;
    Kind body_kind;
    // The filter's frequency in Hz (a cutoff or a centre, as body_kind decides), its resonance,
    // the decay time in seconds and the level of the layer.
    float body_hz, body_q, body_tau, body;
    float thump_from_hz, thump_to_hz, thump_tau, thump;
    float tail_hz, tail_tau, tail;
    float echo_delay = 0.0f, echo_tau = 0.0f, echo = 0.0f;
    float drive = 2.0f;  // how hard the layers are squeezed together: more is punchier
};

// The sample function captures by copy, so it owns the table, the filters and the phase and does
// not depend on `r` staying alive. It is mutable because all of that state but the table moves on
// with each sample.
Clip report(const Report& r) {
    // The echo draws from a second generator with its own seed, so it is not the same noise as the
    // blast it follows.
    Noise noise(r.seed), echo_noise(r.seed + 1);
    Filter crack(Kind::high_pass, 2500.0f), body(r.body_kind, r.body_hz, r.body_q);
    Filter tail(Kind::low_pass, r.tail_hz), echo(Kind::low_pass, r.tail_hz * 0.8f);
    float phase = 0.0f;
    return render(r.name, r.seconds, 0.95f, [=](float t) mutable {
        // One draw feeds crack, body and tail. Calling next() once per layer would change the
        // sound of every gun.
        const float n = noise.next();
        float s = r.crack * crack(n) * decay(t, r.crack_tau);
        s += r.body * body(n) * decay(t, r.body_tau) * rise(t, 0.0008f);
        // The pitch slides down as decay falls: for the sidearm, where decay is 0.5, it is 120 +
        // (240 - 120) * 0.5 = 180 Hz.
        const float hz = r.thump_to_hz + (r.thump_from_hz - r.thump_to_hz) * decay(t, r.thump_tau);
        // The phase is summed step by step because the pitch keeps changing; sin(kTwoPi * hz * t)
        // with a moving hz would bend the wave wrongly.
        phase += kTwoPi * hz / engine::kAudioRate;
        // The loudness decays over 1.5 times the pitch's time, so the thump is still heard as its
        // pitch settles.
        s += r.thump * std::sin(phase) * decay(t, r.thump_tau * 1.5f);
        s += r.tail * tail(n) * decay(t, r.tail_tau) * rise(t, 0.01f);
        // With no echo level the second noise and its filter are never run. Otherwise they run
        // from the first sample, and rise holds the result at zero until echo_delay.
        if (r.echo > 0.0f)
            s += r.echo * echo(echo_noise.next()) * decay(t - r.echo_delay, r.echo_tau) *
                 rise(t - r.echo_delay, 0.01f);
        // tanh keeps the sum between -1 and 1 however many layers pile up. At drive 1.6 a quiet
        // 0.25 becomes about 0.38, while a loud 2.0 is pressed to about 0.997.
        return std::tanh(s * r.drive);
    });
}

// A shout through the mouth: a buzzing voice (a falling pitch) through three resonances that
// glide from one vowel toward another, after a breath of "h" when it has one.
struct Shout {
    // The calls below fill this by position, so a field added or moved here shifts the meaning of
    // every number after it.
    const char* name;
    float seconds;
    std::uint32_t seed;
    float pitch_from, pitch_to;  // Hz
    // Centres of the three resonances in Hz. The first two glide over the voiced part; the third
    // stays where it is.
    float f1_from, f1_to, f2_from, f2_to, f3;
    float breath;  // seconds of "h" before the voice
};

Clip shout(const Shout& v) {
    Noise noise(v.seed);
    Filter f1(Kind::band_pass, v.f1_from, 6.0f), f2(Kind::band_pass, v.f2_from, 12.0f);
    // The breath is filtered around the vowel's starting second resonance, but far more broadly
    // (1.5 against 12), so it hisses rather than rings.
    Filter f3(Kind::band_pass, v.f3, 14.0f), h(Kind::band_pass, v.f2_from, 1.5f);
    float phase = 0.0f;
    return render(v.name, v.seconds, 0.8f, [=](float t) mutable {
        // Progress through the voiced part, held at 0 during the breath; `seconds` must be longer
        // than `breath` or the division fails. For the first bark at t = 0.215, u = 0.165 / 0.33 =
        // 0.5, so the pitch is 152.5 Hz and the first resonance 490 Hz.
        const float u = std::clamp((t - v.breath) / (v.seconds - v.breath), 0.0f, 1.0f);
        const float pitch = v.pitch_from + (v.pitch_to - v.pitch_from) * u;
        phase += pitch / engine::kAudioRate;
        // Here the phase counts cycles, not radians, and is wrapped to 0..1 because the sawtooth
        // below is read straight off it: 1 at the start of a cycle, falling toward -1 at its end.
        phase -= std::floor(phase);
        const float n = noise.next();
        const float buzz = (1.0f - 2.0f * phase) * (1.0f + 0.25f * n);  // a rough, shouted voice
        // Retuned on every sample so the vowel glides without steps. The resonance passed here
        // must match the one given at construction.
        f1.tune(v.f1_from + (v.f1_to - v.f1_from) * u, 6.0f);
        f2.tune(v.f2_from + (v.f2_to - v.f2_from) * u, 12.0f);
        const float voiced = f1(buzz) + 0.7f * f2(buzz) + 0.35f * f3(buzz);
        const float tv = t - v.breath;
        // Fades in over 30 ms once the breath is over and out over the last 120 ms, reaching zero
        // at the clip's end. A 0.38 s shout starts to fade at 0.26 s.
        const float env =
            rise(tv, 0.03f) * std::clamp((v.seconds - t) / 0.12f, 0.0f, 1.0f) * (tv > 0.0f);
        // The breath runs 20 ms into the voice so no gap opens between them. A shout with breath 0
        // needs the first test, or that overlap alone would give it a puff of noise.
        const float breath = v.breath > 0.0f && t < v.breath + 0.02f
                                 ? 0.25f * h(n) * rise(t, v.breath * 0.7f)
                                 : 0.0f;
        return voiced * env + breath;
    });
}

const Clip& sidearm_report() {
    // Short and bright: a snap more than a boom.
    static const Clip c = report({.name = "shot_sidearm",
                                  .seconds = 0.35f,
                                  .seed = 11,
                                  .crack = 0.9f,
                                  .crack_tau = 0.002f,
                                  .body_kind = Kind::band_pass,
                                  .body_hz = 1900.0f,
                                  .body_q = 0.9f,
                                  .body_tau = 0.018f,
                                  .body = 1.4f,
                                  .thump_from_hz = 240.0f,
                                  .thump_to_hz = 120.0f,
                                  .thump_tau = 0.015f,
                                  .thump = 0.45f,
                                  .tail_hz = 2600.0f,
                                  .tail_tau = 0.05f,
                                  .tail = 0.25f,
                                  .drive = 1.6f});
    return c;
}
// Drive and echo are left at their defaults, 2 and 0, so report skips the echo branch.
const Clip& rifle_report() {
    static const Clip c = report({.name = "shot_rifle",
                                  .seconds = 0.55f,
                                  .seed = 23,
                                  .crack = 1.0f,
                                  .crack_tau = 0.0025f,
                                  .body_kind = Kind::low_pass,
                                  .body_hz = 3200.0f,
                                  .body_q = 0.8f,
                                  .body_tau = 0.035f,
                                  .body = 1.3f,
                                  .thump_from_hz = 170.0f,
                                  .thump_to_hz = 70.0f,
                                  .thump_tau = 0.03f,
                                  .thump = 0.35f,
                                  .tail_hz = 1800.0f,
                                  .tail_tau = 0.12f,
                                  .tail = 0.3f});
    return c;
}
const Clip& shotgun_report() {
    // Dark and wide: a boom that takes its time.
    static const Clip c = report({.name = "shot_shotgun",
                                  .seconds = 0.8f,
                                  .seed = 37,
                                  .crack = 0.5f,
                                  .crack_tau = 0.003f,
                                  .body_kind = Kind::low_pass,
                                  .body_hz = 1400.0f,
                                  .body_q = 0.7f,
                                  .body_tau = 0.08f,
                                  .body = 1.6f,
                                  .thump_from_hz = 110.0f,
                                  .thump_to_hz = 45.0f,
                                  .thump_tau = 0.06f,
                                  .thump = 0.6f,
                                  .tail_hz = 700.0f,
                                  .tail_tau = 0.22f,
                                  .tail = 0.45f,
                                  .drive = 2.5f});
    return c;
}
// The echo comes in at 0.32 s, over six of the body's 0.05 s decay times after the shot, so the
// blast has died down by then. Its low-pass sits at 1200 * 0.8 = 960 Hz, duller than the tail.
const Clip& sniper_report() {
    // The sharpest crack of all, a heavy blast and its echo coming back off the far side.
    static const Clip c = report({.name = "shot_sniper",
                                  .seconds = 1.4f,
                                  .seed = 41,
                                  .crack = 1.4f,
                                  .crack_tau = 0.0015f,
                                  .body_kind = Kind::low_pass,
                                  .body_hz = 2400.0f,
                                  .body_q = 0.9f,
                                  .body_tau = 0.05f,
                                  .body = 1.3f,
                                  .thump_from_hz = 130.0f,
                                  .thump_to_hz = 40.0f,
                                  .thump_tau = 0.07f,
                                  .thump = 0.5f,
                                  .tail_hz = 1200.0f,
                                  .tail_tau = 0.35f,
                                  .tail = 0.3f,
                                  .echo_delay = 0.32f,
                                  .echo_tau = 0.3f,
                                  .echo = 0.25f});
    return c;
}

}  // namespace

// There is no default case: a grenade, or a value outside the enum, leaves the switch and gets the
// burst below.
const Clip& shot(WeaponClass c) {
    switch (c) {
        case WeaponClass::sidearm:
            return sidearm_report();
        case WeaponClass::rifle:
            return rifle_report();
        case WeaponClass::shotgun:
            return shotgun_report();
        case WeaponClass::sniper:
            return sniper_report();
        case WeaponClass::grenade:
            break;
    }
    return grenade_burst();
}

const Clip& enemy_shot() {
    // Their rifles bark in the middle of the range, with a slap off the walls close behind:
    // a player tells their fire from his own without looking.
    static const Clip c = report({.name = "enemy_shot",
                                  .seconds = 0.5f,
                                  .seed = 53,
                                  .crack = 0.4f,
                                  .crack_tau = 0.002f,
                                  .body_kind = Kind::band_pass,
                                  .body_hz = 800.0f,
                                  .body_q = 0.7f,
                                  .body_tau = 0.04f,
                                  .body = 1.6f,
                                  .thump_from_hz = 150.0f,
                                  .thump_to_hz = 85.0f,
                                  .thump_tau = 0.025f,
                                  .thump = 0.35f,
                                  .tail_hz = 1100.0f,
                                  .tail_tau = 0.1f,
                                  .tail = 0.35f,
                                  .echo_delay = 0.07f,
                                  .echo_tau = 0.08f,
                                  .echo = 0.3f,
                                  .drive = 1.8f});
    return c;
}

const Clip& grenade_burst() {
    // The outer lambda is called on the spot, once, when the static is initialised. The inner one
    // copies the generators and filters, so none of them outlives its use here.
    static const Clip c = [] {
        Noise noise(71), debris(73);
        Filter blast(Kind::low_pass, 2500.0f), crack(Kind::high_pass, 2000.0f);
        Filter rumble(Kind::low_pass, 120.0f, 0.9f), grit(Kind::band_pass, 3000.0f, 2.0f);
        float phase = 0.0f;
        return render("grenade_burst", 2.2f, 0.95f, [=](float t) mutable {
            const float n = noise.next();
            float s = 0.6f * crack(n) * decay(t, 0.004f);
            s += 1.2f * blast(n) * decay(t, 0.06f) * rise(t, 0.001f);
            // The low rumble that rolls on after the flash.
            s += 4.0f * rumble(n) * decay(t, 0.7f) * rise(t, 0.03f);
            // Where decay is 1 the boom sits at 50 Hz, at 0.5 it is 38 Hz, and it settles toward
            // 26.
            const float hz = 26.0f + 24.0f * decay(t, 0.3f);
            phase += kTwoPi * hz / engine::kAudioRate;
            s += 0.8f * std::sin(phase) * decay(t, 0.6f) * rise(t, 0.01f);
            // Debris raining down: sparse ticks over the first second.
            const float d = debris.next();
            // Only the rare draw near either end of the noise's range gets through; the rest
            // become silence. The band-pass then makes each lone spike ring briefly, like a pebble
            // landing.
            const float tick = std::abs(d) > 0.997f ? d : 0.0f;
            // The comparison works as a 0 or 1 factor: nothing falls during the first 80 ms.
            s += 2.5f * grit(tick) * decay(t - 0.08f, 0.4f) * (t > 0.08f);
            return std::tanh(s * 1.8f);
        });
    }();
    return c;
}

const Clip& grenade_throw() {
    static const Clip c = [] {
        Noise noise(79);
        Filter swish(Kind::band_pass, 300.0f, 1.2f);
        return render("grenade_throw", 0.35f, 0.4f, [=](float t) mutable {
            const float n = noise.next();
            // Runs from 0 to 1 between 0.05 s and 0.33 s, just inside the clip's 0.35 s. At 0.19 s
            // it is 0.5: the filter is at 850 Hz and the half sine below at its peak. The clamp
            // keeps the swish at zero on both sides.
            const float u = std::clamp((t - 0.05f) / 0.28f, 0.0f, 1.0f);
            swish.tune(300.0f + 1100.0f * u, 1.2f);
            const float whoosh = std::sin(engine::synth::kTwoPi * 0.5f * u);  // swells and goes
            return 0.5f * metal(t, 0.0f, {3000.0f, 4800.0f}, 0.005f) + swish(n) * whoosh;
        });
    }();
    return c;
}

const Clip& reload_out() {
    static const Clip c = [] {
        Noise noise(83);
        Filter slide(Kind::band_pass, 2500.0f, 1.5f), tick(Kind::high_pass, 2000.0f);
        return render("reload", 0.3f, 0.55f, [=](float t) mutable {
            const float n = noise.next();
            float s = metal(t, 0.0f, {2300.0f, 3700.0f, 5300.0f}, 0.006f);
            s += 0.6f * tick(n) * decay(t, 0.004f);
            // Not clamped, unlike in the throw, so the test on the next line must confine the
            // slide to 0.03 to 0.18 s; past that the half sine would go negative and sound again.
            const float u = (t - 0.03f) / 0.15f;
            if (u > 0.0f && u < 1.0f) s += 0.5f * slide(n) * std::sin(kTwoPi * 0.5f * u);
            s += 0.6f * metal(t, 0.2f, {1500.0f, 2600.0f}, 0.01f);  // the magazine comes free
            return s;
        });
    }();
    return c;
}

const Clip& reload_in() {
    static const Clip c = [] {
        Noise noise(89);
        Filter thud(Kind::band_pass, 1200.0f, 1.0f), slide(Kind::band_pass, 3000.0f, 1.5f);
        return render("reload_in", 0.36f, 0.6f, [=](float t) mutable {
            const float n = noise.next();
            float s = metal(t, 0.0f, {1200.0f, 1900.0f, 3100.0f}, 0.012f);
            s += 1.2f * thud(n) * decay(t, 0.01f);
            s += 0.6f * metal(t, 0.16f, {2600.0f, 4100.0f, 5800.0f}, 0.007f);  // bolt back
            // The slide fills the gap between the two clacks: it starts 10 ms after the one at
            // 0.16 s and ends 10 ms before the one at 0.26 s. Move one of these times and the
            // others have to follow.
            const float u = (t - 0.17f) / 0.08f;
            if (u > 0.0f && u < 1.0f) s += 0.3f * slide(n) * std::sin(kTwoPi * 0.5f * u);
            s += 0.8f * metal(t, 0.26f, {1800.0f, 2900.0f}, 0.01f);  // and home
            return s;
        });
    }();
    return c;
}

const Clip& empty_click() {
    static const Clip c = [] {
        Noise noise(97);
        Filter tick(Kind::high_pass, 4000.0f);
        return render("dry_fire", 0.06f, 0.45f, [=](float t) mutable {
            // Both layers die within a few milliseconds, so 0.06 s is ample for the whole click.
            return metal(t, 0.0f, {4200.0f, 6100.0f, 7900.0f}, 0.004f) +
                   0.5f * tick(noise.next()) * decay(t, 0.002f);
        });
    }();
    return c;
}

const Clip& hit() {
    // A short bright tick over a soft thud: heard through the gunfire, never mistaken for it.
    static const Clip c = [] {
        Noise noise(101);
        Filter thud(Kind::band_pass, 500.0f, 1.0f);
        return render("hit", 0.14f, 0.6f, [=](float t) mutable {
            // The ring decays over 30 ms and the thud over 12, so the bright part is what lingers.
            return metal(t, 0.0f, {2900.0f, 4350.0f}, 0.03f) +
                   0.8f * thud(noise.next()) * decay(t, 0.012f);
        });
    }();
    return c;
}

const Clip& kill() {
    // Heavier and longer than a hit: a thump and a rising two-note chime.
    static const Clip c = [] {
        Noise noise(103);
        Filter thud(Kind::low_pass, 800.0f);
        float phase = 0.0f;
        return render("kill", 0.6f, 0.7f, [=](float t) mutable {
            const float hz = 60.0f + 30.0f * decay(t, 0.04f);
            phase += kTwoPi * hz / engine::kAudioRate;
            float s = std::sin(phase) * decay(t, 0.05f);
            s += 0.8f * thud(noise.next()) * decay(t, 0.03f);
            // The second note, 1485 Hz, is one and a half times the first, a fifth above it, and
            // each carries its octave. The first decays over 0.18 s, so it still rings when the
            // second enters at 0.08 s.
            s += 0.5f * metal(t, 0.0f, {990.0f, 1980.0f}, 0.18f) * rise(t, 0.002f);
            // The 0.08 appears twice: the ring's start and its fade-in must move together.
            s += 0.5f * metal(t, 0.08f, {1485.0f, 2970.0f}, 0.2f) * rise(t - 0.08f, 0.002f);
            return s;
        });
    }();
    return c;
}

const Clip& hurt() {
    static const Clip c = [] {
        // The voice is rendered to a clip of its own first and then mixed in below, since shout
        // yields a finished clip and not a sample function.
        const Clip grunt = shout(
            {"grunt", 0.26f, 107, 120.0f, 95.0f, 520.0f, 450.0f, 1100.0f, 1000.0f, 2400.0f, 0.0f});
        Noise noise(109);
        Filter thud(Kind::low_pass, 500.0f);
        float phase = 0.0f;
        return render("hurt", 0.28f, 0.7f, [=](float t) mutable {
            phase += kTwoPi * 70.0f / engine::kAudioRate;
            float s = std::sin(phase) * decay(t, 0.05f) + thud(noise.next()) * decay(t, 0.03f);
            // Finds the grunt's sample for this moment. The grunt lasts 0.26 s and this clip 0.28,
            // so the bounds check is what keeps the last 20 ms from reading past its end.
            const std::size_t i = std::size_t(t * engine::kAudioRate);
            // Dividing by 32767 brings the stored integer samples back to the -1..1 range of the
            // other layers.
            if (i < grunt->samples.size()) s += 0.6f * float(grunt->samples[i]) / 32767.0f;
            return s;
        });
    }();
    return c;
}

const Clip& heartbeat() {
    // Lub-dub: two soft, deep thumps a sixth of a second apart, the second the weaker and lower,
    // felt more than heard.
    static const Clip c = [] {
        Filter body(Kind::low_pass, 120.0f);
        Noise noise(137);
        return render("heartbeat", 0.45f, 0.8f, [=](float t) mutable {
            // `u` is the time since this beat began, negative until the second one is due. The
            // pitch is constant, so the phase can be taken from `u` directly and each beat starts
            // at zero.
            auto thump = [](float u, float hz) {
                return u < 0.0f ? 0.0f
                                : std::sin(kTwoPi * hz * u) * decay(u, 0.045f) * rise(u, 0.006f);
            };
            // The low noise decays from t = 0 alone, so it thickens the first beat and not the
            // second.
            return thump(t, 55.0f) + 0.7f * thump(t - 0.17f, 46.0f) +
                   0.3f * body(noise.next()) * decay(t, 0.03f);
        });
    }();
    return c;
}

const Clip& footstep(int step) {
    // A boot on hard ground: a low thud and the grit under it; the two feet differ a little.
    static const auto make = [](std::uint32_t seed, float thud_hz, float grit_hz) {
        Noise noise(seed);
        Filter grit(Kind::band_pass, grit_hz, 0.8f), scuff(Kind::high_pass, 3000.0f);
        float phase = 0.0f;
        return render("footstep", 0.12f, 0.7f, [=](float t) mutable {
            const float n = noise.next();
            phase += kTwoPi * thud_hz / engine::kAudioRate;
            float s = 0.8f * std::sin(phase) * decay(t, 0.018f) * rise(t, 0.002f);
            s += 0.9f * grit(n) * decay(t, 0.012f);
            // The scuff comes in 20 ms after the thud, as the comparison multiplies it by zero
            // before that.
            s += 0.15f * scuff(n) * decay(t - 0.02f, 0.03f) * (t > 0.02f);
            return s;
        });
    };
    // Both feet are built on the first call, whichever one is asked for.
    static const Clip left = make(61, 95.0f, 900.0f), right = make(67, 85.0f, 1050.0f);
    // Odd steps are the right foot. A negative odd step leaves -1, which also counts as true, so
    // the feet keep alternating below zero.
    return step % 2 ? right : left;
}

const Clip& bark(int voice) {
    // "Hey!", "Go!", "Ha!": three men, so a squad does not sound like one.
    static const Clip voices[3] = {
        shout(
            {"bark", 0.38f, 113, 170.0f, 135.0f, 600.0f, 380.0f, 1750.0f, 2150.0f, 2600.0f, 0.05f}),
        shout({"bark", 0.36f, 127, 150.0f, 120.0f, 500.0f, 420.0f, 900.0f, 780.0f, 2400.0f, 0.0f}),
        shout(
            {"bark", 0.32f, 131, 190.0f, 150.0f, 780.0f, 700.0f, 1250.0f, 1150.0f, 2500.0f, 0.06f}),
    };
    // Any integer picks a voice. In C++ -1 % 3 is -1, so 3 is added and the remainder taken again:
    // -1 gives voice 2, and 4 gives voice 1.
    return voices[((voice % 3) + 3) % 3];
}

// The returned clips are ignored, as the call alone builds them. One footstep covers both feet,
// one bark all three voices, and the grenade class covers grenade_burst. A new sound has to be
// added here, or it is built at its first use.
void warm() {
    for (WeaponClass c : {WeaponClass::sidearm, WeaponClass::rifle, WeaponClass::shotgun,
                          WeaponClass::sniper, WeaponClass::grenade})
        shot(c);
    enemy_shot();
    grenade_throw();
    reload_out();
    reload_in();
    empty_click();
    hit();
    kill();
    hurt();
    heartbeat();
    footstep(0);
    bark(0);
}

}  // namespace kit::sounds
