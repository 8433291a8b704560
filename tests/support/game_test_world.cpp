#include "support/game_test_world.h"

#include "game/state/cross_scene_state.h"

namespace testing_support {

GameTestWorld::GameTestWorld(engine::HeadlessOptions options, std::uint64_t seed)
    : TestWorld(options, seed),
      analytics(world.services().emplace<platform::AnalyticsService, RecordingAnalytics>()),
      remote_config(world.services().emplace<platform::RemoteConfigService, FakeRemoteConfig>()),
      launch(world.services().emplace<content::LaunchOptions>(
          content::LaunchOptions{.asset_dir = ZB_ASSET_DIR})) {
    game::reset_cross_scene_state();
}

}  // namespace testing_support
