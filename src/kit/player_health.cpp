#include "kit/player_health.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/world.h"
#include "kit/player_input.h"
#include "kit/sounds.h"

namespace kit {

void PlayerHealth::apply_damage(float amount) {
    hurt(amount, false, glm::vec3(0.0f));
}

void PlayerHealth::apply_damage(const DamageInfo& hit) {
    // A hit with no attacker and no place (a test's, a trap's) has no direction to show.
    const bool known = hit.attacker != nullptr || hit.attacker_position != glm::vec3(0.0f);
    hurt(hit.amount, known, hit.attacker_position);
}

void PlayerHealth::hurt(float amount, bool has_source, glm::vec3 from) {
    if (invulnerable || amount <= 0.0f || !alive()) return;
    hit_points -= amount;
    ++serial_;
    recent_[(serial_ - 1) % kRecentHits] = {serial_, amount, has_source, from};
    // One grunt for a burst of hits, not a chorus.
    const double now = world().time().time();
    if (now >= next_hurt_sound_) {
        next_hurt_sound_ = now + 0.3;
        if (auto* voice = game_object().get<engine::AudioSource>())
            voice->play_one_shot(sounds::hurt(), 0.8f);
    }
    // The pad in the player's hands feels the hit: a graze lightly, a heavy one fully.
    rumble_pad(world(), std::clamp(amount / 40.0f, 0.35f, 1.0f), 0.25);
    if (on_damaged) on_damaged(amount);
}

}  // namespace kit
