// The six locations as the game opens them: built from their level files, every place an enemy
// or the player starts is reachable on the navigation mesh, the spawner gets the level's data, and
// a damaged file sends the game back to the menu.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/ambience.h"
#include "content/launch_options.h"
#include "content/level_data.h"
#include "content/mission_scene.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/triggers.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/enemies/enemy_spawning_manager.h"
#include "game/mission/game_controller.h"
#include "game/mission/kit_hooks/enemy_hooks.h"
#include "game/state/keys.h"
#include "kit/edge_climb.h"
#include "kit/enemy_damage.h"
#include "kit/fps_controller.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_bake.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/pickup.h"
#include "kit/player_input.h"
#include "support/game_test_world.h"

namespace {

using testing_support::GameTestWorld;
using testing_support::TempDir;

// Opens a location the way the game does, from the level files of `assets`.
struct Location {
    // Fills in launch options, the game's static mission state and the level preference first,
    // then loads the scene as the last step. The mission is built inside that load, so a value set
    // after construction comes too late for the spawner and the level file lookup.
    explicit Location(const std::string& scene, int level = 4,
                      const std::filesystem::path& assets = ZB_ASSET_DIR)
        : name(scene) {
        // Tests that spoil a level file point this at a temporary copy of the levels folder; the
        // default is the source tree.
        t.launch.asset_dir = assets;
        // These three are static members and outlive a test, so they are set again for each
        // location instead of being left as an earlier test had them.
        game::Level_Selection::loadedLevelName = scene;
        game::LevelObjective::levelEnemies = 3;
        game::Game_Controller::timeCount = 300;
        set(t.world.prefs(), game::keys::SelectLevel, level);
        // The scene a refused level falls back to. It must be registered before the load, since
        // the damaged file case ends up in it.
        t.world.register_scene(game::kMainMenuScene, [](engine::Scene& s) { s.create("Menu"); });
        // The scene name is captured by copy, so the builder does not depend on the constructor's
        // parameter staying alive.
        t.load(scene, [scene](engine::Scene& s) { content::build_location_scene(s, scene); });
    }
    // Needs a mission that was really built: neither lookup is checked for null, so it must not be
    // called after a refused level file.
    game::EnemySpawningManager& spawner() {
        return *t.scene().find("EnemySpawningManager")->get<game::EnemySpawningManager>();
    }

