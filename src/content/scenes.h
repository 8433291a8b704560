// Every scene the game can open, registered by name with its builder.
#pragma once

#include <string>

namespace engine {
class World;
}

namespace content {

void register_scenes(engine::World& world);
std::string first_scene();  // what the game opens without --scene

inline constexpr const char* kEngineTestScene = "EngineTest";

}  // namespace content
