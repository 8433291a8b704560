// The radar and the navigator in a location as the game opens it: markers under every enemy,
// the radar's camera drawing only what is on the radar into its round HUD view, the boss call's
// rebuild, and the map button that shows the navigator and remembers it.
#include <gtest/gtest.h>

#include "content/radar_hud.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/mission/game_controller.h"
#include "game/mission/hud/navigation.h"
#include "game/mission/hud/radar.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "support/game_test_world.h"

namespace {

using engine::GameObject;
using engine::ObjectId;
using testing_support::GameTestWorld;

std::vector<GameObject*> markers_of(const GameObject& enemy) {
    std::vector<GameObject*> out;
    for (GameObject* c : enemy.transform.children())
        if (c->name == content::kRadarMarker) out.push_back(c);
    return out;
}

// The objects whose meshes the camera of object `name` draws in the last frame.
std::vector<ObjectId> drawn_by(GameTestWorld& t, const char* name) {
    const ObjectId id = t.scene().find(name)->id();
    std::vector<ObjectId> out;
    for (const engine::CameraDraw& c : t.world.last_draw().cameras)
        if (c.object == id)
            for (const engine::MeshDraw& m : t.world.last_draw().meshes)
                if (shows(c, m)) out.push_back(m.object);
    return out;
}

// The location opened and its objective dismissed, with the time offer that follows declined.
bool fight(GameTestWorld& t, int level = 4) {
    if (!t.open_location("My_Scene_Dust", level)) return false;
    t.step();
    if (t.scene().find(game::names::TimeRewardedPanel)) return t.tap(game::names::NoThanksTime);
    return true;
}

game::Radar& radar_of(GameTestWorld& t) {
    return *t.scene().find("Radar")->get<game::Radar>();
}

TEST(RadarHudTest, TheRadarCameraDrawsOneMarkerAnEnemyIntoItsRoundViewAndTheEyeNone) {
    GameTestWorld t;
    ASSERT_TRUE(fight(t));
    t.step_seconds(2.5);
    const auto enemies = t.scene().find_all_with_tag("Enemy");
    ASSERT_EQ(enemies.size(), 3u);
    std::vector<ObjectId> on_radar;
    for (const GameObject* e : enemies) {
        const auto markers = markers_of(*e);
        ASSERT_EQ(markers.size(), 2u);
        for (const GameObject* m : markers)
            if (m->layer == t.world.layers().find("Radar")) on_radar.push_back(m->id());
    }
    EXPECT_EQ(on_radar.size(), 3u);  // near or rim, one of each pair
    auto drawn = drawn_by(t, content::kRadarCamera);
    std::sort(drawn.begin(), drawn.end());
    std::sort(on_radar.begin(), on_radar.end());
    EXPECT_EQ(drawn, on_radar);
    for (ObjectId id : drawn_by(t, "Main Camera"))
        EXPECT_NE(t.scene().find_id(id)->name, content::kRadarMarker);

    // Round, in the HUD's radar view.
    const engine::FrameDraw& f = t.world.last_draw();
    const ObjectId camera = t.scene().find(content::kRadarCamera)->id();
    const auto it = std::find_if(f.cameras.begin(), f.cameras.end(),
                                 [&](const engine::CameraDraw& c) { return c.object == camera; });
    ASSERT_NE(it, f.cameras.end());
    EXPECT_EQ(it->shape, engine::ViewShape::round);
    const engine::Rect view = t.world.ui().find_element(content::kRadarView)->rect();
    EXPECT_NEAR(it->viewport.x * 1280, view.x, 1e-3);
    EXPECT_NEAR(it->viewport.w * 1280, view.w, 1e-3);
    // The view goes with the HUD.
    t.scene().find(game::names::GamePlayPanel)->set_active(false);
    t.step();
    EXPECT_TRUE(drawn_by(t, content::kRadarCamera).empty());
}

TEST(RadarHudTest, TheBossCallRebuildsTheMarkersAndTheBossGetsNone) {
    GameTestWorld t;
    ASSERT_TRUE(fight(t, 3));
    t.step_seconds(0.5);
    game::Radar& radar = radar_of(t);
    const auto first = radar.radarobjects;
    ASSERT_EQ(first.size(), 3u);
    // All but one killed: the controller calls the boss and the radar rebuilds.
    game::Game_Controller::EnemyDie = game::Game_Controller::TotalEnemies - 1;
    t.step();
    ASSERT_EQ(radar.trackedobjects.size(), 3u);
    EXPECT_NE(radar.radarobjects, first);
    GameObject* boss = nullptr;
    ASSERT_TRUE(t.step_until(
        [&] {
            for (GameObject* e : t.scene().find_all_with_tag("Enemy"))
                if (std::find(radar.trackedobjects.begin(), radar.trackedobjects.end(), e->id()) ==
                    radar.trackedobjects.end())
                    boss = e;
            return boss != nullptr;
        },
        8.0));
    t.step_seconds(0.5);
    EXPECT_TRUE(markers_of(*boss).empty());
    // The first markers stay under their enemies, off the radar.
    const int invisible = t.world.layers().find("Invisible");
    for (ObjectId id : first)
        EXPECT_EQ(t.scene().find_id(id)->layer, invisible);
    EXPECT_EQ(drawn_by(t, content::kRadarCamera).size(), 3u);
}

TEST(RadarHudTest, TheMapButtonShowsAndHidesTheNavigatorAndTheChoiceIsKept) {
    GameTestWorld t;
    ASSERT_TRUE(fight(t));
    t.step();
    auto* nav = t.scene().find("FPS Player")->get<game::Navigation>();
    ASSERT_NE(nav, nullptr);
    auto drawn = [&] {
        for (const engine::ScreenDraw& d : t.world.last_draw().screen)
            if (d.texture == nav->NavBG) return true;
        return false;
    };
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(t.tap(content::kMapButton));
    t.step(2);
    EXPECT_TRUE(drawn());
    EXPECT_EQ(get(t.world.prefs(), game::keys::NavigatorShown), 1);
    ASSERT_TRUE(t.tap(game::names::Pause));  // not over the pause panel
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(t.tap(game::names::Resume));
    t.step();
    EXPECT_TRUE(drawn());
    // The next mission opens with it shown; a second press hides it.
    ASSERT_TRUE(fight(t));
    t.step();
    nav = t.scene().find("FPS Player")->get<game::Navigation>();
    EXPECT_TRUE(nav->isMapShown);
    EXPECT_TRUE(drawn());
    ASSERT_TRUE(t.tap(content::kMapButton));
    t.step(2);
    EXPECT_FALSE(drawn());
    EXPECT_EQ(get(t.world.prefs(), game::keys::NavigatorShown), 0);
}

}  // namespace
