/*
 * Reads the Instr preference once on awake: nonzero switches the object off, while zero switches
 * it on and moves the player if both references are set.
 */
#include "game/tutorial/shooting_range.h"

#include "engine/world.h"
#include "game/state/keys.h"

namespace game {

void ShootingRange::awake() {
    if (get(world().prefs(), keys::Instr) != 0) {
        game_object().set_active(false);
        return;
    }
    game_object().set_active(true);
    if (playerPostion && playerPoint) {
        playerPostion->transform.set_position(playerPoint->transform.position());
        playerPostion->transform.set_rotation(playerPoint->transform.rotation());
    }
}

}  // namespace game