    std::string name;
    GameTestWorld t;
};

// Reads the level straight from the source tree, whatever asset folder the location under test
// uses. This gives the tests an undamaged reference to compare the built scene with.
content::LevelData level_of(const std::string& scene) {
    std::string error;
    const content::LaunchOptions source_tree{.asset_dir = ZB_ASSET_DIR};
    auto level = content::load_level_data(source_tree.level_file(scene), scene, error);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. On failure the test is marked failed and the caller gets a default LevelData.
    EXPECT_TRUE(level) << error;
    return level ? *level : content::LevelData{};
}

// For each location, takes the player start of each of the four spawn sets in turn and asks for a
// path to all four starts, to that set's own route waypoints and to its boss points. Routes and
// boss points of other sets are not tried, as they belong to a different start.
TEST(MissionSceneTest, NavigationMeshReachesEveryRouteAndStartFromEachSetsStart) {
    for (const char* scene : game::kLocations) {
        SCOPED_TRACE(scene);
        Location loc(scene);
        const content::LevelData level = level_of(scene);
        auto* nav = kit::NavMeshSurface::find(loc.t.scene());
        ASSERT_NE(nav, nullptr);
        ASSERT_TRUE(nav->ensure_built());
        std::vector<glm::vec3> corners;
        for (std::size_t s = 0; s < 4; ++s) {
            const glm::vec3 start = level.spawn_sets[s].player_start.position;
            auto reach = [&](glm::vec3 p, const std::string& what) {
                // A non-fatal check, so one run lists every unreachable point with its set and
                // coordinates. The corners vector is only an output buffer reused between queries.
                EXPECT_TRUE(nav->mesh().find_path(start, p, corners))
                    << "set " << s << " " << what << " (" << p.x << ", " << p.y << ", " << p.z
                    << ")";
            };
            // Includes the set's own start, so a start that has no path even to itself fails here.
            // That makes 4 x 4 = 16 start-to-start queries a location.
            for (std::size_t o = 0; o < 4; ++o)
                reach(level.spawn_sets[o].player_start.position, "start " + std::to_string(o));
            for (std::size_t r = 0; r < level.spawn_sets[s].routes.size(); ++r)
                for (const glm::vec3& w : level.spawn_sets[s].routes[r])
                    reach(w, "route " + std::to_string(r));
            for (const auto& b : level.spawn_sets[s].boss_points)
                reach(b.position, "boss point");
        }
    }
}

// Returns the file's bytes unchanged; binary mode keeps line endings from being translated, which
// matters because the text is compared with what the bake was made from. A file that can't be
// opened gives an empty string.
std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each location's bake is exactly the mesh its boxes build, so loading it changes no path.
TEST(MissionSceneTest, EachLocationLoadsItsBakeWhichIsTheMeshItsBoxesBuild) {
    for (const char* scene : game::kLocations) {
        SCOPED_TRACE(scene);
        // Must exist before the location is opened, because the lines about a bake are logged
        // during the load.
        engine::LogCapture log;
        Location loc(scene);
        auto* nav = kit::NavMeshSurface::find(loc.t.scene());
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->ready());
        EXPECT_TRUE(nav->from_bake());
        // The refusal messages in the next test all start with this prefix, so a count of zero
        // means the bake was accepted without complaint.
        EXPECT_EQ(log.count("Nav: ["), 0);

        std::vector<std::uint8_t> built;
        int polygons = 0;
        // Builds the mesh afresh from the scene's collision boxes with the surface's own settings.
        // Other settings would give a different mesh and make the comparison below meaningless.
        ASSERT_TRUE(kit::NavMesh::bake(kit::LevelCollision::find(loc.t.scene())->boxes(),
                                       nav->settings, built, &polygons));
        const content::LaunchOptions source_tree{.asset_dir = ZB_ASSET_DIR};
        const auto level_file = source_tree.level_file(scene);
        kit::NavBake baked;
        // The expected source is derived from the level file's text and the nav settings, so
        // changing either one without baking again fails here.
        ASSERT_EQ(
            kit::read_nav_bake(kit::nav_bake_file(level_file),
                               kit::nav_bake_source(file_text(level_file), nav->settings), baked),
            kit::NavBakeRead::ok)
            << "rerun scripts/make_levels.py";
        // Compared byte for byte, which requires the baker to give identical output for identical
        // boxes and settings.
        EXPECT_EQ(baked.data, built);
        EXPECT_EQ(baked.polygons, polygons);
        EXPECT_EQ(nav->mesh().polygon_count(), polygons);
    }
}

