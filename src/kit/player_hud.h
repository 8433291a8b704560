// What the player needs to see over the view: a crosshair that opens while moving, a hit mark
// when a shot hurts something (red for a head), the sniper's scope picture while scoped, and the
// health and ammunition read-outs' texts.
#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
class Image;
class Scene;
class Text;
}  // namespace engine

namespace kit {

class WeaponList;
class FpsController;

class PlayerHud : public engine::Component {
public:
    WeaponList* weapons = nullptr;
    FpsController* controller = nullptr;
    engine::GameObject* crosshair = nullptr;  // four bars round the centre
    engine::Image* bars[4] = {};
    engine::GameObject* hit_mark = nullptr;
    engine::Image* hit_marks[4] = {};
    engine::GameObject* scope = nullptr;
    engine::Text* health_text = nullptr;
    engine::Text* ammo_text = nullptr;

    void update() override;
};

// A canvas "PlayerHud" drawn in `sort_order`, wired to the player's weapons and movement.
PlayerHud& build_player_hud(engine::Scene& scene, engine::GameObject& player, int sort_order = 6);

}  // namespace kit
