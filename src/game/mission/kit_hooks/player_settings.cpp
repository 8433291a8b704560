/*
 * Copies the stored settings onto the player's input, aim assist and camera. refresh is cheap
 * enough to call often: it compares the settings' generation number with the one last applied and
 * calls apply only when they differ.
 */
#include "game/mission/kit_hooks/player_settings.h"

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/world.h"
#include "game/state/settings.h"
#include "kit/aim_assist.h"
#include "kit/player_input.h"
#include "kit/touch_controls.h"

namespace game {

void PlayerSettings::refresh() {
    if (applied_ != Settings::generation()) apply();
}

void PlayerSettings::apply() {
    // Noted before the read, so a write that came after it would still trigger another apply.
    applied_ = Settings::generation();
    const Settings s = Settings::read(world().prefs());
    kit::AimAssist::set_enabled(s.aim_assist);
    if (auto* input = game_object().get<kit::PlayerInput>()) {
        input->mouse_sensitivity = s.look_speed_mouse;
        input->pad_look_speed = s.look_speed_pad;
        input->invert_look = s.invert_look;
        input->keys = s.keys;
        // The touch controls are optional, unlike the fields set above.
        if (input->touch) input->touch->settings.look_speed = s.look_speed_touch;
    }
    if (engine::GameObject* eye = game_object().find_child("Main Camera"))
        if (auto* cam = eye->get<engine::Camera>()) cam->far_clip = draw_distance(s.graphics);
}

}  // namespace game