// A bake that is missing, made from another text, or damaged is refused with one line saying
// which; the mesh is built as without one, and the mission plays on it.
TEST(MissionSceneTest, RefusedBakeSaysWhyOnceAndTheMeshIsBuilt) {
    const std::filesystem::path source = std::filesystem::path(ZB_ASSET_DIR) / "levels";
    // One way to spoil the copied files, with the exact log line it must cause. The spoil
    // functions capture nothing, which is what lets the lambdas convert to plain function
    // pointers.
    struct Case {
        const char* what;
        void (*spoil)(const std::filesystem::path& json, const std::filesystem::path& nav);
        const char* line;
    };
    const Case cases[] = {
        {"missing", [](const auto&, const auto& nav) { std::filesystem::remove(nav); },
         "Nav: [bake] no My_Scene_Dust.nav beside the level file; building the mesh at load"},
        {"level edited",
         [](const auto& json, const auto&) {
             // The temporary stream closes at the end of the statement, so the extra newline is on
             // disk before the location opens. It shows that the bake is tied to the file's text
             // and not to the parsed level.
             std::ofstream(json, std::ios::app) << "\n";  // still the same level to the parser
         },
         "Nav: [bake] My_Scene_Dust.nav was baked from another level file or baker"},
        {"a byte changed",
         [](const auto&, const auto& nav) {
             std::string b = file_text(nav);
             // Flips a single bit in the middle of the file. The length stays the same, so a size
             // check alone would not notice it.
             b[b.size() / 2] = char(b[b.size() / 2] ^ 0x10);
             std::ofstream(nav, std::ios::binary) << b;
         },
         "Nav: [bake] My_Scene_Dust.nav is damaged; building the mesh at load"},
        {"cut short",
         [](const auto&, const auto& nav) {
             std::filesystem::resize_file(nav, std::filesystem::file_size(nav) - 100);
         },
         "Nav: [bake] My_Scene_Dust.nav is damaged; building the mesh at load"},
        {"empty", [](const auto&, const auto& nav) { std::ofstream{nav}; },
         "Nav: [bake] My_Scene_Dust.nav is damaged; building the mesh at load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the damage of one does not carry over to the next.
        TempDir assets;
        std::filesystem::create_directories(assets / "levels");
        for (const char* ext : {".json", ".nav"})
            std::filesystem::copy_file(source / (std::string("My_Scene_Dust") + ext),
                                       assets / "levels" / (std::string("My_Scene_Dust") + ext));
        // Spoiled after copying and before the location opens, since the bake is read during the
        // load.
        c.spoil(assets / "levels" / "My_Scene_Dust.json", assets / "levels" / "My_Scene_Dust.nav");
        engine::LogCapture log;
        Location loc("My_Scene_Dust", 4, assets.path());
        EXPECT_EQ(log.count(c.line), 1);
        // Together with the check above, this proves that the expected line is the sole navigation
        // message: a bake refused for one reason must not be reported for a second.
        EXPECT_EQ(log.count("Nav: ["), 1);
        auto* nav = kit::NavMeshSurface::find(loc.t.scene());
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->ready());
        EXPECT_FALSE(nav->from_bake());
        // The mission plays on it: routes are reachable and the enemies walk.
        std::vector<glm::vec3> corners;
        // Taken from the source tree, yet valid for the copy too: no case changes what the level
        // file says, only its trailing whitespace or the bake beside it.
        const content::LevelData level = level_of("My_Scene_Dust");
        EXPECT_TRUE(nav->mesh().find_path(level.spawn_sets[0].player_start.position,
                                          level.spawn_sets[0].routes[0].front(), corners));
        loc.t.step(60);
        const auto enemies = loc.t.scene().find_all_with_tag("Enemy");
        ASSERT_FALSE(enemies.empty());
        std::vector<glm::vec3> before;
        before.reserve(enemies.size());
        for (auto* e : enemies)
            before.push_back(e->transform.position());
        loc.t.step(120);
        // The largest straight-line distance covered by any one enemy. The maximum is used because
        // a single walking enemy is enough to show that the mesh works, while others may be
        // standing still.
        float walked = 0.0f;
        for (std::size_t i = 0; i < enemies.size(); ++i)
            walked = std::max(walked, glm::distance(before[i], enemies[i]->transform.position()));
        EXPECT_GT(walked, 0.5f);
        // Counted again after 180 steps of play, so a refusal repeated during the mission would be
        // caught as well.
        EXPECT_EQ(log.count("Nav: ["), 1);
    }
}

