// Every scene the game registers builds and starts with its screens wired: no error or warning
// line from building it, waking it or its first frames.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "engine/log.h"
#include "game/frontend/level_selection.h"
#include "game/state/keys.h"
#include "support/game_test_world.h"

namespace {

TEST(GameScenes, EverySceneBuildsWithNoWiringError) {
    testing_support::GameTestWorld t;
    content::register_scenes(t.world);
    set(t.world.prefs(), game::keys::SelectLevel, 1);
    const std::vector<std::string> scenes = t.world.scene_names();
    // The six locations, the menu, the briefing and the splash at least.
    EXPECT_GE(scenes.size(), game::kLocations.size() + 3);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        game::Level_Selection::loadedLevelName.clear();
        engine::LogCapture log;
        ASSERT_TRUE(t.world.load_scene_now(name));
        t.step(3);
        EXPECT_EQ(t.world.scene_name(), name);
        for (const engine::LogLine& line : log.lines())
            EXPECT_EQ(line.level, engine::LogLevel::info) << line.text;
    }
}

}  // namespace
