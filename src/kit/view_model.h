// The weapon in hand, drawn as boxes under the camera: a body, a barrel, a magazine, a scope on
// the snipers, a round grenade, and a muzzle flash for a moment after each shot. Its barrel
// points at the crosshair `aim_distance` ahead; it kicks back and up on a shot, sways while
// walking, dips and tilts through a reload and hides behind a scope. It is drawn by a camera of
// its own after the world, on a fresh depth buffer, so a wall in front never swallows it.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace kit {

struct WeaponStats;

inline constexpr int kViewModelLayer = 31;  // only the weapon camera shows it

class ViewModel : public engine::Component {
public:
    float flash_time = 0.05f;              // seconds the muzzle flash shows
    float kick = 0.05f;                    // metres back per shot
    float kick_tilt = 6.0f;                // degrees the muzzle rises per shot
    float aim_distance = 12.0f;            // metres ahead where the barrel meets the crosshair
    glm::vec3 rest{0.16f, -0.15f, -0.3f};  // where the grip sits, in the camera's space

    void show(const WeaponStats& stats);
    void fired();
    void set_hidden(bool hidden);                            // behind a scope
    void set_motion(float speed) { speed_ = speed; }         // metres a second, for the sway
    void set_reload(float progress) { reload_ = progress; }  // 0..1, -1: not reloading
    bool flash_visible() const;
    // The muzzle and the barrel's line, in the camera's space (the camera looks down -z).
    glm::vec3 muzzle() const;
    glm::vec3 barrel_direction() const;
    // How far the reload has the gun lowered, metres (0 when not reloading).
    float reload_dip() const;

    void awake() override;
    void update() override;

private:
    engine::GameObject* part(const char* name, engine::GameObject* parent);
    void add_camera();

    engine::GameObject *body_ = nullptr, *barrel_ = nullptr, *magazine_ = nullptr,
                       *scope_ = nullptr, *ball_ = nullptr, *flash_ = nullptr;
    glm::quat aim_{1.0f, 0.0f, 0.0f, 0.0f};  // the turn that points the barrel at the crosshair
    glm::vec3 muzzle_{0.0f, 0.015f, -0.4f};  // in the gun's own space
    double flash_until_ = -1.0;
    float recoil_ = 0.0f;
    float speed_ = 0.0f;
    float sway_phase_ = 0.0f;
    float reload_ = -1.0f;
    bool hidden_ = false;
};

}  // namespace kit