TEST(MissionSceneTest, SpawnerIsWiredFromTheLevelData) {
    Location loc("My_Scene_Snow");
    const content::LevelData level = level_of("My_Scene_Snow");
    auto& sp = loc.spawner();
    EXPECT_EQ(sp.enemyPref.size(), 3u);
    EXPECT_EQ(sp.enemyBossPref.size(), 3u);
    EXPECT_TRUE(sp.bossJump);
    ASSERT_NE(sp.bossAlert, nullptr);
    EXPECT_FALSE(sp.bossAlert->active_self());
    // The spawner keeps its four sets in separately named lists; these tables let the loop pick
    // the list that matches set s of the level file.
    const std::vector<engine::GameObject*>* routes[] = {
        &sp.enemiesWaypoints, &sp.enemiesWaypoints1, &sp.enemiesWaypoints2, &sp.enemiesWaypoints3};
    const std::vector<engine::GameObject*>* bosses[] = {
        &sp.enemiesBossWaypoints, &sp.enemiesBossWaypoints1, &sp.enemiesBossWaypoints2,
        &sp.enemiesBossWaypoints3};
    for (std::size_t s = 0; s < 4; ++s) {
        const auto& set = level.spawn_sets[s];
        // Fatal, because the code below indexes the last route by the file's count and would read
        // outside the list if the sizes differed.
        ASSERT_EQ(routes[s]->size(), set.routes.size());
        ASSERT_EQ(bosses[s]->size(), set.boss_points.size());
        // A route object's children are its waypoints, in order, where the file puts them.
        engine::GameObject* last = (*routes[s])[set.routes.size() - 1];
        const auto& kids = last->transform.children();
        // Also fatal: the loop below uses the child's index to read the file's waypoints. Only the
        // last route of each set is compared point by point.
        ASSERT_EQ(kids.size(), set.routes.back().size());
        for (std::size_t w = 0; w < kids.size(); ++w)
            EXPECT_LT(glm::distance(kids[w]->transform.position(), set.routes.back()[w]), 1e-4f);
        EXPECT_LT(
            glm::distance(sp.playerPosition[s]->transform.position(), set.player_start.position),
            1e-4f);
    }
    EXPECT_EQ(sp.player, loc.t.scene().find("FPS Player"));
    ASSERT_NE(sp.music, nullptr);
    EXPECT_TRUE(sp.music->loop);
    ASSERT_TRUE(sp.go_Clip);
    EXPECT_EQ(sp.go_Clip->name, "go");

    // Three regular enemies stand on routes of the set, and the player on its start.
    EXPECT_EQ(game::Game_Controller::TotalEnemies, 3);
    // Follows from levelEnemies = 3, set when the location was opened.
    EXPECT_EQ(loc.t.scene().find_all_with_tag("Enemy").size(), 3u);
}

// The mission scene brings the game's enemy hooks with it: every enemy it spawns, and the boss
// that arrives later, counts its death towards this scene's controller.
TEST(MissionSceneTest, EveryEnemyOfTheLocationCountsTowardsItsController) {
    Location loc("My_Scene_Dust", 3);
    auto* gc = loc.t.scene().find("GameController")->get<game::Game_Controller>();
    ASSERT_NE(kit::EnemyDamage::hooks_of(loc.t.scene()), nullptr);
    // Calls the boss directly, without first killing the regular enemies, so that both kinds are
    // alive for the check below.
    loc.spawner().SpawningEnemyBoss();
    loc.t.step_seconds(5.3);
    const auto enemies = loc.t.scene().find_all_with_tag("Enemy");
    ASSERT_GE(enemies.size(), 2u);  // the regular ones and the boss
    for (engine::GameObject* e : enemies) {
        // Searched through the children too, so the check does not depend on the damage component
        // sitting on the enemy's root object.
        kit::EnemyDamage* damage = e->get_in_children<kit::EnemyDamage>();
        ASSERT_NE(damage, nullptr) << e->name;
        EXPECT_EQ(game::MissionControllerOf(*damage), gc) << e->name;
    }
    kit::DamageInfo lethal;
    lethal.amount = 1000;
    enemies.front()->get_in_children<kit::EnemyDamage>()->ApplyDamage(lethal);
    // The counter is static, so a value of exactly 1 after one kill also shows that this mission
    // started counting from zero.
    EXPECT_EQ(game::Game_Controller::EnemyDie, 1);
}

