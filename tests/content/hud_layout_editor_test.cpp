// The HUD layout editor as the player meets it: opened from the settings, controls dragged and
// resized by a finger within their limits, refused drops, grid snap, opacity, the three layouts
// and reset; what it keeps survives a restart and places the controls of the next mission.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "game/frontend/hud_layout_editor.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "kit/hud_layout.h"
#include "kit/weapons.h"
#include "support/game_test_world.h"
#include "support/rect_near.h"

namespace {

using engine::Rect;
using game::HudLayoutEditor;
using testing_support::expect_near;
using testing_support::GameTestWorld;
using testing_support::TempDir;

const std::string kNarrowClassic = game::keys::hud_layout("narrow", 0);

struct Editor {
    GameTestWorld t;
    HudLayoutEditor* editor = nullptr;

    explicit Editor(engine::HeadlessOptions options = {}) : t(options) {
        content::register_scenes(t.world);
    }
    void open() {
        t.world.load_scene_now(game::kHudLayoutEditorScene);
        t.step();
        editor = t.scene().find("HudLayoutSurface")->get<HudLayoutEditor>();
    }
    kit::HudPlacer& placer() { return *editor->placer; }
    Rect rect(const char* item) { return placer().rect_of(*placer().item(item)); }
    glm::vec2 screen(glm::vec2 canvas) { return t.world.canvas_to_screen(canvas); }
    // A finger lands at `from` (canvas units), slides by `by` and lifts.
    void drag(glm::vec2 from, glm::vec2 by) {
        t.world.inject_input([=, this](engine::Input& in) { in.touch_down(7, screen(from)); });
        t.step();
        for (int i = 1; i <= 5; ++i) {
            const glm::vec2 at = screen(from + by * (float(i) / 5.0f));
            t.world.inject_input([=](engine::Input& in) { in.touch_move(7, at); });
            t.step();
        }
        t.world.inject_input([=, this](engine::Input& in) { in.touch_up(7, screen(from + by)); });
        t.step(2);
    }
    void move(const char* item, glm::vec2 by) { drag(rect(item).centre(), by); }
    void resize(const char* item, glm::vec2 by) { drag(rect(item).max() - glm::vec2(2), by); }
    std::string stored(const std::string& key) { return t.world.prefs().get_string(key); }
    std::string status() { return editor->status->text; }
    // Dust, past its briefing, the HUD up.
    void start_mission() {
        game::Level_Selection::loadedLevelName = "My_Scene_Dust";
        game::LevelObjective::levelEnemies = 3;
        game::Game_Controller::timeCount = 300;
        t.world.load_scene_now("My_Scene_Dust");
        t.step();
        ASSERT_TRUE(t.tap("Start"));
        t.step();
    }
    // A finger held a moment at `at` (canvas units) and lifted.
    void press(int id, glm::vec2 at) {
        t.world.inject_input([=, this](engine::Input& in) { in.touch_down(id, screen(at)); });
        t.step(3);
        t.world.inject_input([=, this](engine::Input& in) { in.touch_up(id, screen(at)); });
        t.step(2);
    }
};

TEST(HudLayoutEditorTest, OpensFromTheSettingsOverAStillViewAndDoneGoesBack) {
    Editor e;
    e.t.world.load_scene_now(game::kMainMenuScene);
    e.t.step();
    ASSERT_TRUE(e.t.tap("Setting"));
    // The row sits down the settings list: bring it into the list's window first.
    auto& list = *e.t.scene().find("SettingPanelList")->get<engine::ScrollView>();
    const auto& row = *e.t.scene().find_any("HudLayout")->get<engine::UIElement>();
    list.scroll_to(row.rect().y - list.rect().y - 100.0f);
    e.t.step();
    ASSERT_TRUE(e.t.tap("HudLayout"));
    ASSERT_TRUE(
        e.t.step_until([&] { return e.t.world.scene_name() == game::kHudLayoutEditorScene; }, 2.0));
    e.t.step();
    EXPECT_EQ(e.t.world.time().time_scale, 0.0f);
    // The whole HUD is shown under the editor, its counts as in play.
    for (const char* name : {"shoot", "Move", "Rotate", "Pause", "EnemiesText", "HealthBar",
                             "HealthPack", "GrenadeCount", "AmmoReadout"})
        EXPECT_NE(e.t.scene().find(name), nullptr) << name;
    ASSERT_TRUE(e.t.tap("HudLayoutDone"));
    ASSERT_TRUE(
        e.t.step_until([&] { return e.t.world.scene_name() == game::kMainMenuScene; }, 2.0));
    EXPECT_EQ(e.t.world.time().time_scale, 1.0f);
}

TEST(HudLayoutEditorTest, ADropSnapsToTheGridAndIsKeptForThisScreenClassAndLayout) {
    Editor e;
    e.open();
    const Rect before = e.rect("shoot");
    e.move("shoot", {-453, 7});
    const Rect after = e.rect("shoot");
    EXPECT_EQ(after.x, 620.0f);  // 1070 - 453 = 617, to the grid of 20
    EXPECT_EQ(after.y, 420.0f);
    EXPECT_EQ(after.w, before.w);
    EXPECT_NE(e.stored(kNarrowClassic).find("shoot "), std::string::npos);
    EXPECT_EQ(e.stored(game::keys::hud_layout("wide", 0)), "");
    EXPECT_EQ(e.stored(game::keys::hud_layout("narrow", 1)), "");

    ASSERT_TRUE(e.t.tap("GridSnap"));
    EXPECT_EQ(e.t.scene().find("GridSnapLabel")->get<engine::Text>()->text, "GRID OFF");
    e.move("shoot", {7, 3});
    EXPECT_EQ(e.rect("shoot").x, 627.0f);
    EXPECT_EQ(e.rect("shoot").y, 423.0f);

    // Reshaped into a wide phone, the editor shows and keeps that class's layout.
    const std::string narrow = e.stored(kNarrowClassic);
    e.t.platform.set_size({2400, 1080});
    e.t.step(2);
    EXPECT_EQ(e.rect("shoot").x, e.t.world.canvas_size().x - 210.0f);  // as built
    e.move("shoot", {-600, 0});
    EXPECT_NE(e.stored(game::keys::hud_layout("wide", 0)).find("shoot "), std::string::npos);
    EXPECT_EQ(e.stored(kNarrowClassic), narrow);
}

// On a small dense phone, where 48 dp is over a hundred canvas units.
TEST(HudLayoutEditorTest, AControlNeitherShrinksUnderAFingerNorLeavesTheScreenNorLiesOnAnother) {
    Editor e({{800, 480}, 1.0 / 60.0, 240.0f});
    e.open();
    const float finger = e.t.world.dp_to_canvas(48.0f);
    const glm::vec2 canvas = e.t.world.canvas_size();
    ASSERT_GT(finger, 100.0f);

    e.resize("shoot", {-400, -400});
    EXPECT_NEAR(e.rect("shoot").w, finger, 1e-3f);
    EXPECT_NEAR(e.rect("shoot").h, finger, 1e-3f);
    e.resize("Move", {-2000, -2000});  // the stick's zone as well
    EXPECT_NEAR(e.rect("Move").w, finger, 1e-3f);

    e.move("shoot", {3000, 3000});
    expect_near(e.rect("shoot"), {canvas.x - finger, canvas.y - finger, finger, finger}, "out");
    e.resize("jump", {3000, 3000});
    EXPECT_LE(e.rect("jump").x + e.rect("jump").w, canvas.x + 1e-3f);
    EXPECT_LE(e.rect("jump").y + e.rect("jump").h, canvas.y + 1e-3f);

    // Refused drops go back where they were, say why, and leave the store as it was.
    auto onto = [&](const char* item, const char* other) {
        return e.rect(other).centre() - e.rect(item).centre();
    };
    const struct {
        const char* item;
        glm::vec2 grab, by;
    } refused[] = {
        {"reload", e.rect("reload").centre(), onto("reload", "cronch")},
        {"Pause", e.rect("Pause").centre(), onto("Pause", "AmmoReadout")},
        {"Rotate", e.rect("Rotate").min() + glm::vec2(10), {-500, 0}},  // onto the stick's zone
    };
    for (const auto& r : refused) {
        const Rect was = e.rect(r.item);
        const std::string kept = e.stored(kNarrowClassic);
        e.drag(r.grab, r.by);
        expect_near(e.rect(r.item), was, r.item);
        EXPECT_EQ(e.stored(kNarrowClassic), kept) << r.item;
        EXPECT_EQ(e.status(), std::string(r.item) + " cannot lie on another control");
    }
}

TEST(HudLayoutEditorTest, OpacityAndTheThreeLayoutsAndReset) {
    Editor e;
    e.open();
    const Rect built = e.rect("shoot");
    auto alpha = [&] { return e.t.scene().find("shoot")->get<engine::Image>()->effective_alpha(); };
    e.move("shoot", {-450, 0});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.t.tap("OpacityLess"));
    EXPECT_EQ(e.status(), "shoot  70%");
    EXPECT_FLOAT_EQ(alpha(), 0.7f);
    for (int i = 0; i < 9; ++i)  // never fades out of sight
        ASSERT_TRUE(e.t.tap("OpacityLess"));
    EXPECT_FLOAT_EQ(alpha(), HudLayoutEditor::kLeastOpacity);
    ASSERT_TRUE(e.t.tap("OpacityMore"));
    EXPECT_FLOAT_EQ(alpha(), 0.3f);

