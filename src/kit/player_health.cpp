#include "kit/player_health.h"

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/world.h"
#include "kit/sounds.h"

namespace kit {

void PlayerHealth::apply_damage(float amount) {
    if (invulnerable || amount <= 0.0f || !alive()) return;
    hit_points -= amount;
    // One grunt for a burst of hits, not a chorus.
    const double now = world().time().time();
    if (now >= next_hurt_sound_) {
        next_hurt_sound_ = now + 0.3;
        if (auto* voice = game_object().get<engine::AudioSource>())
            voice->play_one_shot(sounds::hurt(), 0.8f);
    }
    if (on_damaged) on_damaged(amount);
}

}  // namespace kit
