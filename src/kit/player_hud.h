// What the player needs to see over the view: a crosshair that opens while moving, a hit mark
// when a shot hurts something (red for a head), the sniper's scope picture while scoped, the
// health and ammunition read-outs' texts, an arc at the edge toward whoever just hit the player
// (fading), a red flash on each hit, a red rim that beats like a heart while health is low, a
// line saying what a pickup gave and a prompt while one is in reach.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/textures.h"

namespace engine {
class GameObject;
class Image;
class Scene;
class Text;
}  // namespace engine

namespace kit {

class WeaponList;
class FpsController;
class PlayerHealth;
class PickupCollector;

class PlayerHud : public engine::Component {
public:
    WeaponList* weapons = nullptr;
    FpsController* controller = nullptr;
    PlayerHealth* health = nullptr;
    PickupCollector* pickups = nullptr;
    engine::GameObject* view = nullptr;       // the player's camera: arcs are seen from it
    engine::GameObject* crosshair = nullptr;  // four bars round the centre
    engine::Image* bars[4] = {};
    engine::GameObject* hit_mark = nullptr;
    engine::Image* hit_marks[4] = {};
    engine::GameObject* scope = nullptr;
    engine::Text* health_text = nullptr;
    engine::Text* ammo_text = nullptr;
    engine::Image* hurt_flash = nullptr;  // full screen, red
    engine::Image* low_health = nullptr;  // full screen, red at the rim
    engine::Text* pickup_line = nullptr;  // "+60 ammo", for a moment after a pickup
    engine::Text* pickup_prompt = nullptr;

    float threat_seconds = 1.6f;     // an arc fades out over this long
    float flash_seconds = 0.35f;     // the hurt flash, likewise
    float low_health_below = 30.0f;  // hit points under which the rim beats
    float pickup_line_seconds = 2.0f;
    engine::TextureId threat_sprite = 0;  // set by build_player_hud
    // Each beat of the low-health rim: a heartbeat sound goes here.
    std::function<void()> on_heartbeat;

    // Where each hit came from, seen from the view: degrees clockwise from straight ahead
    // (90 right, 180 behind, -90 left), and how strong its arc still is (1 new, 0 gone).
    struct Threat {
        glm::vec3 from{0.0f};
        float age = 0.0f;
        bool live = false;
    };
    static constexpr std::size_t kThreats = 4;
    float threat_degrees(const Threat& t) const;
    float threat_strength(const Threat& t) const;
    const std::array<Threat, kThreats>& threats() const { return threats_; }
    float beat_period() const;  // seconds between heartbeats at the present health; 0: none

    void update() override;
    void on_gui(engine::Gui& gui) override;

private:
    void update_crosshair();
    void update_hurt(float dt);
    void update_pickups(float dt);

    std::array<Threat, kThreats> threats_{};
    std::uint64_t hits_seen_ = 0;
    float flash_ = 0.0f;       // seconds left of the flash
    float beat_clock_ = 0.0f;  // seconds since the last beat
    std::uint64_t taken_seen_ = 0;
    float line_left_ = 0.0f;
};

// A canvas "PlayerHud" drawn in `sort_order`, wired to the player's weapons and movement.
PlayerHud& build_player_hud(engine::Scene& scene, engine::GameObject& player, int sort_order = 6);

}  // namespace kit
