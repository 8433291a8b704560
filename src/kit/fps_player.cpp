#include "kit/fps_player.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/triggers.h"
#include "kit/aim_assist.h"
#include "kit/fps_controller.h"
#include "kit/impact_effects.h"
#include "kit/level_collision.h"
#include "kit/pickup.h"
#include "kit/player_health.h"
#include "kit/player_hud.h"
#include "kit/player_input.h"
#include "kit/readouts.h"
#include "kit/sounds.h"
#include "kit/touch_controls.h"
#include "kit/view_model.h"
#include "kit/weapon_readout.h"
#include "kit/weapons.h"

namespace kit {

engine::GameObject& build_player(engine::Scene& s, glm::vec3 position,
                                 const PlayerOptions& options) {
    LevelCollision::ensure(s);

    engine::GameObject& player = s.create(kPlayerName);
    player.tag = "Player";
    player.transform.set_local_position(position);
    player.transform.set_local_rotation(
        glm::angleAxis(glm::radians(-options.yaw), glm::vec3(0, 1, 0)));
    player.add<PlayerHealth>();
    auto& input = player.add<PlayerInput>();
    auto& controller = player.add<FpsController>();
    player.add<WeaponList>();
    input.aim_assist = &player.add<AimAssist>();
    player.add<PickupCollector>();
    auto& health_readout = player.add<HealthReadout>();
    auto& ammo_readout = player.add<AmmoReadout>();
    player.add<engine::AudioSource>();
    // What trigger volumes (a ledge's approach) see of the player: the standing capsule.
    auto& body = player.add<engine::TriggerBody>();
    body.shape = engine::TriggerBody::Shape::capsule;
    body.radius = controller.settings.radius;
    body.height = controller.settings.stand_height;

    engine::GameObject& eye = s.create("Main Camera", &player);
    eye.transform.set_local_position({0.0f, controller.settings.stand_eye, 0.0f});
    auto& cam = eye.add<engine::Camera>();
    eye.add<engine::AudioListener>();  // the world is heard from where it is seen
    cam.near_clip = 0.03f;             // the weapon in hand sits close to the eye
    engine::GameObject& weapon_view = s.create("WeaponView", &eye);
    weapon_view.add<ViewModel>();

    ImpactEffects::ensure(s);  // what the player's hits look like
    if (options.hud) {
        player.add<WeaponReadout>();
        PlayerHud& hud = build_player_hud(s, player, options.hud_sort_order);
        health_readout.text = hud.health_text;
        // The beat of the low-health rim is heard too, from the player's own body.
        hud.on_heartbeat = [voice = player.get<engine::AudioSource>()] {
            if (voice) voice->play_one_shot(sounds::heartbeat(), 0.9f);
        };
        ammo_readout.text = hud.ammo_text;
    }
    if (options.touch_controls) {
        engine::GameObject& controls = build_touch_controls(s, options.controls_sort_order);
        input.touch = controls.get<TouchControls>();
    }
    return player;
}

}  // namespace kit
