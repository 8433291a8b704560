// The radar's marker switching and the navigator's overlay over a small scene: enemies placed
// by hand around the radar's (and the navigator's) object.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/gui.h"
#include "engine/render.h"
#include "game/mission/hud/navigation.h"
#include "game/mission/hud/radar.h"
#include "support/test_world.h"

namespace {

using engine::GameObject;
using engine::Scene;
using game::Radar;
using testing_support::TestWorld;

engine::Prefab marker() {
    return [](Scene& s) -> GameObject& {
        GameObject& m = s.create("Marker");
        m.add<engine::MeshRenderer>();
        return m;
    };
}

struct RadarScene {
    // Enemies tagged "Enemy" at `at`; the radar at `radar_at` with a 30 m range.
    explicit RadarScene(std::vector<glm::vec3> at, glm::vec3 radar_at = {5, 0, 5}) {
        t.load("Radar", [&](Scene& s) {
            for (glm::vec3 p : at) {
                GameObject& e = s.create("Enemy");
                e.tag = "Enemy";
                e.transform.set_local_position(p);
                enemies.push_back(&e);
            }
            GameObject& o = s.create("Radar");
            o.transform.set_local_position(radar_at);
            radar = &o.add<Radar>();
            radar->marker = marker();
            radar->switchDistance = 30.0f;
            radar->helptransform = &s.create("Aim", &o);
        });
    }
    GameObject* near(std::size_t i) { return t.scene().find_id(radar->radarobjects.at(i)); }
    GameObject* rim(std::size_t i) { return t.scene().find_id(radar->borderobjects.at(i)); }
    int layer(const char* name) { return t.world.layers().find(name); }

    TestWorld t;
    Radar* radar = nullptr;
    std::vector<GameObject*> enemies;
};

TEST(RadarTest, StartUpMarksEveryEnemyTwiceAfterTheSceneHasStarted) {
    RadarScene r({{0, 0, 0}, {50, 0, 0}});
    EXPECT_FALSE(r.radar->startradar);
    EXPECT_TRUE(r.radar->radarobjects.empty());  // the rebuild waits for the first frame
    r.t.step();
    EXPECT_TRUE(r.radar->startradar);
    ASSERT_EQ(r.radar->trackedobjects.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(r.near(i), nullptr);
        EXPECT_EQ(r.near(i)->transform.parent(), r.enemies[i]);
        EXPECT_EQ(r.rim(i)->transform.parent(), r.enemies[i]);
        EXPECT_EQ(r.near(i)->transform.position(), r.enemies[i]->transform.position());
    }
}

TEST(RadarTest, NearFarAndDeadEnemiesPutTheirMarkersOnTheirLayers) {
    // From the radar at (5, 0, 5), 30 m range.
    const struct {
        const char* what;
        glm::vec3 at;
        bool dead;
        const char* near_layer;
        const char* rim_layer;
    } cases[] = {
        {"near", {15, 0, 5}, false, "Radar", "Invisible"},
        {"exactly at the range", {5, 0, -25}, false, "Radar", "Invisible"},
        {"far", {45, 0, 35}, false, "Invisible", "Radar"},
        {"far above", {5, 40, 5}, false, "Invisible", "Radar"},
        {"dead near", {0, 0, 0}, true, "Dead", "Dead"},
        {"dead far", {80, 0, 5}, true, "Invisible", "Radar"},  // the range is tested first
    };
    std::vector<glm::vec3> at;
    for (const auto& c : cases)
        at.push_back(c.at);
    RadarScene r(at);
    r.t.step();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].dead) r.enemies[i]->tag = "Dead";
    r.t.step();
    const glm::vec3 centre(5, 0, 5);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(r.near(i)->layer, r.layer(cases[i].near_layer));
        EXPECT_EQ(r.rim(i)->layer, r.layer(cases[i].rim_layer));
        if (std::string(cases[i].rim_layer) != "Radar") continue;
        // On the rim: exactly the range away, toward the enemy.
        const glm::vec3 rim = r.rim(i)->transform.position();
        EXPECT_NEAR(glm::distance(rim, centre), 30.0f, 1e-3f);
        EXPECT_LT(glm::distance(glm::normalize(rim - centre), glm::normalize(cases[i].at - centre)),
                  1e-4f);
    }

    // An enemy walking out of range swaps its markers in the next frame.
    r.enemies[0]->transform.set_local_position({5, 0, 40});
    r.t.step();
    EXPECT_EQ(r.near(0)->layer, r.layer("Invisible"));
    EXPECT_EQ(r.rim(0)->layer, r.layer("Radar"));
    EXPECT_NEAR(glm::distance(r.rim(0)->transform.position(), glm::vec3(5, 0, 35)), 0.0f, 1e-3f);
}

