/*
 * Runs the player's weapons from one per-frame update, which reads the command, advances reloads
 * and switches, then fires or throws whatever is in hand. A hitscan shot is a ray along the view,
 * bent by random spread, that hands damage to the living target it meets; a grenade is launched
 * with its blast. The state is the index in hand plus game-time deadlines, where -1 means no
 * reload is running. start() has to run first: update() and apply_view() do nothing until then.
 */
#include "kit/weapons.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/damage.h"
#include "kit/fps_controller.h"
#include "kit/grenade.h"
#include "kit/impact_effects.h"
#include "kit/level_collision.h"
#include "kit/player_input.h"
#include "kit/readouts.h"
#include "kit/sounds.h"
#include "kit/view_model.h"

namespace kit {

namespace {

// The weapon-fired flag of one scene, kept in its services.
struct Gunfire {
    bool fired = false;
};

WeaponStats gun(const char* name, float rate, bool automatic, float damage, float spread,
                float range, int magazine, int reserve, float reload, glm::vec3 colour,
                float length) {
    WeaponStats s;
    s.name = name;
    s.fire_rate = rate;
    s.automatic = automatic;
    s.damage = damage;
    s.spread = spread;
    s.zoom_spread = spread * 0.35f;
    s.range = range;
    s.magazine_size = magazine;
    s.start_reserve = reserve;
    s.reload_time = reload;
    s.colour = colour;
    s.length = length;
    // Heavier hitters kick harder; an automatic's small kicks add up while held.
    s.recoil = std::clamp(damage / rate * 0.25f, 0.35f, 4.0f);
    return s;
}

WeaponStats sniper(const char* name, float rate, float damage, float range, int magazine,
                   int reserve, float reload, float zoom_fov, glm::vec3 colour) {
    WeaponStats s =
        gun(name, rate, false, damage, 4.0f, range, magazine, reserve, reload, colour, 0.75f);
    s.zoom_spread = 0.05f;  // dead on through the scope, wild from the hip
    s.weapon_class = WeaponClass::sniper;
    s.scope = true;
    s.zoom_fov = zoom_fov;
    s.zoom_look = 0.3f;
    s.force = 150.0f;
    return s;
}

// The magazine goes in and the bolt goes home this long before a reload is done.
constexpr double kReloadInSeconds = 0.36;

}  // namespace

bool PlayerWeapon::weapon_fired(const engine::Scene& scene) {
    const Gunfire* gunfire = scene.services().find<Gunfire>();
    return gunfire && gunfire->fired;
}

void PlayerWeapon::set_weapon_fired(engine::Scene& scene, bool fired) {
    if (!fired && !scene.services().find<Gunfire>()) return;  // quiet already
    scene.services().ensure<Gunfire>().fired = fired;
}

std::vector<PlayerWeapon> default_weapons() {
    const glm::vec3 black{0.12f}, steel{0.35f, 0.37f, 0.4f}, olive{0.33f, 0.36f, 0.22f},
        tan{0.55f, 0.46f, 0.32f}, wood{0.42f, 0.27f, 0.15f};
    WeaponStats sidearm =
        gun("M9 Sidearm", 4.0f, false, 22.0f, 1.5f, 60.0f, 12, 48, 1.3f, black, 0.22f);
    sidearm.weapon_class = WeaponClass::sidearm;
    // The order here is the position numbering that the header's constants rely on: sidearm 0,
    // carbine 1, rifles 2 to 6, snipers 7 to 9, with the grenade appended below as 10. An entry
    // put in between shifts those behind it.
    std::vector<WeaponStats> specs = {
        sidearm,
        gun("K-7 Carbine", 9.0f, true, 18.0f, 2.5f, 70.0f, 25, 100, 1.6f, steel, 0.42f),
        // the store's rifles, slots 0..4
        gun("AR-15 Ranger", 9.0f, true, 22.0f, 2.0f, 100.0f, 30, 120, 1.8f, black, 0.55f),
        gun("AK Storm", 8.0f, true, 28.0f, 2.8f, 100.0f, 30, 120, 2.0f, wood, 0.55f),
        gun("G36 Falcon", 10.0f, true, 21.0f, 1.8f, 110.0f, 30, 150, 1.9f, olive, 0.55f),
        gun("SCAR Hawk", 7.5f, true, 32.0f, 2.2f, 120.0f, 20, 100, 2.1f, tan, 0.6f),
        gun("M4 Vanguard", 11.0f, true, 20.0f, 1.6f, 100.0f, 35, 175, 1.7f, steel, 0.5f),
        // the store's snipers, slots 5..7
        sniper("SR-25 Longshot", 2.5f, 75.0f, 250.0f, 10, 40, 2.4f, 22.0f, olive),
        sniper("AWM Kestrel", 1.2f, 110.0f, 300.0f, 5, 30, 3.0f, 16.0f, tan),
        sniper("Barrett Titan", 0.9f, 160.0f, 350.0f, 5, 25, 3.4f, 12.0f, black),
    };
    std::vector<PlayerWeapon> out;
    out.reserve(kWeaponPositions);
    for (WeaponStats& s : specs) {
        PlayerWeapon w;
        w.magazine = s.magazine_size;
        w.reserve = s.start_reserve;
        w.stats = std::move(s);
        out.push_back(std::move(w));
    }
    PlayerWeapon frag;
    frag.stats.name = "Frag Grenade";
    frag.stats.kind = WeaponKind::thrown;
    frag.stats.weapon_class = WeaponClass::grenade;
    frag.stats.automatic = false;
    frag.stats.damage = 160.0f;
    frag.stats.spread = 0.0f;
    // Size 0 makes reloads() false, which keeps the grenade out of reloading and out of last_gun_.
    // Its count is the reserve, 0 until the loadout or add_ammo() raises it.
    frag.stats.magazine_size = 0;
    frag.stats.start_reserve = 0;
    frag.stats.force = 400.0f;
    frag.stats.colour = olive;
    out.push_back(std::move(frag));
    out[kSidearmPosition].carried = true;
    return out;
}

glm::vec3 spread_direction(glm::vec3 aim, float spread_degrees, float u, float v) {
    aim = glm::normalize(aim);
    if (spread_degrees <= 0.0f) return aim;
    // The helper must not be parallel to the aim, or the cross product would be zero and could not
    // be normalised.
    const glm::vec3 helper = std::abs(aim.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 side = glm::normalize(glm::cross(aim, helper));
    const glm::vec3 up = glm::cross(side, aim);
    // The root spreads hits evenly over the disc's area: u = 0.25 lands at half the radius, and
    // that inner half is a quarter of the area.
    const float r = std::tan(glm::radians(spread_degrees)) * std::sqrt(std::clamp(u, 0.0f, 1.0f));
    const float a = v * 6.2831853f;
    return glm::normalize(aim + side * (r * std::cos(a)) + up * (r * std::sin(a)));
}

// --- the list

bool WeaponList::hit_mark() const {
    return hit_mark_until_ >= 0.0 && world().time().time() < hit_mark_until_;
}

void WeaponList::start() {
    // The game's loadout comes first, before anything is bound or put in hand.
    if (on_start_up) on_start_up(*this);
    if (weapons.empty()) weapons = default_weapons();

    if (!input) input = game_object().get<PlayerInput>();
    if (!camera) camera = game_object().get_in_children<engine::Camera>();
    if (!collision) collision = LevelCollision::find(scene());
    if (!view) view = game_object().get_in_children<ViewModel>();
    if (!ammo_readout) ammo_readout = game_object().get<AmmoReadout>();
    if (!sound) sound = game_object().get<engine::AudioSource>();
    if (!controller) controller = game_object().get<FpsController>();
    sounds::warm();  // made now, while the scene loads, not at the first shot
    // The camera's own setting replaces base_fov, the value apply_view() returns to when the zoom
    // ends.
    if (camera) base_fov = camera->field_of_view;
    PlayerWeapon::set_weapon_fired(scene(), false);  // a new fight starts quiet

    const bool first_ok =
        first_weapon >= 0 && first_weapon < int(weapons.size()) && weapons[first_weapon].carried;
    current_ = first_ok ? first_weapon : kSidearmPosition;
    if (current_ >= int(weapons.size())) current_ = 0;
    weapons[current_].carried = true;  // the sidearm is always at hand
    last_gun_ = weapons[current_].reloads() ? current_ : kSidearmPosition;
    switched_at_ = world().time().time();
    // Has to be set before apply_view(), which returns early while it is false.
    started_ = true;
    apply_view();
    refresh_readout();
    if (on_weapon_changed) on_weapon_changed(current_);
}

// Drops what belongs to the old weapon: its zoom and a running reload, which loses no rounds
// because they move only in finish_reload(). Choosing the weapon already in hand succeeds and
// leaves both alone.
bool WeaponList::select(int position) {
    if (position < 0 || position >= int(weapons.size()) || !weapons[position].carried) return false;
    if (position == current_) return true;
    current_ = position;
    switched_at_ = world().time().time();
    reload_ends_ = -1.0;
    zoomed_ = false;
    if (weapons[position].reloads()) last_gun_ = position;
    // A fresh weapon is ready to fire at once, but not faster than its own rate.
    next_fire_ = std::max(next_fire_, world().time().time() + 0.15);
    apply_view();
    refresh_readout();
    if (on_weapon_changed) on_weapon_changed(current_);
    return true;
}

bool WeaponList::can_hold(int position) const {
    const PlayerWeapon& w = weapons[std::size_t(position)];
    return w.carried && (w.reloads() || w.reserve > 0);  // no grenades left: nothing to hold
}

bool WeaponList::switch_by(int step) {
    const int n = int(weapons.size());
    for (int k = 1; k < n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: one step back
        // from 0 in a list of 11 gives -1, then 10. The loop ends before it comes round to the
        // weapon in hand.
        const int p = ((current_ + step * k) % n + n) % n;
        if (can_hold(p)) return select(p);
    }
    return false;
}

bool WeaponList::switch_next() {
    return switch_by(1);
}

bool WeaponList::switch_previous() {
    return switch_by(-1);
}

// The slot counts down on holdable positions alone, as && skips the decrement for others. With 0,
// 2 and 7 carried, slot 2 passes 0 and 2 and picks 7.
bool WeaponList::select_slot(int slot) {
    for (int p = 0; p < int(weapons.size()); ++p)
        if (can_hold(p) && slot-- == 0) return select(p);
    return false;
}

float WeaponList::reload_progress() const {
    if (!reloading()) return -1.0f;
    const double left = reload_ends_ - world().time().time();
    const float total = std::max(0.01f, in_hand().stats.reload_time);
    return std::clamp(1.0f - float(left) / total, 0.0f, 1.0f);
}

// Sets the deadline and leaves the rounds where they are until update() finds it passed. Zoom is
// dropped here, and set_zoom() keeps it off while the reload runs.
bool WeaponList::reload() {
    PlayerWeapon& w = in_hand();
    if (!w.reloads() || reloading() || w.magazine >= w.stats.magazine_size || w.reserve <= 0)
        return false;
    reload_ends_ = world().time().time() + w.stats.reload_time;
    reload_in_played_ = false;
    zoomed_ = false;
    apply_view();
    if (sound) sound->play_one_shot(sounds::reload_out());
    return true;
}

// Moves what both fits and exists: 5 rounds in a magazine of 12 with 4 in reserve takes min(7, 4)
// = 4, leaving 9 and 0.
void WeaponList::finish_reload() {
    reload_ends_ = -1.0;
    PlayerWeapon& w = in_hand();
    const int take = std::min(w.stats.magazine_size - w.magazine, w.reserve);
    if (take <= 0) return;
    w.magazine += take;
    w.reserve -= take;
}

// Asking for zoom with a thrown weapon or during a reload is turned into zooming out, not just
// ignored.
void WeaponList::set_zoom(bool on) {
    if (on && (in_hand().stats.kind != WeaponKind::hitscan || reloading())) on = false;
    if (on == zoomed_) return;
    zoomed_ = on;
    apply_view();
}

bool WeaponList::add_ammo(int position, int rounds) {
    if (position < 0 || position >= int(weapons.size()) || rounds <= 0) return false;
    PlayerWeapon& w = weapons[position];
    if (!w.carried) return false;
    w.reserve += rounds;
    return true;
}

int WeaponList::ammo_target() const {
    return in_hand().reloads() ? current_ : last_gun_;
}

// Derives the view from the weapon in hand and zoomed_, so it has to be called after either
// changes. Before start(), base_fov does not yet hold the camera's setting.
void WeaponList::apply_view() {
    if (!started_) return;
    const PlayerWeapon& w = in_hand();
    if (camera) camera->field_of_view = zoomed_ ? w.stats.zoom_fov : base_fov;
    if (input) input->look_scale = zoomed_ ? w.stats.zoom_look : 1.0f;
    if (view) {
        view->show(w.stats);
        view->set_hidden(zoomed_ && w.stats.scope);
    }
}

void WeaponList::refresh_readout() {
    if (!ammo_readout) return;
    const PlayerWeapon& w = in_hand();
    ammo_readout->magazine = w.magazine;
    ammo_readout->reserve = w.reserve;
    ammo_readout->magazine_display = w.reloads();
}

void WeaponList::shoot(double now) {
    PlayerWeapon& w = in_hand();
    --w.magazine;
    ++shots_;
    PlayerWeapon::set_weapon_fired(scene(), true);
    fired_until_ = now + fired_flag_time;
    if (view) view->fired();
    if (controller) controller->kick(w.stats.recoil);
    if (sound) sound->play_one_shot(sounds::shot(w.stats.weapon_class), 0.8f);

    const engine::Transform* eye = camera ? &camera->transform() : &transform();
    const glm::vec3 origin = eye->position();
    const float spread = zoomed_ ? w.stats.zoom_spread : w.stats.spread;
    engine::Random& rng = world().random();
    // Separate initialisers fix the order of the two draws; as arguments of one call, their order
    // would be unspecified.
    const float u = rng.value(), v = rng.value();
    const glm::vec3 dir = spread_direction(eye->forward(), spread, u, v);

    RayHit hit;
    Damageable* target = nullptr;
    if (collision && collision->raycast(origin, dir, w.stats.range, hit,
                                        kLevelLayer | kCharacterLayer, &game_object())) {
        if (hit.owner) target = hit.owner->get_in_parent<Damageable>();
        if (target && target->IsAlive()) {
            DamageInfo info;
            info.amount = w.stats.damage;
            info.direction = dir;
            info.attacker_position = origin;
            info.attacker = &game_object();
            info.from_player = true;
            info.part = collision->boxes()[hit.box].part;
            info.force = w.stats.force;
            target->ApplyDamage(info);
            // The player hears that it landed, and that it was the last one that target takes.
            if (sound) sound->play_one_shot(target->IsAlive() ? sounds::hit() : sounds::kill());
            hit_mark_until_ = now + hit_mark_time;
            last_hit_head_ = info.part == BodyPart::head;
        } else {
            // A hit on something without a living Damageable still stops the shot and shows its
            // impact, but brings no hit sound or hit mark, and on_shot gets no target.
            target = nullptr;
        }
    } else {
        hit = RayHit{};
    }
    if (ImpactEffects* fx = ImpactEffects::find(scene()); fx && hit.box >= 0) {
        if (hit.owner)
            fx->body_hit(hit.point, dir, collision->boxes()[hit.box].part == BodyPart::head);
        else
            fx->level_hit(hit.point, hit.normal);
    }
    if (on_shot) on_shot(hit, target);
}

// Both the quick throw and the fire button end here, so count and cooldown are checked here for
// both. When they come in one frame, the cooldown set by the first turns the second away.
void WeaponList::throw_grenade(double now) {
    PlayerWeapon& w = in_hand();
    if (w.reserve <= 0 || now < next_throw_) return;
    --w.reserve;
    next_throw_ = now + grenade_cooldown;
    PlayerWeapon::set_weapon_fired(scene(), true);
    fired_until_ = now + fired_flag_time;
    const engine::Transform* eye = camera ? &camera->transform() : &transform();
    glm::vec3 aim = eye->forward();
    // A level aim gains 0.25 upwards on a length of 1, about 14 degrees; an aim straight up stays
    // as it is.
    aim = glm::normalize(aim + glm::vec3(0.0f, 0.25f, 0.0f));  // lobbed a little above the aim
    Blast blast;
    blast.radius = w.stats.blast_radius;
    blast.damage = w.stats.damage;
    blast.force = w.stats.force;
    blast.attacker = &game_object();
    blast.from_player = true;
    const glm::vec3 from = eye->position() + eye->forward() * 0.5f;
    kit::throw_grenade(scene(), from, aim * w.stats.throw_speed, w.stats.fuse, blast, collision);
    if (sound) sound->play_one_shot(sounds::grenade_throw());
    if (view) view->fired();
}

// The steps depend on their order: a finished reload is booked before the trigger is read, so the
// gun can fire in that same frame, and switches come before the weapon to fire is looked up.
void WeaponList::update() {
    if (!started_) return;
    const engine::Time& time = world().time();
    const double now = time.time();
    if (fired_until_ >= 0.0 && now >= fired_until_) {
        PlayerWeapon::set_weapon_fired(scene(), false);
        fired_until_ = -1.0;
    }
    if (time.delta_time() <= 0.0f || !input) {
        // With the held button forgotten, a trigger still down when time runs again counts as a
        // new press.
        fire_was_held_ = false;
        refresh_readout();
        return;
    }
    const PlayerCommand& cmd = input->command();
    const bool fire_pressed = cmd.fire && !fire_was_held_;
    fire_was_held_ = cmd.fire;

    // Plays once per reload, 0.94 s into the sidearm's 1.3 s. A reload shorter than 0.36 s plays
    // it at the next update.
    if (reloading() && !reload_in_played_ && now >= reload_ends_ - kReloadInSeconds) {
        reload_in_played_ = true;
        if (sound) sound->play_one_shot(sounds::reload_in());
    }
    if (reloading() && now >= reload_ends_) finish_reload();

    // The quick throw hands the gun back once the grenade has left.
    if (return_to_ >= 0 && now >= return_at_) {
        const int back = return_to_;
        return_to_ = -1;
        // If another weapon has come to hand meanwhile, the return is dropped; if the old one is
        // no longer carried, the sidearm takes its place.
        if (current_ == kGrenadePosition && !select(back)) select(kSidearmPosition);
    }

    if (cmd.switch_weapon || cmd.switch_back || cmd.select_slot >= 0) {
        return_to_ = -1;
        if (cmd.select_slot >= 0)
            select_slot(cmd.select_slot);
        else if (cmd.switch_weapon)
            switch_next();
        else
            switch_previous();
    }
    if (cmd.grenade) {
        PlayerWeapon& g = weapons[kGrenadePosition];
        if (g.carried && g.reserve > 0 && now >= next_throw_) {
            // A grenade already in hand has no gun to hand back and stays out. Otherwise select()
            // abandons the gun's reload; with an empty magazine and rounds in reserve, the check
            // at the end of update() starts it anew once the gun is back.
            const int back = current_ == kGrenadePosition ? -1 : current_;
            select(kGrenadePosition);
            throw_grenade(now);
            if (back >= 0) {
                return_to_ = back;
                return_at_ = now + 0.5;
            }
        }
    }
    if (cmd.reload) reload();
    if (cmd.zoom) set_zoom(!zoomed_);

    PlayerWeapon& w = in_hand();
    if (w.stats.kind == WeaponKind::thrown) {
        if (fire_pressed) throw_grenade(now);
        // A quick throw brings back its own weapon, so this waits while return_to_ is set.
        if (w.reserve <= 0 && return_to_ < 0 && now >= next_throw_) {
            // Out of grenades: back to the last gun.
            if (!select(last_gun_)) select(kSidearmPosition);
        }
    } else if (cmd.fire && !reloading()) {
        if (w.magazine > 0) {
            const double interval = 1.0 / std::max(0.01f, w.stats.fire_rate);
            if (now >= next_fire_ && (w.stats.automatic || fire_pressed)) {
                // Holds the weapon's rate on average over frames; never banks shots.
                if (next_fire_ < now - time.delta_time()) next_fire_ = now;
                int burst = 0;
                while (now >= next_fire_ && w.magazine > 0 && burst < 4) {
                    shoot(now);
                    next_fire_ += interval;
                    ++burst;
                    if (!w.stats.automatic) break;
                }
            }
        } else if (fire_pressed && w.reserve <= 0) {
            empty_click_at_ = now;
            if (sound) sound->play_one_shot(sounds::empty_click());
        }
    }
    // An empty magazine reloads by itself.
    if (w.reloads() && w.magazine == 0 && w.reserve > 0 && !reloading()) reload();
    if (view) view->set_reload(reload_progress());

    refresh_readout();
}

// The flag belongs to the scene, not to this component, so it is lowered here without waiting for
// an update() that may not come.
void WeaponList::on_disable() {
    PlayerWeapon::set_weapon_fired(scene(), false);
    fired_until_ = -1.0;
}

void WeaponList::on_destroy() {
    PlayerWeapon::set_weapon_fired(scene(), false);
}

}  // namespace kit
