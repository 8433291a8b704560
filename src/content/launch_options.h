// How this run of the game was launched: where its level files are and whether the bot plays.
// The app installs one in the world's services before the first scene; a test world installs
// its own.
#pragma once

#include <filesystem>
#include <string>

namespace engine {
class World;
}

namespace content {

struct LaunchOptions {
    std::filesystem::path asset_dir = "assets";  // level files under <asset_dir>/levels
    bool autoplay = false;  // --autoplay: every mission scene built gets the bot

    // <asset_dir>/levels/<scene>.json
    std::filesystem::path level_file(const std::string& scene) const {
        return asset_dir / "levels" / (scene + ".json");
    }
};

// The options installed in `world`. A world without any runs on the defaults above, and says so
// in one line the first time it is asked.
const LaunchOptions& launch_options(engine::World& world);

}  // namespace content
