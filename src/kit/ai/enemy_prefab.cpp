/*
 * Builds an enemy as a small tree of coloured primitive meshes under one root, then puts the
 * components that animate, move, steer, damage and hit-test it on that root. The limb pivots made
 * for the meshes are handed to the Animator, and the AI and the damage component share the muzzle
 * object through their callbacks, so the tree has to exist before the components are wired. A
 * description can be wrapped as a prefab that repeats the build in whichever scene it is given.
 * The camouflage painter stands apart: it returns a texture id that a description can carry for
 * the body.
 */
#include "kit/ai/enemy_prefab.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio.h"
#include "engine/render.h"
#include "engine/world.h"
#include "kit/ai/enemy_ai.h"
#include "kit/ai/hit_boxes.h"
#include "kit/animator.h"
#include "kit/enemy_damage.h"
#include "kit/nav/nav_agent.h"
#include "kit/sounds.h"

namespace kit {

using engine::Colour;
using engine::GameObject;
using engine::MeshKind;
using engine::MeshRenderer;

namespace {

GameObject& part(engine::Scene& s, GameObject& parent, const char* name, MeshKind mesh,
                 glm::vec3 pos, glm::vec3 size, Colour colour) {
    GameObject& o = s.create(name, &parent);
    o.transform.set_local_position(pos);
    o.transform.set_local_scale(size);
    auto& r = o.add<MeshRenderer>();
    r.mesh = mesh;
    r.colour = colour;
    return o;
}

// An empty joint with no mesh and no scale of its own, so what hangs from it turns about this
// point and keeps its proportions.
GameObject& pivot(engine::Scene& s, GameObject& parent, const char* name, glm::vec3 pos) {
    GameObject& o = s.create(name, &parent);
    o.transform.set_local_position(pos);
    return o;
}

}  // namespace

GameObject& build_enemy(engine::Scene& s, const EnemyDescription& d) {
    GameObject& root = s.create(d.name);
    root.tag = d.tag;
    // The floor of 0.1 keeps a zero or negative scale from flattening the figure or turning it
    // inside out.
    root.transform.set_local_scale(glm::vec3(std::max(d.scale, 0.1f)));

    // Torso: the capsule is 1 wide and 2 tall about its centre.
    GameObject& body =
        part(s, root, "Body", MeshKind::capsule, {0, 1.05f, 0}, {0.62f, 0.42f, 0.4f}, d.clothes);
    body.tag = d.body_tag;
    body.get<MeshRenderer>()->texture = d.clothes_texture;
    part(s, root, "Head", MeshKind::sphere, {0, 1.63f, 0}, {0.3f, 0.32f, 0.3f}, d.skin);
    if (d.headgear.a > 0.0f)
        part(s, root, "Headgear", MeshKind::box, {0, 1.76f, 0.0f}, {0.32f, 0.1f, 0.33f},
             d.headgear);

    // Joints sit at shoulder and hip height, and each limb's box hangs from its joint by half its
    // own length. The legs are 0.72 long under hips at 0.72, so the soles land at height 0, the
    // root's origin.
    GameObject& arm_l = pivot(s, root, "ArmL", {-0.39f, 1.38f, 0});
    GameObject& arm_r = pivot(s, root, "ArmR", {0.39f, 1.38f, 0});
    GameObject& leg_l = pivot(s, root, "LegL", {-0.15f, 0.72f, 0});
    GameObject& leg_r = pivot(s, root, "LegR", {0.15f, 0.72f, 0});
    for (GameObject* arm : {&arm_l, &arm_r}) {
        part(s, *arm, "Sleeve", MeshKind::box, {0, -0.26f, 0}, {0.14f, 0.52f, 0.15f}, d.clothes);
        part(s, *arm, "Hand", MeshKind::box, {0, -0.58f, 0}, {0.11f, 0.12f, 0.11f}, d.skin);
    }
    for (GameObject* leg : {&leg_l, &leg_r})
        part(s, *leg, "Leg", MeshKind::box, {0, -0.36f, 0}, {0.2f, 0.72f, 0.22f}, d.trousers);
    // The gun hangs from the right arm's pivot, so it rises with that arm when the Animator raises
    // it to aim.
    GameObject& gun = part(s, arm_r, "Gun", MeshKind::box, {-0.05f, -0.62f, -0.22f},
                           {0.07f, 0.11f, 0.55f}, engine::rgb(30, 30, 32));
    // Position and size are in the gun's stretched space: -0.6 of a 0.55 long gun is 0.33 ahead of
    // its centre, just past the front end at 0.275. The uneven scale undoes the gun's own, 1.8 *
    // 0.07, 1.2 * 0.11 and 0.25 * 0.55 all coming to about 0.13, so the flash looks round.
    GameObject& muzzle = part(s, gun, "Muzzle", MeshKind::sphere, {0, 0, -0.6f},
                              {1.8f, 1.2f, 0.25f}, engine::rgb(255, 210, 90));
    muzzle.get<MeshRenderer>()->unlit = true;
    // Hidden until the first shot; the callbacks below switch it.
    muzzle.set_active(false);

    auto& voice = root.add<engine::AudioSource>();
    voice.volume = 0.8f;
    voice.spatial = true;  // the player hears where it is
    voice.min_distance = sounds::kGunfire.min;
    voice.max_distance = sounds::kGunfire.max;
    auto& anim = root.add<Animator>();
    // Limbs of one side share a phase, and the Animator negates the swing for arms, so each arm
    // moves against the leg below it.
    anim.add_limb(leg_l, false, 0);
    anim.add_limb(leg_r, false, 1);
    anim.add_limb(arm_l, true, 0);
    anim.add_limb(arm_r, true, 1);
    anim.set_int("AnimState", kAnimStand);
    anim.set_bool("Attack", false);

    auto& agent = root.add<NavAgent>();
    // The agent starts at walking pace, the same 40 % that the AI gets as walk_speed: a speed of
    // 4.5 gives 1.8.
    agent.speed = d.speed * 0.4f;

    auto& ai = root.add<EnemyAI>();
    ai.accuracy = std::clamp(d.accuracy, 0.0f, 1.0f);
    ai.damage = d.damage;
    ai.fire_interval = d.fire_interval;
    ai.run_speed = d.speed;
    ai.walk_speed = d.speed * 0.4f;
    ai.sight_range = d.sight_range;
    ai.attack_range = d.attack_range;
    ai.hunt_on_start = d.hunts_on_arrival;
    ai.gunfire_heard = d.gunfire_heard;
    ai.uses_cover = !d.hunts_on_arrival;  // a boss presses on
    ai.eye_height = 1.6f;
    // The callbacks outlive this function, so they capture a pointer to the scene's object and not
    // the local reference.
    GameObject* flash = &muzzle;
    ai.on_shot = [flash](EnemyAI& shooter, bool) {
        flash->set_active(true);
        // The flash shows for 0.06 seconds, timed by the shooter's own invoke.
        shooter.invoke(0.06, [flash] { flash->set_active(false); });
    };

    auto& damage = root.add<EnemyDamage>();
    damage.hit_points = d.hit_points;
    damage.slow_motion_chance = d.slow_motion_chance;
    // The body carries a tag of its own, apart from the root's, so it is listed here for the
    // damage component to clear at death.
    damage.untag_on_death.push_back(&body);
    // A death in the middle of a flash puts it out at once, without waiting for the timer.
    damage.on_death = [flash](EnemyDamage&, const DamageInfo&) { flash->set_active(false); };

    root.add<HitBoxes>();
    return root;
}

engine::Prefab enemy_prefab(EnemyDescription d) {
    // The closure owns its copy of the description, so the prefab can be kept after the caller's
    // is gone and each call builds from the same values.
    return [d = std::move(d)](engine::Scene& s) -> GameObject& { return build_enemy(s, d); };
}

// Paints a 32 by 32 RGBA image in memory, row by row, and registers it under `name`. Each pixel is
// either `spots` or `base`, with no blending between them.
engine::TextureId make_camouflage(engine::Textures& textures, const std::string& name, Colour base,
                                  Colour spots, std::uint32_t seed) {
    constexpr int n = 32;
    std::vector<std::uint8_t> rgba(std::size_t(n) * n * 4);
    // A few soft blotches scattered by a small integer hash: the same seed, the same pattern.
    std::uint32_t h = seed * 2654435761u + 1u;
    // An xorshift step on the captured state: each call changes `h`, so the pattern depends on the
    // order of the draws as well as on the seed.
    auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        return h;
    };
    struct Blob {
        float x, y, r;
    };
    constexpr int kBlobs = 9;
    std::vector<Blob> blobs;
    blobs.reserve(kBlobs);
    // A braced list is evaluated left to right, so x, y and radius take their draws in a fixed
    // order. Centres fall on 0 to 31 and radii on 3 to 7 pixels.
    for (int i = 0; i < kBlobs; ++i)
        blobs.push_back({float(next() % n), float(next() % n), 3.0f + float(next() % 5)});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool spot = false;
            for (const Blob& b : blobs) {
                // Wraps around, so the pattern tiles over the body without a seam.
                float dx = std::min(std::abs(float(x) - b.x), n - std::abs(float(x) - b.x));
                // With n at 32, row 1 and a blob centred on row 30 are 29 apart directly but 3
                // across the edge, and the shorter way counts.
                float dy = std::min(std::abs(float(y) - b.y), n - std::abs(float(y) - b.y));
                if (dx * dx + dy * dy < b.r * b.r) spot = true;
            }
            const Colour c = spot ? spots : base;
            std::uint8_t* p = &rgba[std::size_t(y * n + x) * 4];
            // Clamped first, because converting a float outside the byte's range is undefined; the
            // fraction is then dropped, so 0.5 becomes 127.
            p[0] = std::uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f);
            p[1] = std::uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f);
            p[2] = std::uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f);
            // Opaque whatever alpha the two colours carry.
            p[3] = 255;
        }
    return textures.put(name, n, n, std::move(rgba));
}

}  // namespace kit
