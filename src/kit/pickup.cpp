/*
 * Keeps a list of each scene's enabled pickups and lets a collector take them by walking over them
 * or by looking and pressing pick. on_enable and on_disable maintain the list; update walks it for
 * near pickups, then asks in_reach for the one in view. Both ways end in take, which applies the
 * gain, announces it and switches the pickup off, and so out of the list.
 */
#include "kit/pickup.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/level_collision.h"
#include "kit/player_health.h"
#include "kit/player_input.h"
#include "kit/weapons.h"

namespace kit {

namespace {
// The switched-on pickups of one scene, kept in its services.
struct ActivePickups {
    std::vector<Pickup*> list;
};
// Returned by reference when a scene has no list yet, so it has to outlive the call.
const std::vector<Pickup*> kNone;
}  // namespace

// The reference is to the live list: it shrinks while a caller walks it if a pickup is switched
// off.
const std::vector<Pickup*>& Pickup::active(const engine::Scene& scene) {
    const ActivePickups* active = scene.services().find<ActivePickups>();
    return active ? active->list : kNone;
}

void Pickup::on_enable() {
    auto& all = scene().services().ensure<ActivePickups>().list;
    // Keeps a pickup from being listed twice, which would have update try it twice.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Pickup::on_disable() {
    if (ActivePickups* active = scene().services().find<ActivePickups>())
        std::erase(active->list, this);
}

void PickupCollector::start() {
    // Only fills what was not set beforehand, so collector and target may sit on different
    // objects.
    if (!weapons) weapons = game_object().get<WeaponList>();
    if (!health) health = game_object().get<PlayerHealth>();
}

std::size_t Pickup::describe(Kind kind, int amount, char* out, std::size_t size) {
    if (size == 0) return 0;
    const auto r =
        fmt::format_to_n(out, size - 1, "+{} {}", amount, kind == Kind::health ? "health" : "ammo");
    // format_to_n returns the length the whole text would have had. With size 8, "+25 health"
    // wants 10 characters; min gives 7, the text is "+25 hea" and the terminator lands in the last
    // byte.
    const std::size_t n = std::min(r.size, size - 1);
    out[n] = '\0';
    return n;
}

int PickupCollector::would_give(const Pickup& p) const {
    if (p.kind == Pickup::Kind::health) {
        if (!health || health->hit_points >= health->max_hit_points) return 0;
        const float room = health->max_hit_points - health->hit_points;
        // Capped by the missing health and rounded up: at 70.5 of 100, a pickup of 50 shows
        // min(50, 29.5), so 30. Any room at all gives at least 1 for a positive amount.
        return int(std::ceil(std::min(float(p.amount), room)));
    }
    if (!weapons) return 0;
    // A negative weapon index means the ammo goes wherever ammo_target points.
    const int pos = p.weapon >= 0 ? p.weapon : weapons->ammo_target();
    if (pos < 0 || pos >= int(weapons->weapons.size()) || !weapons->weapons[pos].carried) return 0;
    const PlayerWeapon& w = weapons->weapons[pos];
    // An amount of zero or less stands for one magazine, and at least one round.
    return p.amount > 0 ? p.amount : std::max(1, w.stats.magazine_size);
}

bool PickupCollector::take(Pickup& p) {
    bool taken = false;
    int given = 0;
    if (p.kind == Pickup::Kind::health) {
        if (health && health->hit_points < health->max_hit_points) {
            // Must be worked out before heal, which uses up the room it is measured by.
            given = would_give(p);
            health->heal(std::min(float(p.amount), health->max_hit_points - health->hit_points));
            taken = true;
        }
    } else if (weapons) {
        const int pos = p.weapon >= 0 ? p.weapon : weapons->ammo_target();
        if (pos >= 0 && pos < int(weapons->weapons.size())) {
            const PlayerWeapon& w = weapons->weapons[pos];
            const int rounds = p.amount > 0 ? p.amount : std::max(1, w.stats.magazine_size);
            // add_ammo has the last word: when it refuses, the pickup stays where it is.
            taken = weapons->add_ammo(pos, rounds);
            given = rounds;
        }
    }
    if (!taken) return false;
    // The serial goes up with every take, so two gains of the same kind and amount can still be
    // told apart.
    taken_ = {taken_.serial + 1, p.kind, given};
    static const auto clip = engine::clips::tone("pickup", 880.0f, 0.08f, 0.4f);
    if (weapons && weapons->sound) weapons->sound->play_one_shot(clip);
    // Runs while the pickup is still active; switching it off comes last.
    if (on_taken) on_taken(p);
    p.game_object().set_active(false);
    return true;
}

Pickup* PickupCollector::in_reach() const {
    const engine::GameObject* cam = game_object().find_child("Main Camera");
    const glm::vec3 eye = cam ? cam->transform.position() : transform().position();
    const glm::vec3 view = cam ? cam->transform.forward() : transform().forward();
    const CollisionWorld* world = LevelCollision::find(scene());
    // Comparing cosines saves an acos per pickup: at 60 degrees from the view axis the dot product
    // must be at least 0.5.
    const float cos_max = std::cos(glm::radians(reach_angle));
    Pickup* best = nullptr;
    // Starts at the full reach and shrinks to each match, so the nearest one wins.
    float best_dist = reach;
    for (Pickup* p : Pickup::active(scene())) {
        if (!p->is_active_and_enabled()) continue;
        const glm::vec3 at = p->transform().position();
        const glm::vec3 to = at - eye;
        const float d = glm::length(to);
        // The lower bound also keeps the division below away from zero.
        if (d > best_dist || d < 1e-4f) continue;
        if (glm::dot(to / d, view) < cos_max) continue;
        if (world && !world->line_of_sight(eye, at)) continue;
        // Passes over what would be of no use now, so a full health bar does not let a health
        // pickup hide ammo behind it.
        if (would_give(*p) <= 0) continue;
        best = p;
        best_dist = d;
    }
    return best;
}

void PickupCollector::update() {
    // Nothing is collected while time stands still.
    if (world().time().delta_time() <= 0.0f) return;
    const glm::vec3 feet = transform().position();
    // Walked over: index loop, since taking one switches it off and leaves the list.
    const auto& all = Pickup::active(scene());
    // The index moves on only when nothing was taken. With A, B, C listed and B taken at 1, C
    // slides into 1 and is looked at next.
    for (std::size_t i = 0; i < all.size();) {
        Pickup* p = all[i];
        const glm::vec3 at = p->transform().position();
        const float flat = glm::length(glm::vec2(at.x - feet.x, at.z - feet.z));
        // Distance is measured flat, with a separate height band from 0.5 below the feet to 2.0
        // above, so pickups on another floor are left alone.
        const bool near = flat <= walk_over_radius && at.y > feet.y - 0.5f && at.y < feet.y + 2.0f;
        if (near && take(*p)) continue;
        ++i;
    }
    auto* input = game_object().get<PlayerInput>();
    // Comes after the walk-over loop, so a pickup taken there is already off the list and cannot
    // be taken twice.
    if (input && input->command().pick)
        if (Pickup* p = in_reach()) take(*p);
}

}  // namespace kit
