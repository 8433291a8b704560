#include "content/scenes.h"

#include "content/briefing_scene.h"
#include "content/engine_test_scene.h"
#include "content/hud_layout_editor_scene.h"
#include "content/menu_scene.h"
#include "content/mission_scene.h"
#include "content/splash_scene.h"
#include "engine/world.h"
#include "game/frontend/hud_layout_editor.h"
#include "game/state/hud_layouts.h"
#include "game/state/keys.h"

namespace content {

void register_scenes(engine::World& world) {
    // Every scene with the HUD places it by the player's stored layouts.
    game::HudLayouts::of(world);
    world.register_scene(kEngineTestScene, build_engine_test_scene);
    world.register_scene(kSplashScene, [](engine::Scene& s) { build_splash_scene(s); });
    world.register_scene(game::kBriefingScene, build_briefing_scene);
    world.register_scene(game::kMainMenuScene, [](engine::Scene& s) { build_menu_scene(s); });
    world.register_scene(game::kHudLayoutEditorScene,
                         [](engine::Scene& s) { build_hud_layout_editor_scene(s); });
    for (const char* location : game::kLocations) {
        std::string name = location;
        world.register_scene(name, [name](engine::Scene& s) { build_location_scene(s, name); });
    }
}

std::string first_scene() {
    return kSplashScene;
}

}  // namespace content
