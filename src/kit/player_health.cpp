#include "kit/player_health.h"

namespace kit {

void PlayerHealth::apply_damage(float amount) {
    if (invulnerable || amount <= 0.0f || !alive()) return;
    hit_points -= amount;
    if (on_damaged) on_damaged(amount);
}

}  // namespace kit
