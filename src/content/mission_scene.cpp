#include "content/mission_scene.h"

#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/mission/timer.h"
#include "game/state/keys.h"
#include "kit/player_health.h"

namespace content {

using namespace engine;
using game::Game_Controller;

namespace {

Colour hex(unsigned rgb) {
    return engine::rgb(int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255));
}

// A full-screen dim panel with a title, hidden until the controller shows it.
GameObject& screen_panel(Scene& s, GameObject& canvas, const std::string& name,
                         const std::string& title, Colour title_colour = ui::kAccent) {
    GameObject& p =
        ui::panel(s, canvas, name, Anchor::stretch, {0, 0}, {0, 0}, rgb(8, 12, 18, 200));
    Text& t = ui::text(s, p, name + "Title", title, Anchor::top, {0, 40}, {900, 80}, 56);
    t.bold = true;
    t.colour = title_colour;
    p.set_active(false);
    return p;
}

// "Enemies" and the red total that the controller fills in.
Text& enemy_total(Scene& s, GameObject& panel, const std::string& name) {
    ui::text(s, panel, name + "Caption", "Enemies", Anchor::top, {-40, 130}, {220, 44}, 30,
             TextAlign::right);
    return ui::text(s, panel, name, "0", Anchor::top, {90, 130}, {120, 44}, 34, TextAlign::left);
}

// The bottom row of an outcome or pause panel: buttons named as the controller expects.
void button_row(Scene& s, GameObject& panel, Game_Controller& gc,
                std::initializer_list<const char*> names) {
    const float w = 220, gap = 30;
    float x = -(float(names.size()) * w + float(names.size() - 1) * gap) / 2 + w / 2;
    for (const char* name : names) {
        std::string n = name;
        ui::button(s, panel, n, n, Anchor::bottom, {x, -60}, {w, 84},
                   [&gc, n] { gc.BtnController(n); });
        x += w + gap;
    }
}

}  // namespace

MissionLook mission_look(const std::string& scene_name) {
    // Each location has its own colours until its level data brings geometry of its own.
    static const MissionLook looks[] = {
        {"My_Scene_Industrial", 0x5a5d60, 0x7b6f5a, 0x8ea3b5},
        {"My_Scene_Dust", 0xb89a6a, 0xc8b08a, 0xa8c4e0},
        {"My_Scene_Desert", 0xd2b478, 0xb08d5a, 0x9cc8ec},
        {"My_Scene_City", 0x4a4e55, 0x7a7f88, 0x8aa0c0},
        {"My_Scene_Snow", 0xe8eef2, 0x9aa6b0, 0xc0d0e0},
        {"My_Scene_Aztec", 0x6f7d4a, 0x9a8a62, 0x90b8d8},
    };
    for (const MissionLook& l : looks)
        if (l.scene_name == scene_name) return l;
    return {scene_name};
}

