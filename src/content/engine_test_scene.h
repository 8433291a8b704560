// A small scene kept for checking the engine by eye and in tests: a lit red box in front of the
// camera, and a button that counts its presses.
#pragma once

namespace engine {
class Scene;
}

namespace content {

void build_engine_test_scene(engine::Scene& scene);

}  // namespace content