    // Another layout is the HUD as built until it is edited, and the one in use is stored.
    ASSERT_TRUE(e.t.tap("Layout1"));
    expect_near(e.rect("shoot"), built, "THUMBS");
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    EXPECT_EQ(game::get(e.t.world.prefs(), game::keys::hud_layout_slot), 1);
    ASSERT_TRUE(e.t.tap("Layout0"));
    expect_near(e.rect("shoot"), {built.x - 450, built.y, built.w, built.h}, "CLASSIC");
    EXPECT_FLOAT_EQ(alpha(), 0.3f);

    ASSERT_TRUE(e.t.tap("ResetLayout"));
    expect_near(e.rect("shoot"), built, "reset");
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    EXPECT_EQ(e.stored(kNarrowClassic), "");
}

// Where the fire and pause buttons were, and where the player put them.
constexpr glm::vec2 kShootWas{1145, 495}, kShootNow{675, 635};
constexpr glm::vec2 kPauseWas{1218, 62}, kPauseNow{1222, 642};

TEST(HudLayoutEditorTest, KeptAcrossARestartAndTheMissionTakesTouchesWhereControlsNowAre) {
    TempDir dir;
    {
        Editor e;
        e.t.world.prefs().open(dir / "save.db");
        e.open();
        e.move("shoot", kShootNow - kShootWas);
        e.move("Pause", kPauseNow - kPauseWas);
        ASSERT_EQ(e.rect("shoot").centre(), kShootNow);
        ASSERT_EQ(e.rect("Pause").centre(), kPauseNow);
        e.t.world.save_now();
        e.t.world.prefs().close();
    }
    Editor again;
    again.t.world.prefs().open(dir / "save.db");
    again.start_mission();
    const kit::WeaponList& weapons = *again.t.scene().find("FPS Player")->get<kit::WeaponList>();
    auto press = [&](int id, glm::vec2 at) { again.press(id, at); };
    press(1, kShootWas);
    EXPECT_EQ(weapons.shots_fired(), 0);
    press(2, kShootNow);
    EXPECT_GT(weapons.shots_fired(), 0);
    press(3, kPauseWas);
    EXPECT_EQ(again.t.scene().find("LevelPaused"), nullptr);
    press(4, kPauseNow);
    EXPECT_NE(again.t.scene().find("LevelPaused"), nullptr);
}

// The radar, the navigator and the map button are laid out like the rest: the editor shows and
// moves them, and the mission's map button is pressed where it was put.
TEST(HudLayoutEditorTest, TheMapButtonRadarAndNavigatorMoveLikeTheRest) {
    Editor e;
    e.open();
    for (const char* item : {"RadarView", "NavigatorView", "MapButton"})
        ASSERT_NE(e.placer().item(item), nullptr) << item;
    const glm::vec2 was = e.rect("MapButton").centre();
    e.move("MapButton", glm::vec2(700, 300) - was);
    const glm::vec2 now = e.rect("MapButton").centre();
    ASSERT_GT(glm::distance(now, was), 300.0f) << e.status();
    const Rect radar = e.rect("RadarView");
    e.move("RadarView", {0, 200});
    EXPECT_GT(e.rect("RadarView").y, radar.y + 150.0f) << e.status();

    e.start_mission();
    auto shown = [&] { return game::get(e.t.world.prefs(), game::keys::NavigatorShown); };
    const int before = shown();
    e.press(1, was);
    EXPECT_EQ(shown(), before);
    e.press(2, now);
    EXPECT_NE(shown(), before);
}

}  // namespace
