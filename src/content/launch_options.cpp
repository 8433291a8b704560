/*
 * Finds the world's launch options or, when there are none, installs defaults and logs a warning;
 * later calls find that entry, so the warning is not repeated.
 */
#include "content/launch_options.h"

#include "engine/log.h"
#include "engine/world.h"

namespace content {

const LaunchOptions& launch_options(engine::World& world) {
    if (const LaunchOptions* given = world.services().find<LaunchOptions>()) return *given;
    const LaunchOptions& defaults = world.services().emplace<LaunchOptions>();
    engine::log::warning(
        "Launch: [no options] none were given to this world; level files from \"{}\", no "
        "autoplay",
        defaults.asset_dir.string());
    return defaults;
}

}  // namespace content