// A world the app did not give its launch options still builds: it says so once and reads the
// defaults (the level files under "assets", no bot).
TEST(MissionSceneTest, AWorldWithoutLaunchOptionsSaysSoOnceAndRunsOnTheDefaults) {
    // The plain test world, not the game one, because the latter comes with launch options.
    testing_support::TestWorld t;
    engine::LogCapture log;
    const content::LaunchOptions& first = content::launch_options(t.world);
    const content::LaunchOptions& again = content::launch_options(t.world);
    // The same address both times: the second call hands back the defaults made by the first,
    // which is also why the message below is logged once for two calls.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.asset_dir, "assets");
    EXPECT_FALSE(first.autoplay);
    EXPECT_EQ(log.count("Launch: [no options] none were given to this world"), 1);
}

TEST(MissionSceneTest, GeometryCollidesAndLooksAsTheFileSays) {
    Location loc("My_Scene_City");
    const content::LevelData level = level_of("My_Scene_City");
    engine::GameObject* root = loc.t.scene().find("Level");
    ASSERT_NE(root, nullptr);
    // One child for each box. The checks after it pair the first child with the first box, so the
    // builder has to keep the file's order.
    ASSERT_EQ(root->transform.children().size(), level.boxes.size());
    const engine::GameObject* first = root->transform.children().front();
    const auto* mr = first->get<engine::MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->colour, level.boxes.front().colour);
    EXPECT_EQ(mr->texture, loc.t.world.textures().find(level.boxes.front().texture));
    auto* world = kit::LevelCollision::find(loc.t.scene());
    ASSERT_NE(world, nullptr);
    // A ray down onto the middle of the first building meets its roof.
    const content::LevelBox* building = nullptr;
    for (const auto& b : level.boxes)
        if (b.name == "Building0") building = &b;
    ASSERT_NE(building, nullptr);
    kit::RayHit hit;
    // Starts 50 above the box's centre and reaches 100 down, so it ends 50 below the centre. The
    // roof is met only if it is less than 50 above the centre; a taller building would need a
    // higher start.
    ASSERT_TRUE(world->raycast(building->position + glm::vec3(0, 50, 0), {0, -1, 0}, 100, hit,
                               kit::kLevelLayer));
    EXPECT_NEAR(hit.point.y, building->max().y, 1e-3f);
    // The sky is the level's.
    const auto* cam = loc.t.scene().find("Main Camera")->get<engine::Camera>();
    EXPECT_EQ(cam->clear_colour, level.sky);
    EXPECT_EQ(kit::Pickup::active(loc.t.scene()).size(), level.pickups.size());
}

TEST(MissionSceneTest, LevelThreeBossShowsWarningAndArrivalThenTheBoss) {
    Location loc("My_Scene_Aztec", 3);
    auto& sp = loc.spawner();
    sp.SpawningEnemyBoss();
    EXPECT_TRUE(sp.bossAlert->active_self());
    ASSERT_NE(loc.t.scene().find("BossJump"), nullptr);
    // Counted after the call but before the arrival, so the boss is the one enemy added by the
    // later count.
    const std::size_t before = loc.t.scene().find_all_with_tag("Enemy").size();
    loc.t.step_seconds(5.3);
    EXPECT_EQ(loc.t.scene().find("BossJump"), nullptr) << "the column of light is gone";
    EXPECT_EQ(loc.t.scene().find_all_with_tag("Enemy").size(), before + 1);
    EXPECT_NE(loc.t.scene().find("BossAlert"), nullptr) << "the warning stands as the boss lands";
    // Brings the time since the call to about 6.3 seconds. The two checks on the warning therefore
    // pin its end between 5.3 and 6.3 seconds.
    loc.t.step_seconds(1.0);
    EXPECT_EQ(loc.t.scene().find("BossAlert"), nullptr) << "then hides itself";
}

