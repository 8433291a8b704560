// A headless world as the game runs in it, with fakes for the world's services: a recording
// analytics backend, a remote-configuration service completed by hand, and launch options that
// read the level files of the source tree. Every cross-scene value starts as in a new run.
#pragma once

#include <string>

#include "content/launch_options.h"
#include "support/fake_remote_config.h"
#include "support/recording_analytics.h"
#include "support/test_world.h"

namespace testing_support {

struct GameTestWorld : TestWorld {
    explicit GameTestWorld(engine::HeadlessOptions options = {}, std::uint64_t seed = 1);

    // Opens location `scene` from the source tree's level files at `level`, with three enemies
    // and 300 s, as the briefing would have set them, and taps "Start" after its first frame;
    // false when there was no "Start" to tap.
    bool open_location(const std::string& scene, int level = 4);

    // Owned by the world's services, so they outlive every scene; a test may install others.
    RecordingAnalytics& analytics;
    FakeRemoteConfig& remote_config;
    content::LaunchOptions& launch;
};

}  // namespace testing_support
