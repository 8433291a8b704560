#include "content/scenes.h"

#include "content/engine_test_scene.h"
#include "content/mission_scene.h"
#include "engine/world.h"
#include "game/state/keys.h"

namespace content {

void register_scenes(engine::World& world) {
    world.register_scene(kEngineTestScene, build_engine_test_scene);
    for (const char* location : game::kLocations) {
        std::string name = location;
        world.register_scene(
            name, [name](engine::Scene& s) { build_mission_scene(s, mission_look(name)); });
    }
}

std::string first_scene() {
    return kEngineTestScene;
}

}  // namespace content
