// Every button label of the mission's HUD, its on-screen controls and the menu fits inside its
// button, measured in the font the game draws with.
#include <gtest/gtest.h>

#include "content/menu_scene.h"
#include "content/mission_scene.h"
#include "engine/backend/sdl/text_raster.h"
#include "engine/ui.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "kit/touch_controls.h"
#include "support/game_test_world.h"

namespace {

// Labels on the 1280 x 720 canvas, where one canvas unit is one pixel.
void expect_labels_fit(engine::Scene& scene) {
    engine::TextRaster raster(ZB_FONT_FILE);
    int checked = 0;
    for (engine::Text* t : scene.find_components<engine::Text>()) {
        const engine::GameObject* owner = t->game_object().transform.parent();
        if (!owner || (!owner->get<engine::Button>() && !owner->get<kit::ControlButton>()))
            continue;
        if (t->text.empty()) continue;
        engine::TextImage img;
        ASSERT_TRUE(
            raster.render(t->text, int(t->font_size), t->bold, 0, engine::LineAlign::centre, img));
        const engine::Rect box = owner->get<engine::UIElement>()->rect();
        EXPECT_LE(float(img.width) + 8.0f, box.w) << '"' << t->text << "\" on " << owner->name;
        EXPECT_LE(float(img.height), box.h) << '"' << t->text << "\" on " << owner->name;
        ++checked;
    }
    EXPECT_GE(checked, 8);  // the screen had its buttons
}

TEST(LabelFitTest, MissionHudControlsAndMenuLabelsFitTheirButtons) {
    {
        testing_support::GameTestWorld t;
        ASSERT_TRUE(t.open_location("My_Scene_Industrial"));
        t.scene().find_any("HealthOfferButton")->set_active(true);
        t.step();
        expect_labels_fit(t.scene());
    }
    testing_support::GameTestWorld t;
    t.load("MainMenu", [](engine::Scene& s) { content::build_menu_scene(s); });
    t.step();
    expect_labels_fit(t.scene());
}

}  // namespace
