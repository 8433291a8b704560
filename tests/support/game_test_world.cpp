/*
 * Builds a headless world whose services are test fakes, then brings a location scene up to its
 * tapped "Start". The references the constructor fills point at objects held by the world's
 * services, so a test can inspect or change them while scenes run.
 */
#include "support/game_test_world.h"

#include "content/mission_scene.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/state/cross_scene_state.h"
#include "game/state/keys.h"

namespace testing_support {

GameTestWorld::GameTestWorld(engine::HeadlessOptions options, std::uint64_t seed)
    : TestWorld(options, seed),
      analytics(world.services().emplace<platform::AnalyticsService, RecordingAnalytics>()),
      remote_config(world.services().emplace<platform::RemoteConfigService, FakeRemoteConfig>()),
      launch(world.services().emplace<content::LaunchOptions>(
          content::LaunchOptions{.asset_dir = ZB_ASSET_DIR})) {
    game::reset_cross_scene_state();
}

bool GameTestWorld::open_location(const std::string& scene, int level) {
    launch.asset_dir = ZB_ASSET_DIR;
    // Static members, so they are set before load() builds the scene that follows.
    game::Level_Selection::loadedLevelName = scene;
    game::LevelObjective::levelEnemies = 3;
    game::Game_Controller::timeCount = 300;
    set(world.prefs(), game::keys::SelectLevel, level);
    load(scene, [scene](engine::Scene& s) { content::build_location_scene(s, scene); });
    step();
    return tap("Start");
}

}  // namespace testing_support
