// The boot splash, the first scene the game opens: title, loading bar and spinner, and the
// LoadingSplash that fetches the remote settings and opens "MainMenu" on time.
#pragma once

#include <cstdint>

namespace engine {
class Scene;
}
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

}  // namespace content
