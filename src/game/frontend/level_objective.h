// The mission briefing. Owns the enemy count of the coming mission, which enemy spawning reads
// when the mission scene sets up.
#pragma once

#include <cstdint>

#include "engine/component.h"

namespace game {

class LevelObjective : public engine::Component {
public:
    static inline std::int32_t levelEnemies = 0;  // regular enemies the coming mission spawns
};

}  // namespace game