TEST(RadarTest, ARebuildMarksOnlyTodaysEnemiesAndTakesEarlierMarkersOffTheRadar) {
    RadarScene r({{10, 0, 5}, {60, 0, 5}});
    r.t.step(2);
    const auto first_near = r.radar->radarobjects, first_rim = r.radar->borderobjects;
    // One enemy is gone, another comes after the rebuild (as the boss does).
    r.t.scene().destroy(*r.enemies[1]);
    r.t.step();
    r.radar->callFunction();
    GameObject& late = r.t.scene().create("Boss");
    late.tag = "Enemy";
    r.t.step(3);
    ASSERT_EQ(r.radar->trackedobjects.size(), 1u);
    EXPECT_EQ(r.radar->trackedobjects[0], r.enemies[0]->id());
    EXPECT_TRUE(late.transform.children().empty());  // no marker from that rebuild
    // The first pair under the living enemy stays there, off the radar for good.
    EXPECT_EQ(r.enemies[0]->transform.children().size(), 4u);
    for (const auto& old : {first_near[0], first_rim[0]})
        EXPECT_EQ(r.t.scene().find_id(old)->layer, r.layer("Invisible"));
    r.enemies[0]->transform.set_local_position({60, 0, 5});  // would have frozen the old rim marker
    r.t.step();
    for (const auto& old : {first_near[0], first_rim[0]})
        EXPECT_EQ(r.t.scene().find_id(old)->layer, r.layer("Invisible"));
    EXPECT_EQ(r.rim(0)->layer, r.layer("Radar"));
    // The markers of the enemy that went are gone with it; switching skips them.
    EXPECT_EQ(r.t.scene().find_id(first_near[1]), nullptr);
}

TEST(RadarTest, FarMarkersFollowTheirEnemiesFrameByFrameAndAGoneEnemyIsSkipped) {
    // Two far enemies, one turned and one scaled: the rim marker sits in its enemy's space.
    RadarScene r({{60, 0, 5}, {5, 0, 70}, {5, 0, 90}});
    r.enemies[0]->transform.set_local_rotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    r.enemies[1]->transform.set_local_scale(glm::vec3(2.0f));
    r.t.step();
    const glm::vec3 centre(5, 0, 5);
    auto on_rim_toward = [&](std::size_t i, glm::vec3 enemy_at) {
        const glm::vec3 rim = r.rim(i)->transform.position();
        EXPECT_NEAR(glm::distance(rim, centre), 30.0f, 1e-3f);
        EXPECT_LT(glm::distance(glm::normalize(rim - centre), glm::normalize(enemy_at - centre)),
                  1e-4f);
    };
    // Each step the enemies walk on, still far; one goes without a rebuild.
    const glm::vec3 walks[][2] = {{{60, 0, 5}, {5, 0, 70}},
                                  {{50, 0, 45}, {-50, 0, 40}},
                                  {{50, 0, 45}, {-50, 0, 40}},  // standing still
                                  {{-40, 5, -30}, {70, 0, 5}}};
    for (std::size_t step = 0; step < std::size(walks); ++step) {
        SCOPED_TRACE(step);
        for (std::size_t i = 0; i < 2; ++i)
            r.enemies[i]->transform.set_local_position(walks[step][i]);
        if (step == 1) r.t.scene().destroy(*r.enemies[2]);
        r.t.step();
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(r.rim(i)->layer, r.layer("Radar"));
            on_rim_toward(i, walks[step][i]);
        }
        // The aim is left turned toward the last far enemy of the list.
        const engine::Transform& aim = r.radar->helptransform->transform;
        const glm::vec3 last = r.enemies[step == 0 ? 2 : 1]->transform.position();
        EXPECT_LT(glm::distance(aim.forward(), glm::normalize(last - aim.position())), 1e-4f);
    }
    EXPECT_EQ(r.rim(2), nullptr);
}

