#include "game/effects/this_destroy.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace game {

void ThisDestroy::start() {
    // The delayed call belongs to the object, so it outlives this component switching off.
    invoke(time, [this] { scene().destroy(game_object()); });
    set_enabled(false);
}

}  // namespace game
