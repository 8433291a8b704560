// The boot splash, the first scene the game opens: title, loading bar and spinner, and the
// LoadingSplash that fetches the remote settings and opens "MainMenu" on time.
#pragma once

#include <cstdint>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
namespace game {
class LoadingSplash;
}

namespace content {

inline constexpr const char* kSplashScene = "Splash";

struct SplashSettings {
    std::int32_t loadingTime = 3;  // seconds: long enough to read the title, short for a boot
    bool isTest = false;           // off in a release
};

void build_splash_scene(engine::Scene& scene);
game::LoadingSplash& build_splash_scene(engine::Scene& scene, const SplashSettings& settings);

// A spinner (a ring with a gap, turned by game::Loading) for any loading panel.
engine::GameObject& loading_spinner(engine::Scene& scene, engine::GameObject& parent,
                                    const char* name, float size);

}  // namespace content