// --- the navigator

struct NavScene {
    explicit NavScene(glm::ivec2 screen = {1920, 1080}) : t({screen}) {
        t.load("Nav", [&](Scene& s) {
            auto plain = [&s](const char* name, int w, int h) {
                return s.world().textures().put(
                    name, w, h,
                    std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 4, 255));
            };
            live = plain("live", 8, 8);
            dead = plain("dead", 10, 6);
            bg = plain("bg", 4, 4);
            compass = plain("compass", 33, 21);
            player = &s.create("Player");
            player->transform.set_local_position({10, 0, 10});
            nav = &player->add<game::Navigation>();
            nav->EnemyTag = {"Flesh", "Dead"};
            nav->Navtexture = {live, dead};
            nav->NavBG = bg;
            nav->NavCompass = compass;
            nav->isMapShown = true;
        });
    }
    GameObject& enemy(glm::vec3 at, const char* tag = "Flesh") {
        GameObject& e = t.scene().create("E");
        e.tag = tag;
        e.transform.set_local_position(at);
        return e;
    }
    // The draws of the last frame with `texture`.
    std::vector<engine::ScreenDraw> draws(engine::TextureId texture) {
        std::vector<engine::ScreenDraw> out;
        for (const engine::ScreenDraw& d : t.world.last_draw().screen)
            if (d.texture == texture) out.push_back(d);
        return out;
    }

    TestWorld t;
    GameObject* player = nullptr;
    game::Navigation* nav = nullptr;
    engine::TextureId live = 0, dead = 0, bg = 0, compass = 0;
};

TEST(NavigationTest, TheAnchorFollowsTheAlignmentOnTheScreen) {
    using game::Alignment;
    const struct {
        Alignment alignment;
        glm::vec2 corner;  // before the offset
    } cases[] = {
        {Alignment::None, {0, 0}},          {Alignment::LeftTop, {0, 0}},
        {Alignment::RightTop, {1520, 0}},   {Alignment::LeftBot, {0, 680}},
        {Alignment::RightBot, {1520, 680}},
    };
    NavScene n;
    n.nav->PositionOffset = {-7, 12};
    for (const auto& c : cases) {
        n.nav->PositionAlignment = c.alignment;
        n.t.step();
        EXPECT_EQ(n.nav->inposition, c.corner + glm::vec2(-7, 12)) << int(c.alignment);
        ASSERT_EQ(n.draws(n.bg).size(), 1u);
        EXPECT_EQ(n.draws(n.bg)[0].rect,
                  (engine::Rect{n.nav->inposition.x, n.nav->inposition.y, 400, 400}));
    }
    n.nav->PositionAlignment = static_cast<Alignment>(9);  // leaves the last anchor as it was
    n.t.step();
    EXPECT_EQ(n.nav->inposition, glm::vec2(1513, 692));
}