TEST(MissionSceneTest, MusicWhenSwitchedOnAndGoCueAlways) {
    // The value serves both as the preference and as the expected number of plays: 0 means no
    // music, 1 means started once.
    for (int music : {0, 1}) {
        SCOPED_TRACE(music);
        // Sets up the world by hand instead of through Location, because the music preference has
        // to be in place before the scene loads.
        GameTestWorld t;
        set(t.world.prefs(), game::keys::music, music);
        set(t.world.prefs(), game::keys::SelectLevel, 1);
        game::LevelObjective::levelEnemies = 2;
        t.load("My_Scene_Desert",
               [](engine::Scene& s) { content::build_location_scene(s, "My_Scene_Desert"); });
        t.step_seconds(1.1);
        EXPECT_EQ(t.sounds().count("music_My_Scene_Desert"), music);
        EXPECT_EQ(t.sounds().count("go"), 1);
        // The place's sound bed, whatever the music: once, looping, quieter than the music.
        ASSERT_EQ(t.sounds().count("ambience_My_Scene_Desert"), 1);
        for (const auto& played : t.sounds().played())
            if (played.clip == "ambience_My_Scene_Desert") {
                EXPECT_TRUE(played.loop);
                EXPECT_FALSE(played.placed);
                EXPECT_LT(played.volume, 0.6f);
            }
    }
}

// Each bed is its own sound and joins its own start: the last samples run on into the first.
TEST(MissionSceneTest, SoundBedsDifferAndLoopWithoutASeam) {
    using Bed = content::Ambience::Bed;
    std::vector<std::vector<std::int16_t>> beds;
    for (Bed b :
         {Bed::machinery, Bed::village, Bed::wind, Bed::traffic, Bed::blizzard, Bed::jungle}) {
        SCOPED_TRACE(int(b));
        const auto clip = content::render_ambience({b, 0.5f}, "bed");
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(clip->seconds(), content::kAmbienceSeconds, 0.01f);
        // Kept as int, since the difference of two 16-bit samples can reach 65535 and would not
        // fit their own type.
        int loudest = 0, worst_step = 0, seam = 0;
        for (std::size_t i = 0; i < clip->samples.size(); ++i) {
            const int v = clip->samples[i];
            loudest = std::max(loudest, std::abs(v));
            if (i > 0) worst_step = std::max(worst_step, std::abs(v - clip->samples[i - 1]));
        }
        // The step a listener hears when the clip wraps from its last sample to its first. It
        // passes if it is no larger than the biggest step inside the clip: with samples 0, 300,
        // 100 the biggest step is 300 and the seam 100.
        seam = std::abs(clip->samples.front() - clip->samples.back());
        // Half volume puts the peak at 0.5 x 32000 = 16000, so 15800 to 16200 is accepted.
        EXPECT_NEAR(loudest, 0.5f * 32000, 200) << "as loud as its volume";
        EXPECT_LE(seam, worst_step) << "no click where it loops";
        for (const auto& other : beds)
            EXPECT_NE(other, clip->samples);
        beds.push_back(clip->samples);
    }
    // Zero volume gives no clip at all instead of a silent one, so callers must be ready for null.
    EXPECT_EQ(content::render_ambience({Bed::wind, 0.0f}, "quiet"), nullptr);
}

