// The mission briefing scene "My_Level_Objective": the typed objective, the start button and
// the loading panel, wired to one LevelObjective.
#pragma once

namespace engine {
class Scene;
}
namespace game {
class LevelObjective;
}

namespace content {

void build_briefing_scene(engine::Scene& scene);
// The same, returning the briefing (tests).
game::LevelObjective& build_briefing(engine::Scene& scene);

}  // namespace content
