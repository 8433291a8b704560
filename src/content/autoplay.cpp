#include "content/autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/mission/game_controller.h"
#include "game/state/names.h"
#include "kit/ai/hit_boxes.h"
#include "kit/enemy_damage.h"
#include "kit/fps_controller.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/pickup.h"
#include "kit/player_health.h"
#include "kit/player_input.h"
#include "kit/weapons.h"

namespace content {

namespace names = game::names;

namespace {

float wrap_degrees(float d) {
    d = std::fmod(d + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

// The player's heading (0 along -z, turning right) and pitch (up) that look from `from` at `to`.
glm::vec2 heading_to(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    return {glm::degrees(std::atan2(d.x, -d.z)), glm::degrees(std::atan2(d.y, flat))};
}

// Where to shoot a character: the middle of its body box, or its chest when it has none.
glm::vec3 aim_point(const engine::GameObject& enemy, const kit::CollisionWorld* world) {
    if (const auto* boxes = enemy.get_in_children<kit::HitBoxes>(); boxes && world) {
        const int i = boxes->body_box();
        if (i >= 0 && std::size_t(i) < world->boxes().size()) {
            const kit::Box& b = world->boxes()[std::size_t(i)];
            return (b.min + b.max) * 0.5f + glm::vec3(0, (b.max.y - b.min.y) * 0.15f, 0);
        }
    }
    return enemy.transform.position() + glm::vec3(0, 1.1f, 0);
}

constexpr int kFinger = 7001;  // the bot's one finger on the screen

// A close enemy is worth a head shot: the middle of its head box.
glm::vec3 head_point(const engine::GameObject& enemy, const kit::CollisionWorld* world,
                     glm::vec3 fallback) {
    if (const auto* boxes = enemy.get_in_children<kit::HitBoxes>(); boxes && world) {
        const int i = boxes->head_box();
        if (i >= 0 && std::size_t(i) < world->boxes().size())
            return (world->boxes()[std::size_t(i)].min + world->boxes()[std::size_t(i)].max) * 0.5f;
    }
    return fallback;
}

bool alive(const engine::GameObject& enemy) {
    const auto* damage = enemy.get_in_children<kit::EnemyDamage>();
    return damage && damage->IsAlive();
}

}  // namespace

Autoplay& add_autoplay(engine::Scene& scene, engine::GameObject& player) {
    auto& bot = scene.create("Autoplay").add<Autoplay>();
    bot.player = &player;
    return bot;
}

void Autoplay::start() {
    if (!player) return;
    body_ = player->get<kit::FpsController>();
    weapons_ = player->get<kit::WeaponList>();
    input_ = player->get<kit::PlayerInput>();
    collision_ = kit::LevelCollision::find(scene());
    if (!body_ || !input_) {
        engine::log::warning("Autoplay: [player] no movement or input on \"{}\"; the bot sits out",
                             player->name);
        return;
    }
    // After the player's own intent: a finger on the screen still counts.
    input_->on_command = [this, before = std::move(input_->on_command)](kit::PlayerCommand& c) {
        if (before) before(c);
        drive(c);
    };
    last_feet_ = body_->state().feet;
}

void Autoplay::tap(const char* button_name) {
    engine::UIElement* e = world().ui().find_element(button_name);
    if (!e) return;
    const glm::vec2 p = world().canvas_to_screen(e->rect().centre());
    // Down in one frame, up in the next, as a finger does.
    world().inject_input([p](engine::Input& in) { in.touch_down(kFinger, p); });
    lift_at_ = p;
    lift_ = true;
}

void Autoplay::update() {
    if (lift_) {
        const glm::vec2 p = lift_at_;
        world().inject_input([p](engine::Input& in) { in.touch_up(kFinger, p); });
        lift_ = false;
    }
    engine::Scene& s = scene();
    report_changes();
    if (const auto* h = player ? player->get<kit::PlayerHealth>() : nullptr) {
        if (last_hp_ >= 0.0f && h->hit_points < last_hp_) damage_taken_ += last_hp_ - h->hit_points;
        last_hp_ = h->hit_points;
    }
    if (s.find(names::MissionCompletePanel) || s.find(names::GameOverPanel)) {
        const double now = world().time().unscaled_time();
        if (outcome_since_ < 0.0) {
            outcome_since_ = now;
            engine::log::info("Autoplay: the mission is {} after {:.1f} s of play",
                              s.find(names::MissionCompletePanel) ? "complete" : "failed",
                              world().time().time());
            engine::log::info("Autoplay: the player took {:.0f} damage", damage_taken_);
        }
        // A script with lines still to play (a tap on "Menu") keeps the run going.
        if (quit_after_outcome >= 0.0f && now - outcome_since_ >= quit_after_outcome &&
            world().input_script_finished())
            world().request_quit();
        return;
    }
    // One tap at a time, half a second apart, as a player reads and presses.
    const double now = world().time().unscaled_time();
    if (now < next_tap_) return;
    const char* press = nullptr;
    if (s.find(names::TimeRewardedPanel))
        press = names::NoThanksTime;  // the bot plays on the time it has
    else if (s.find(names::HealthRewardedPanel))
        press = names::NoThanksHealth;
    else if (!tapped_start_ && s.find(names::ObjectivePanel) && s.find(names::Start) && now > 1.0) {
        press = names::Start;
        tapped_start_ = true;
    }
    if (press && s.find(press)) {
        tap(press);
        next_tap_ = now + 0.5;
    }
}

// What a watcher of a headless run wants to read: each kill, and each enemy that arrives after
// the mission began (the boss).
void Autoplay::report_changes() {
    const bool first = !watching_;
    watching_ = true;
    for (engine::GameObject* e : scene().find_all_with_tag("Enemy")) {
        if (std::find(known_.begin(), known_.end(), e->id()) != known_.end()) continue;
        known_.push_back(e->id());
        if (!first)
            engine::log::info("Autoplay: \"{}\" arrived with {} of {} killed", e->name,
                              game::Game_Controller::EnemyDie, game::Game_Controller::TotalEnemies);
    }
    if (game::Game_Controller::EnemyDie != kills_) {
        kills_ = game::Game_Controller::EnemyDie;
        engine::log::info("Autoplay: kill {} of {}", kills_, game::Game_Controller::TotalEnemies);
    }
}

// Out of sight of every enemy, a player low on rounds or health fetches a pack first.
const kit::Pickup* Autoplay::wanted_pickup(glm::vec3 feet) const {
    bool want_ammo = false, want_health = false;
    if (weapons_) {
        const kit::PlayerWeapon& w = weapons_->weapons[std::size_t(weapons_->ammo_target())];
        want_ammo = w.reloads() && w.magazine + w.reserve < 2 * w.stats.magazine_size;
    }
    if (const auto* h = player->get<kit::PlayerHealth>()) want_health = h->hit_points < 60.0f;
    const kit::Pickup* best = nullptr;
    float best_d = 45.0f;  // further than this, the fight matters more
    for (const kit::Pickup* p : kit::Pickup::active(scene())) {
        const bool ammo = p->kind == kit::Pickup::Kind::ammo;
        if (!(ammo ? want_ammo : want_health)) continue;
        const float d = glm::distance(feet, p->transform().position());
        if (d < best_d) best_d = d, best = p;
    }
    return best;
}

engine::GameObject* Autoplay::nearest_enemy(glm::vec3 eye, bool& visible) const {
    engine::GameObject* best_seen = nullptr;
    engine::GameObject* best_any = nullptr;
    float seen_d = 1e9f, any_d = 1e9f;
    for (engine::GameObject* e : scene().find_all_with_tag("Enemy")) {
        if (!alive(*e)) continue;
        const glm::vec3 p = aim_point(*e, collision_);
        const float d = glm::distance(eye, p);
        if (d < any_d) any_d = d, best_any = e;
        if (d < seen_d && d < 90.0f && (!collision_ || collision_->line_of_sight(eye, p)))
            seen_d = d, best_seen = e;
    }
    visible = best_seen != nullptr;
    return best_seen ? best_seen : best_any;
}

void Autoplay::walk_towards(kit::PlayerCommand& c, glm::vec3 feet, float yaw, glm::vec3 goal) {
    const float dt = world().time().delta_time();
    replan_ -= dt;
    const kit::NavMeshSurface* nav = kit::NavMeshSurface::find(scene());
    if (replan_ <= 0.0f || path_.empty()) {
        replan_ = 0.5f;
        path_.clear();
        if (!nav || !nav->ready() || !nav->mesh().find_path(feet, goal, path_)) path_ = {goal};
    }
    while (path_.size() > 1 && glm::distance(glm::vec2(feet.x, feet.z),
                                             glm::vec2(path_.front().x, path_.front().z)) < 0.7f)
        path_.erase(path_.begin());
    const glm::vec3 next = path_.front();
    const float turn = wrap_degrees(heading_to(feet, next).x - yaw);
    const float step = turn_speed * dt;
    c.look.x += std::clamp(turn, -step, step);
    c.look.y += std::clamp(-body_->state().pitch, -step, step);  // level the view to walk
    if (std::abs(turn) < 50.0f) {
        c.move.y = 1.0f;
        c.run = glm::distance(feet, goal) > 12.0f;
    }
    // Not getting anywhere for a second: hop and sidestep round whatever is in the way.
    if (glm::distance(feet, last_feet_) < 0.01f)
        stuck_ += dt;
    else
        stuck_ = 0.0f;
    if (stuck_ > 1.0f) {
        c.jump = true;
        c.move.x = std::fmod(world().time().time(), 4.0) < 2.0 ? 1.0f : -1.0f;
        if (stuck_ > 2.5f) stuck_ = 0.0f, replan_ = 0.0f;
    }
}

void Autoplay::drive(kit::PlayerCommand& c) {
    if (!body_ || world().time().time_scale <= 0.0f) return;
    engine::Scene& s = scene();
    if (s.find(names::ObjectivePanel) || s.find(names::MissionCompletePanel) ||
        s.find(names::GameOverPanel))
        return;
    if (const auto* health = player->get<kit::PlayerHealth>(); health && !health->alive()) return;

    const float dt = world().time().delta_time();
    const kit::MoveState& st = body_->state();
    const glm::vec3 eye = st.feet + glm::vec3(0, st.eye, 0);
    grenade_wait_ -= dt;

    bool visible = false;
    engine::GameObject* enemy = nearest_enemy(eye, visible);
    if (enemy && visible) {
        ++targets_seen_;
        path_.clear();
        glm::vec3 aim = aim_point(*enemy, collision_);
        if (glm::distance(eye, aim) < head_range) aim = head_point(*enemy, collision_, aim);
        const glm::vec2 want = heading_to(eye, aim);
        const float dyaw = wrap_degrees(want.x - st.yaw), dpitch = want.y - st.pitch;
        const float step = turn_speed * dt;
        c.look.x += std::clamp(dyaw, -step, step);
        c.look.y += std::clamp(dpitch, -step, step);
        const float distance = glm::distance(eye, aim);
        const bool on_target = std::abs(dyaw) < fire_cone && std::abs(dpitch) < fire_cone;
        if (weapons_) {
            const kit::PlayerWeapon& w = weapons_->in_hand();
            // A gun that fires once a press wants the finger lifted between shots.
            press_ = !press_ || w.stats.automatic;
            if (on_target && distance <= w.stats.range && w.magazine > 0 && press_) c.fire = true;
            const kit::PlayerWeapon& g = weapons_->weapons[kit::kGrenadePosition];
            if (on_target && g.carried && g.reserve > 0 && grenade_wait_ <= 0.0f &&
                distance >= grenade_min && distance <= grenade_max) {
                c.grenade = true;
                grenade_wait_ = 5.0f;
            }
        } else {
            c.fire = on_target;
        }
        // Close in on a far one; dodge sideways while trading shots.
        if (distance > 25.0f) c.move.y = 1.0f;
        c.move.x = std::fmod(world().time().time(), 3.0) < 1.5 ? 0.6f : -0.6f;
    } else if (const kit::Pickup* wanted = wanted_pickup(st.feet)) {
        walk_towards(c, st.feet, st.yaw, wanted->transform().position());
    } else if (enemy) {
        walk_towards(c, st.feet, st.yaw, enemy->transform.position());
    } else {
        // Nobody left standing yet (the boss is on its way): look round for it.
        c.look.x += 45.0f * dt;
        c.look.y += std::clamp(-st.pitch, -turn_speed * dt, turn_speed * dt);
    }

    if (weapons_) {
        const kit::PlayerWeapon& w = weapons_->in_hand();
        if (w.reloads() && w.magazine == 0 && !weapons_->reloading()) {
            if (w.reserve > 0)
                c.reload = true;
            else
                c.switch_weapon = true;  // dry: take the next carried weapon
        }
    }
    last_feet_ = st.feet;
}

}  // namespace content