TEST(MissionSceneTest, DamagedFileGoesBackToTheMenuWithOneLine) {
    TempDir assets;
    std::filesystem::create_directories(assets / "levels");
    {
        std::ifstream in(std::filesystem::path(ZB_ASSET_DIR) / "levels" / "My_Scene_Dust.json");
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // Dropping the last third loses the closing brackets, so the text is no longer complete
        // JSON.
        text.resize(text.size() * 2 / 3);  // a copy cut short
        std::ofstream(assets / "levels" / "My_Scene_Dust.json") << text;
    }
    engine::LogCapture log;
    Location loc("My_Scene_Dust", 4, assets.path());
    EXPECT_EQ(log.count("is refused, back to the menu"), 1);
    EXPECT_TRUE(log.contains("Level data: [My_Scene_Dust.json] byte "));
    EXPECT_FALSE(content::refused_scene_error(loc.t.world).empty());
    EXPECT_EQ(loc.t.scene().find("FPS Player"), nullptr) << "nothing of the mission is built";
    // The refusal is known right after the load, but the scene name is checked only once a step
    // has run, which gives the change to the menu time to happen.
    loc.t.step();
    EXPECT_EQ(loc.t.world.scene_name(), game::kMainMenuScene);
}

}  // namespace

namespace {

// The HUD as a player sees it in a fight: the mission's counters and buttons, the kit's
// read-outs and pickup texts, and the on-screen controls with the stick's ring at rest.
const char* const kHudElements[] = {
    "Pause",         "EnemiesBack", "HealthBack",   "HealthPack",
    "HealthCount",   "GrenadeIcon", "GrenadeCount", "HealthOfferButton",
    "HealthReadout", "AmmoReadout", "PickupLine",   "PickupPrompt",
    "MoveRing",      "cronch",      "jump",         "shoot",
    "reload",        "pick",        "switch",       "zoom",
    "run",           "grenade",     "RadarView",    "MapButton"};

// Opens the same location at four screen sizes and compares the final rectangles of all listed
// elements, so a layout change that fits one screen but collides on another is caught. A new HUD
// element has to be added to the list above to be covered.
TEST(MissionHudTest, NoHudElementLiesUnderAnotherAtAnyPhoneSizeAndEveryLabelIsOutlined) {
    const engine::HeadlessOptions phones[] = {
        {{2400, 1080}, 1.0 / 60.0, 420.0f},
        {{1280, 720}, 1.0 / 60.0, 320.0f},
        {{800, 480}, 1.0 / 60.0, 240.0f},
        {{1334, 750}, 1.0 / 60.0, 326.0f},
    };
    for (const auto& phone : phones) {
        SCOPED_TRACE(phone.size.x);
        GameTestWorld t(phone);
        ASSERT_TRUE(t.open_location("My_Scene_Snow"));
        // Switched on by hand so that its place is tested even though nothing in this test
        // triggers the offer. The steps after it let the layout take the button in before
        // rectangles are read.
        t.scene().find_any("HealthOfferButton")->set_active(true);
        t.step(2);
        std::vector<std::pair<const char*, engine::Rect>> rects;
        for (const char* name : kHudElements) {
            const engine::UIElement* e = t.world.ui().find_element(name);
            ASSERT_NE(e, nullptr) << name;
            rects.emplace_back(name, e->rect());
        }
        // Compares each pair once: 24 elements make 24 x 23 / 2 = 276 pairs.
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const engine::Rect &a = rects[i].second, &b = rects[j].second;
                // Two rectangles are apart if one ends before the other begins on either axis.
                // Touching edges are allowed: x = 0 with width 100 beside x = 100 gives 100 <=
                // 100.
                const bool apart =
                    a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << rects[i].first << " and " << rects[j].first;
            }
        // Every text over the view has its rim.
        for (const char* name :
             {"EnemiesText", "HealthCount", "GrenadeCount", "HealthReadout", "AmmoReadout",
              "shootLabel", "grenadeLabel", "HealthOfferButtonLabel"}) {
            const auto* text = t.scene().find_any(name)->get<engine::Text>();
            ASSERT_NE(text, nullptr) << name;
            EXPECT_GT(text->outline.a, 0.5f) << name;
        }
    }
}

}  // namespace

