// Location and level selection. Owns the selected location, which the briefing, the mission
// and its outcome read long after this screen has gone.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"

namespace game {

class Level_Selection : public engine::Component {
public:
    // Scene name of the selected location; empty until a location is chosen (or a location's
    // scene is opened directly, which then plays that location).
    static inline std::string loadedLevelName;
    static inline std::int32_t levelno = 0;  // page offset of the location's level grid
};

}  // namespace game
