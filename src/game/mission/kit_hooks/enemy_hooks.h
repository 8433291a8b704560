// The game's hooks in the kit's enemy damage: every damage component finds the scene's mission
// controller each time it is enabled, and every death of a character counts as a kill of the
// mission (Game_Controller::EnemyDie, kill points) before the kit's own death steps run.
#pragma once

namespace engine {
class Scene;
}
namespace kit {
class EnemyDamage;
}

namespace game {

class Game_Controller;

// Installs both hooks for the characters of `scene`, as the mission scene is built; installing
// again changes nothing. A scene without them (a bare range) lets its characters die uncounted.
void InstallEnemyHooks(engine::Scene& scene);
// The controller a damage component found when it was last enabled; null outside a mission.
Game_Controller* MissionControllerOf(const kit::EnemyDamage& damage);

}  // namespace game
