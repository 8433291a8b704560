// An enemy character made from a short description: a soldier of capsules and boxes in its own
// colours (or a texture on its body), with the kit's AI, navigation agent, animator, hit boxes and
// damage. Any game's templates start here and add their own components.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/geometry.h"
#include "engine/scene.h"
#include "engine/textures.h"

namespace engine {
class Textures;
}

namespace kit {

struct EnemyDescription {
    std::string name = "Enemy";
    std::string tag = "Enemy";       // on the root; the damage component retags it "Dead"
    std::string body_tag = "Flesh";  // on the body while it lives
    engine::Colour skin{0.80f, 0.62f, 0.48f, 1.0f};          // face and hands
    engine::Colour clothes{0.36f, 0.40f, 0.28f, 1.0f};       // jacket and sleeves
    engine::TextureId clothes_texture = engine::kNoTexture;  // a pattern on the jacket
    engine::Colour trousers{0.25f, 0.27f, 0.22f, 1.0f};
    engine::Colour headgear{0.18f, 0.18f, 0.16f, 1.0f};  // a cap or mask; alpha 0: none
    float scale = 1.0f;                                  // a boss stands taller
    float hit_points = 100.0f;
    float accuracy = 0.5f;  // chance to hit at close range, 0..1; worse with distance
    float damage = 6.0f;    // per hit on the player
    float fire_interval = 0.7f;
    float speed = 4.5f;  // running; it walks its route at 40 % of this
    float sight_range = 35.0f;
    float attack_range = 22.0f;
    bool hunts_on_arrival = false;        // knows where the player is all along (a boss)
    float slow_motion_chance = 0.2f;      // of its death slowing time for a moment
    std::function<bool()> gunfire_heard;  // the player's weapon fired; null: deaf
};

// Builds one enemy in `scene` (root at the origin, facing -Z). Children: "Body" (the renderer a
// skin goes on, tagged body_tag), "Head", limb pivots "ArmL", "ArmR", "LegL", "LegR", "Gun",
// "Muzzle" (flashes at each shot).
engine::GameObject& build_enemy(engine::Scene& scene, const EnemyDescription& d);
engine::Prefab enemy_prefab(EnemyDescription d);

// A camouflage pattern for jackets, made in code: `base` with blotches of `spots`. Registered as
// `name` (the same name gives the same texture).
engine::TextureId make_camouflage(engine::Textures& textures, const std::string& name,
                                  engine::Colour base, engine::Colour spots, std::uint32_t seed);

}  // namespace kit