// Walks the player through the whole sequence on the first ledge of each location: approach, push
// against the wall, jump alone, then jump with forward. The order matters, as each stage starts
// from where the last one left the player.
TEST(MissionSceneTest, EveryLocationHasALedgeThatJumpAndForwardClimbOnceApproached) {
    for (const char* scene : game::kLocations) {
        SCOPED_TRACE(scene);
        const content::LevelData level = level_of(scene);
        ASSERT_FALSE(level.ledges.empty());
        const content::Ledge& ledge = level.ledges[0];
        Location loc(scene);
        engine::Scene& s = loc.t.scene();
        engine::GameObject* player = s.find("FPS Player");
        auto* move = player->get<kit::FpsController>();
        auto* climb = s.find_any(ledge.name + "Climb")->get<engine::TriggerVolume>();
        ASSERT_NE(climb, nullptr);
        const auto* body = player->get<engine::TriggerBody>();
        kit::PlayerCommand want;
        // Overwrites the player's command with whatever want holds at that moment, so a command
        // stays held until want is changed. The capture is by reference, so want must outlive the
        // stepping.
        player->get<kit::PlayerInput>()->on_command = [&want](kit::PlayerCommand& c) { c = want; };
        // Holds jump for one step and then releases it, while the rest of the command, such as
        // forward, stays held for the given time.
        auto press = [&](kit::PlayerCommand c, double then_seconds) {
            want = c;
            loc.t.step();
            want.jump = false;
            loc.t.step_seconds(then_seconds);
        };
        // The floor is the underside of the climb volume: a centre at y = 1.5 and a height of 3
        // would give 0.
        const float ground = ledge.climb.position.y - 0.5f * ledge.climb.size.y;

        // From open ground beyond the approach, facing the ledge, walk up to its wall.
        const glm::vec3 out = glm::normalize(ledge.approach.position - ledge.climb.position);
        // The unit vector points from the wall towards the approach, so this spot lies 5.5 out
        // from the climb volume's centre.
        const glm::vec3 start = ledge.climb.position + out * 5.5f;
        const glm::vec3 to_top = ledge.top - start;
        // Yaw 0 looks along -z, hence the negated z: a target straight along -z gives 0 degrees
        // and one along +x gives 90.
        move->teleport({start.x, ground, start.z}, glm::degrees(std::atan2(to_top.x, -to_top.z)));
        loc.t.step_seconds(0.5);
        EXPECT_FALSE(climb->enabled()) << "off until the approach is walked through";
        kit::PlayerCommand forward;
        forward.move = {0, 1};
        want = forward;
        // Fatal, because the later stages mean nothing unless the player is standing in the climb
        // volume.
        ASSERT_TRUE(loc.t.step_until([&] { return climb->contains(*body); }, 5.0));
        EXPECT_TRUE(climb->enabled());
        loc.t.step_seconds(0.5);  // pressed against the wall: no climb without a jump
        EXPECT_LT(move->state().feet.y, ground + 0.4f);

        kit::PlayerCommand jump;
        jump.jump = true;
        press(jump, 1.0);  // a jump alone is only a jump
        EXPECT_LT(move->state().feet.y, ground + 0.4f);
        // The height alone could miss a climb that slid back down, so the climb counter is checked
        // too.
        EXPECT_EQ(climb->game_object().get<kit::EdgeClimb>()->climbs(), 0);

        kit::PlayerCommand climb_up = forward;
        climb_up.jump = true;
        press(climb_up, 0.0);
        // All input is released after the single jump step, so the climb has to finish by itself
        // without forward being held.
        want = {};
        loc.t.step_seconds(0.5);
        EXPECT_NEAR(move->state().feet.y, ledge.top.y, 0.05f);
        EXPECT_LT(glm::distance(glm::vec2(move->state().feet.x, move->state().feet.z),
                                glm::vec2(ledge.top.x, ledge.top.z)),
                  0.6f);
        EXPECT_EQ(climb->game_object().get<kit::EdgeClimb>()->climbs(), 1);
    }
}
