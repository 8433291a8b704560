// A headless world as the game runs in it, with fakes for the world's services: a recording
// analytics backend, a remote-configuration service completed by hand, and launch options that
// read the level files of the source tree. Every cross-scene value starts as in a new run.
#pragma once

#include "content/launch_options.h"
#include "support/fake_remote_config.h"
#include "support/recording_analytics.h"
#include "support/test_world.h"

namespace testing_support {

struct GameTestWorld : TestWorld {
    explicit GameTestWorld(engine::HeadlessOptions options = {}, std::uint64_t seed = 1);

    // Owned by the world's services, so they outlive every scene; a test may install others.
    RecordingAnalytics& analytics;
    FakeRemoteConfig& remote_config;
    content::LaunchOptions& launch;
};

}  // namespace testing_support