void build_mission_screens(Scene& s, Game_Controller& gc) {
    GameObject& canvas = ui::canvas(s, "MissionCanvas", 10);

    // HUD: shown when the objective is dismissed.
    GameObject& hud = ui::group(s, canvas, "GamePlayPanel", Anchor::stretch, {0, 0}, {0, 0});
    ui::button(
        s, hud, "Pause", "II", Anchor::top_right, {-20, 20}, {84, 84},
        [&gc] { gc.BtnController("Pause"); }, ui::kButtonDark);
    ui::image(s, hud, "EnemiesBack", Anchor::top, {0, 20}, {200, 60}, rgb(0, 0, 0, 140));
    gc.enemiesText = &ui::text(s, hud, "EnemiesText", "0/0", Anchor::top, {0, 20}, {200, 60}, 36);
    ui::image(s, hud, "HealthBack", Anchor::top_left, {20, 28}, {320, 30}, rgb(0, 0, 0, 160));
    gc.healthImage =
        &ui::image(s, hud, "HealthBar", Anchor::top_left, {24, 32}, {312, 22}, rgb(60, 200, 80));
    gc.healthImage->fill = Image::Fill::horizontal;
    ui::button(
        s, hud, "HealthPack", "+", Anchor::left, {20, 40}, {96, 96}, [&gc] { gc.MoreHealthAdd(); },
        rgb(170, 40, 40));
    gc.healthText = &ui::text(s, hud, "HealthCount", "0", Anchor::left, {124, 40}, {80, 50}, 32,
                              TextAlign::left);
    ui::image(s, hud, "GrenadeIcon", Anchor::left, {32, 150}, {72, 72}, rgb(70, 90, 60));
    gc.grenadeAmmo = &ui::text(s, hud, "GrenadeCount", "0", Anchor::left, {124, 150}, {80, 50}, 32,
                               TextAlign::left);
    hud.set_active(false);
    gc.GamePlayPanel = &hud;

    // Objective: up when the scene opens; its text is typed by the controller.
    GameObject& objective =
        ui::panel(s, canvas, "ObjectivePanel", Anchor::centre, {0, -40}, {760, 300});
    ui::text(s, objective, "ObjectiveTitle", "OBJECTIVE", Anchor::top, {0, 20}, {600, 50}, 36)
        .colour = ui::kAccent;
    gc.objectiveText =
        &ui::text(s, objective, "ObjectiveText", "", Anchor::centre, {0, -10}, {700, 80}, 44);
    ui::button(s, objective, "Start", "START", Anchor::bottom, {0, -24}, {240, 80},
               [&gc] { gc.BtnController("Start"); });
    gc.ObjectivePanel = &objective;

    GameObject& paused = screen_panel(s, canvas, "LevelPaused", "PAUSED");
    gc.objectivePauseText = &enemy_total(s, paused, "PauseEnemies");
    button_row(s, paused, gc, {"Resume", "Restart", "Menu"});
    gc.PausePanel = &paused;

    GameObject& failed = screen_panel(s, canvas, "LevelFailed", "MISSION FAILED", rgb(235, 70, 60));
    gc.objectiveFailText = &enemy_total(s, failed, "FailEnemies");
    button_row(s, failed, gc, {"Restart", "Menu"});
    gc.GameOverPanel = &failed;

    GameObject& complete = screen_panel(s, canvas, "LevelCompleted", "MISSION COMPLETE");
    gc.objectiveSuccessText = &enemy_total(s, complete, "SuccessEnemies");
    button_row(s, complete, gc, {"Next", "Restart", "Menu"});
    ui::button(
        s, complete, "DoubleCoins", "x2 COINS", Anchor::right, {-40, 0}, {220, 84},
        [&gc] { gc.BtnController("DoubleCoins"); }, rgb(60, 150, 60));
    gc.MissionCompletePanel = &complete;

    // Summary: over either outcome panel, between its title and its buttons.
    GameObject& summary = ui::panel(s, canvas, "MissionSummary", Anchor::centre, {0, 10},
                                    {560, 300}, rgb(28, 36, 48, 240));
    const struct {
        const char* caption;
        const char* name;
        engine::Text* Game_Controller::*field;
    } rows[] = {{"Mission bonus", "MissionBonus", &Game_Controller::missionBonusText},
                {"Time bonus", "TimeBonus", &Game_Controller::timeBonusText},
                {"Kill points", "KillPointBonus", &Game_Controller::killPointBonusText},
                {"Total", "TotalScore", &Game_Controller::totalScoreText},
                {"With double coins", "DoubleScore", &Game_Controller::doubleScoreText}};
    float y = 24;
    for (const auto& row : rows) {
        ui::text(s, summary, std::string(row.name) + "Caption", row.caption, Anchor::top_left,
                 {30, y}, {320, 46}, 30, TextAlign::left);
        gc.*row.field = &ui::text(s, summary, row.name, "0", Anchor::top_right, {-30, y}, {180, 46},
                                  32, TextAlign::right);
        y += 52;
    }
    summary.set_active(false);
    gc.MissionSummaryPanel = &summary;

    GameObject& health_offer =
        ui::panel(s, canvas, "HealthRewardedPanel", Anchor::centre, {0, 0}, {620, 300});
    ui::text(s, health_offer, "HealthOfferText", "Watch a video for +50 health?", Anchor::top,
             {0, 40}, {580, 60}, 34);
    ui::button(s, health_offer, "WatchVideoHealth", "WATCH", Anchor::bottom_left, {40, -30},
               {240, 80}, [&gc] { gc.WatchVideoHealth(); });
    ui::button(
        s, health_offer, "NoThanksHealth", "NO THANKS", Anchor::bottom_right, {-40, -30}, {240, 80},
        [&gc] { gc.VideoNotWatch(); }, ui::kButtonDark);
    health_offer.set_active(false);
    gc.HealthRewardedPanel = &health_offer;

    GameObject& time_offer =
        ui::panel(s, canvas, "TimeRewardedPanel", Anchor::centre, {0, 0}, {620, 300});
    ui::text(s, time_offer, "TimeOfferText", "Watch a video for 40 s more time?", Anchor::top,
             {0, 40}, {580, 60}, 34);
    ui::button(s, time_offer, "WatchVideoTime", "WATCH", Anchor::bottom_left, {40, -30}, {240, 80},
               [&gc] { gc.WatchVideoTime(); });
    ui::button(
        s, time_offer, "NoThanksTime", "NO THANKS", Anchor::bottom_right, {-40, -30}, {240, 80},
        [&gc] { gc.VideoNotWatch(); }, ui::kButtonDark);
    time_offer.set_active(false);
    gc.TimeRewardedPanel = &time_offer;

    GameObject& kill_points = ui::group(s, canvas, "KillPoints", Anchor::top, {0, 150}, {240, 70});
    gc.killPointText =
        &ui::text(s, kill_points, "KillPointText", "+0", Anchor::stretch, {0, 0}, {0, 0}, 54);
    gc.killPointText->colour = ui::kAccent;
    gc.killPointText->bold = true;
    kill_points.set_active(false);
    gc.killPoints = &kill_points;

    GameObject& loading =
        ui::panel(s, canvas, "LoadingPanel", Anchor::stretch, {0, 0}, {0, 0}, rgb(6, 8, 12));
    ui::text(s, loading, "LoadingText", "Loading...", Anchor::centre, {0, 0}, {600, 80}, 48);
    loading.set_active(false);
    gc.loadingPanel = &loading;

    GameObject& sounds = s.create("MissionSounds");
    gc.btnSound = &sounds.add<AudioSource>();
    gc.btnSound->clip = clips::click();
    GameObject& typing = s.create("TypeSound");
    gc.typeSound = &typing.add<AudioSource>();
    gc.typeSound->clip = clips::typing_tick();
}

