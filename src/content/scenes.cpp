#include "content/scenes.h"

#include "content/briefing_scene.h"
#include "content/engine_test_scene.h"
#include "content/hud_layout_editor_scene.h"
#include "content/menu_scene.h"
#include "content/mission_scene.h"
#include "content/splash_scene.h"
#include "content/training_scene.h"
#include "engine/world.h"
#include "game/effects/scene_fade_in_out.h"
#include "game/frontend/hud_layout_editor.h"
#include "game/state/hud_layouts.h"
#include "game/state/keys.h"

namespace content {

namespace {

// A scene of the game: it fades in from black over its first seconds.
void register_faded(engine::World& world, std::string name, engine::SceneBuilder builder) {
    world.register_scene(std::move(name), [builder = std::move(builder)](engine::Scene& s) {
        builder(s);
        game::add_scene_fade(s);
    });
}

}  // namespace

void register_scenes(engine::World& world) {
    // Every scene with the HUD places it by the player's stored layouts.
    game::HudLayouts::of(world);
    world.register_scene(kEngineTestScene, build_engine_test_scene);
    register_faded(world, kSplashScene, [](engine::Scene& s) { build_splash_scene(s); });
    register_faded(world, game::kBriefingScene, build_briefing_scene);
    register_faded(world, game::kMainMenuScene, [](engine::Scene& s) { build_menu_scene(s); });
    register_faded(world, game::kTrainingScene, [](engine::Scene& s) { build_training_scene(s); });
    // The editor freezes the game's clock, under which a fade would never end.
    world.register_scene(game::kHudLayoutEditorScene,
                         [](engine::Scene& s) { build_hud_layout_editor_scene(s); });
    for (const char* location : game::kLocations) {
        std::string name = location;
        register_faded(world, name, [name](engine::Scene& s) { build_location_scene(s, name); });
    }
}

std::string first_scene() {
    return kSplashScene;
}

}  // namespace content
