// The player's weapons: a list of positions, each with its weapon, a carried mark and its rounds
// (in the magazine and in reserve). Position 0 is the sidearm that is always carried, 1 an extra
// carbine, 2 to 9 eight rifles and snipers, 10 the grenade. The list fires hitscan shots along
// the view, reloads (by itself when a magazine runs dry), switches through the carried weapons
// both ways or straight to the nth, kicks the view on each shot,
// zooms (a scope on the snipers) and throws grenades.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "kit/collision.h"

namespace engine {
class AudioSource;
class Camera;
class Scene;
}  // namespace engine

namespace kit {

class AmmoReadout;
class CollisionWorld;
class Damageable;
class FpsController;
class PlayerInput;
class ViewModel;

enum class WeaponKind : std::uint8_t { hitscan, thrown };
// What a weapon sounds like; every class has its own report.
enum class WeaponClass : std::uint8_t { sidearm, rifle, shotgun, sniper, grenade };
inline constexpr int kWeaponClasses = 5;

struct WeaponStats {
    std::string name;
    WeaponKind kind = WeaponKind::hitscan;
    WeaponClass weapon_class = WeaponClass::rifle;
    float fire_rate = 8.0f;  // shots a second
    bool automatic = true;   // keeps firing while held; otherwise one shot a press
    float damage = 20.0f;    // a head box is reported as such; the target decides what it costs
    float spread = 2.0f;     // degrees off the aim, at most, from the hip
    float zoom_spread = 0.5f;
    float range = 100.0f;      // metres
    int magazine_size = 30;    // 0: not reloaded from magazines (the grenade)
    int start_reserve = 90;    // rounds (or grenades) carried besides the magazine
    float reload_time = 1.8f;  // seconds
    bool scope = false;        // snipers: the scope picture and a strong zoom
    float zoom_fov = 40.0f;    // camera field of view while zoomed, degrees
    float zoom_look = 0.5f;    // look speed while zoomed, a fraction of the normal
    float force = 60.0f;       // push on a body that falls
    float recoil = 0.8f;       // degrees the view kicks up a shot, recovered afterwards
    // grenades
    float fuse = 2.5f;          // seconds from the throw
    float blast_radius = 7.0f;  // metres
    float throw_speed = 15.0f;  // metres a second
    // looks in hand
    glm::vec3 colour{0.2f};
    float length = 0.5f;  // of the body in hand, metres
};

struct PlayerWeapon {
    // Raised by every shot and throw and lowered 0.5 s after the last; every enemy of the scene
    // reads the one flag of its scene (it hears gunfire). A scene nobody fired in reads false.
    static bool weapon_fired(const engine::Scene& scene);
    static void set_weapon_fired(engine::Scene& scene, bool fired);

    WeaponStats stats;
    bool carried = false;
    int magazine = 0;  // rounds in the magazine
    int reserve = 0;   // rounds besides; the grenade's count

    bool reloads() const { return stats.magazine_size > 0; }
};

inline constexpr int kWeaponPositions = 11;
inline constexpr int kSidearmPosition = 0;
inline constexpr int kExtraWeaponPosition = 1;
inline constexpr int kFirstStoreWeaponPosition = 2;  // 2..9: rifles 0..4, snipers 5..7
inline constexpr int kGrenadePosition = 10;

// The eleven positions with their weapons, full magazines and reserves; only the sidearm carried.
std::vector<PlayerWeapon> default_weapons();

// A direction within `spread_degrees` of `aim` (uniform over the cone's disc), from two draws in
// [0, 1]. Exposed for the bot and for tests.
glm::vec3 spread_direction(glm::vec3 aim, float spread_degrees, float u, float v);

class WeaponList : public engine::Component {
public:
    std::vector<PlayerWeapon> weapons = default_weapons();
    int first_weapon = 0;  // the weapon in hand at the start when it is carried
    float base_fov = 60.0f;
    float grenade_cooldown = 0.9f;  // seconds between throws
    float fired_flag_time = 0.5f;   // how long the weapon-fired flag stays up after a shot
    float hit_mark_time = 0.2f;
    float hint_time = 1.0f;  // how long an empty click keeps the reload hint up

    // Runs at the very start of start-up, before the list binds its parts and puts the first
    // weapon in hand: the place to set carried marks, counts and the first weapon.
    std::function<void(WeaponList&)> on_start_up;
    // After every shot, with what it hit (hit.box -1: nothing) and the target it hurt, if any.
    std::function<void(const RayHit& hit, Damageable* target)> on_shot;
    std::function<void(int position)> on_weapon_changed;

    // --- bound at start-up (found on the player and its camera unless set before)
    PlayerInput* input = nullptr;
    engine::Camera* camera = nullptr;
    CollisionWorld* collision = nullptr;
    ViewModel* view = nullptr;
    AmmoReadout* ammo_readout = nullptr;
    engine::AudioSource* sound = nullptr;
    FpsController* controller = nullptr;  // takes the view's kick

    int current() const { return current_; }
    PlayerWeapon& in_hand() { return weapons[current_]; }
    const PlayerWeapon& in_hand() const { return weapons[current_]; }
    bool zoomed() const { return zoomed_; }
    bool reloading() const { return reload_ends_ >= 0.0; }
    // How far the reload is, 0..1; -1 when not reloading.
    float reload_progress() const;
    // Game time of the last switch (and of the start): the weapon's name shows from then.
    double switched_at() const { return switched_at_; }
    // Game time of the last trigger pull on an empty gun, -1 before any.
    double empty_click_at() const { return empty_click_at_; }
    bool scoped() const { return zoomed_ && in_hand().stats.scope; }
    // The crosshair's hit mark: a shot hurt something within the last hit_mark_time seconds.
    bool hit_mark() const;
    bool last_hit_head() const { return last_hit_head_; }
    int shots_fired() const { return shots_; }

    // Puts a carried position in hand (false when it is not carried or out of range).
    bool select(int position);
    bool switch_next();      // the next carried weapon after the one in hand, round the list
    bool switch_previous();  // the carried weapon before it, round the list
    // The nth (from 0) carried weapon in list order, as a number key picks it.
    bool select_slot(int slot);
    bool reload();  // starts a reload when the magazine can take rounds from the reserve
    void set_zoom(bool on);
    // Adds rounds to a position's reserve (a grenade position: grenades); false if not carried.
    bool add_ammo(int position, int rounds);
    // The weapon ammunition lying in the level goes to: the one in hand, or the last gun held.
    int ammo_target() const;

    void start() override;
    void update() override;
    void on_disable() override;
    void on_destroy() override;

private:
    void shoot(double now);
    void throw_grenade(double now);
    void finish_reload();
    void refresh_readout();
    void apply_view();
    bool can_hold(int position) const;
    bool switch_by(int step);

    int current_ = 0;
    int last_gun_ = 0;    // the last weapon in hand that reloads
    int return_to_ = -1;  // quick throw: the weapon to take back afterwards
    double return_at_ = -1.0;
    double next_fire_ = 0.0;  // game time
    double next_throw_ = 0.0;
    double reload_ends_ = -1.0;
    double hit_mark_until_ = -1.0;
    double fired_until_ = -1.0;
    double switched_at_ = 0.0;
    double empty_click_at_ = -1.0;
    bool zoomed_ = false;
    bool fire_was_held_ = false;
    bool reload_in_played_ = false;
    bool last_hit_head_ = false;
    bool started_ = false;
    int shots_ = 0;
};

}  // namespace kit
