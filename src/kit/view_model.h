// The weapon in hand, drawn as boxes under the camera: a body, a barrel, a magazine, a scope on
// the snipers, a round grenade, and a muzzle flash for a moment after each shot. It kicks back on
// a shot, sways while walking and hides behind a scope.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace kit {

struct WeaponStats;

class ViewModel : public engine::Component {
public:
    float flash_time = 0.05f;              // seconds the muzzle flash shows
    float kick = 0.05f;                    // metres back per shot
    glm::vec3 rest{0.16f, -0.15f, -0.3f};  // where the grip sits, in the camera's space

    void show(const WeaponStats& stats);
    void fired();
    void set_hidden(bool hidden);                     // behind a scope
    void set_motion(float speed) { speed_ = speed; }  // metres a second, for the sway
    bool flash_visible() const;

    void awake() override;
    void update() override;

private:
    engine::GameObject* part(const char* name, engine::GameObject* parent);

    engine::GameObject *body_ = nullptr, *barrel_ = nullptr, *magazine_ = nullptr,
                       *scope_ = nullptr, *ball_ = nullptr, *flash_ = nullptr;
    double flash_until_ = -1.0;
    float recoil_ = 0.0f;
    float speed_ = 0.0f;
    float sway_phase_ = 0.0f;
    bool hidden_ = false;
};

}  // namespace kit