Game_Controller& build_mission_scene(Scene& s, const MissionLook& look) {
    // A location opened directly (not through selection) plays that location.
    if (game::Level_Selection::loadedLevelName.empty())
        game::Level_Selection::loadedLevelName = look.scene_name;

    // Enemy spawning counts the mission's enemies from zero as the scene sets up.
    Game_Controller::TotalEnemies = 0;

    GameObject& ground = s.create("Ground");
    ground.transform.local_scale = {120, 1, 120};
    auto& g = ground.add<MeshRenderer>();
    g.mesh = MeshKind::plane;
    g.colour = hex(look.ground_rgb);
    for (int i = 0; i < 4; ++i) {  // the compound walls
        GameObject& wall = s.create("Wall" + std::to_string(i));
        bool along_x = i % 2 == 0;
        float side = i < 2 ? -1.0f : 1.0f;
        wall.transform.local_position =
            along_x ? glm::vec3(0, 2, side * 40) : glm::vec3(side * 40, 2, 0);
        wall.transform.local_scale = along_x ? glm::vec3(80, 4, 1) : glm::vec3(1, 4, 80);
        wall.add<MeshRenderer>().colour = hex(look.wall_rgb);
    }

    GameObject& player = s.create("FPS Player");
    player.tag = "Player";
    player.transform.local_position = {0, 0, 20};
    player.add<kit::PlayerHealth>();
    GameObject& eye = s.create("Main Camera", &player);
    eye.transform.local_position = {0, 1.7f, 0};
    auto& cam = eye.add<Camera>();
    cam.clear_colour = hex(look.sky_rgb);

    GameObject& controller = s.create("GameController");
    auto& gc = controller.add<Game_Controller>();
    controller.add<game::Timer>();
    build_mission_screens(s, gc);
    return gc;
}

}  // namespace content