TEST(NavigationTest, WorldPositionsMapAroundTheCentreForwardUp) {
    NavScene n;
    n.nav->PositionAlignment = game::Alignment::RightBot;
    n.nav->Scale = 0.0f;  // taken as 1 in the next frame
    n.t.step();
    EXPECT_EQ(n.nav->Scale, 1.0f);
    const glm::vec2 c(1720, 880);
    const struct {
        glm::vec3 at;
        glm::vec2 want;
    } cases[] = {
        {{10, 0, 10}, c},                      // the navigator's own place: the centre
        {{10, 5, 10}, c},                      // the height is ignored
        {{10, 0, 0}, c + glm::vec2(0, -10)},   // ahead (the world's forward, -z): above
        {{20, 0, 10}, c + glm::vec2(10, 0)},   // east: right
        {{0, 0, 30}, c + glm::vec2(-10, 20)},  // south-west
    };
    for (const auto& k : cases)
        EXPECT_EQ(n.nav->ConvertToNavPosition(k.at), k.want) << k.at.x << " " << k.at.z;
    n.nav->Scale = 2.0f;
    EXPECT_EQ(n.nav->ConvertToNavPosition({10, 0, 0}), c + glm::vec2(0, -5));
}

TEST(NavigationTest, IconsInRangeInsideTheCircleOnItsRimOrNotAtAll) {
    NavScene n;
    n.nav->PositionAlignment = game::Alignment::LeftTop;  // centre (200, 200)
    n.nav->Distance = 250.0f;
    n.enemy({10, 0, -30});         // 40 ahead: inside
    n.enemy({10, 0, 10 + 199});    // 199 behind: its icon would cross the circle
    n.enemy({10, 0, 10 + 251});    // beyond Distance x Scale
    n.enemy({10, 200, 10 + 180});  // inside on the map, too far in 3D
    n.enemy({-10, 0, 10}, "Dead");
    n.enemy({30, 0, 10}, "Untagged");
    n.t.step();
    const auto live = n.draws(n.live);
    ASSERT_EQ(live.size(), 2u);
    // Left p.x - w/2, top p.y - h/2, twice the icon's size (k = 1).
    EXPECT_EQ(live[0].rect, (engine::Rect{196, 156, 16, 16}));
    // On the rim toward the enemy: the circle's radius less half the icon and a pixel.
    EXPECT_EQ(live[1].rect, (engine::Rect{196, 200 + 195 - 4, 16, 16}));
    const auto dead = n.draws(n.dead);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].rect, (engine::Rect{180 - 5, 200 - 3, 20, 12}));
    // Icons first, the background over them, the compass on top at its own size.
    const auto& screen = n.t.world.last_draw().screen;
    ASSERT_GE(screen.size(), 5u);
    EXPECT_EQ(screen[screen.size() - 2].texture, n.bg);
    EXPECT_EQ(screen.back().texture, n.compass);
    EXPECT_EQ(screen.back().rect, (engine::Rect{200 - 16, 200 - 10, 33, 21}));

    n.nav->Scale = 4.0f;  // k = 4: icons a quarter of that size
    n.t.step();
    ASSERT_FALSE(n.draws(n.live).empty());
    EXPECT_EQ(n.draws(n.live)[0].rect.w, 4.0f);
}

TEST(NavigationTest, MapRotationTurnsIconsAndBackgroundOrElseTheCompassAlone) {
    NavScene n;
    n.player->transform.set_local_rotation(
        glm::angleAxis(glm::radians(-30.0f), glm::vec3(0, 1, 0)));
    n.enemy({10, 0, 0});
    const struct {
        bool rotation;
        float icons, compass;
    } cases[] = {{true, -30.0f, 0.0f}, {false, 0.0f, 30.0f}};
    for (const auto& c : cases) {
        n.nav->MapRotation = c.rotation;
        n.t.step();
        EXPECT_NEAR(n.nav->yaw_degrees(), 30.0f, 1e-3f);  // turned right
        ASSERT_EQ(n.draws(n.live).size(), 1u);
        EXPECT_NEAR(n.draws(n.live)[0].rotation_degrees, c.icons, 1e-3f);
        EXPECT_NEAR(n.draws(n.bg)[0].rotation_degrees, c.icons, 1e-3f);
        EXPECT_NEAR(n.draws(n.compass)[0].rotation_degrees, c.compass, 1e-3f);
        EXPECT_EQ(n.draws(n.compass)[0].pivot, glm::vec2(200, 200));
    }
    n.nav->ShowNavigator(false);
    n.t.step();
    EXPECT_TRUE(n.draws(n.bg).empty());
}

}  // namespace
