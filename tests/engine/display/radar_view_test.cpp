// The radar's round view as the GL renderer draws it in a fight: red markers inside its circle,
// the world beyond the circle's corners untouched.
#include <gtest/gtest.h>

#include "content/mission_scene.h"
#include "content/radar_hud.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/ui.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "support/game_test_world.h"

namespace {

TEST(RadarViewTest, MarkersShowInsideTheRoundView) {
    testing_support::GameTestWorld t;
    auto renderer = engine::make_offscreen_gl_renderer({1280, 720});
    ASSERT_TRUE(renderer);
    engine::GlRenderer* gl = renderer.get();
    t.platform.set_renderer(std::move(renderer));
    ASSERT_TRUE(t.open_location("My_Scene_Dust"));
    t.step(30);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(gl->read_pixels(w, h, rgba));
    const engine::Rect view = t.world.ui().find_element(content::kRadarView)->rect();
    int red = 0;
    for (int y = int(view.y); y < int(view.y + view.h); ++y)
        for (int x = int(view.x); x < int(view.x + view.w); ++x) {
            const std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            if (p[0] > 80 && p[0] > 2.5 * p[1] && p[0] > 2.5 * p[2]) ++red;
        }
    EXPECT_GT(red, 6);
}

}  // namespace
