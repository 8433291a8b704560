// Sections: helpers; the boss's arrival effect and warning; the location's colours; the mission
// screens; the level (geometry, collision, navigation, spawn data, sound); the whole scene; the
// location as the game opens it.
#include <fmt/format.h>

#include "content/mission_scene.h"

#include <algorithm>
#include <cmath>

#include "content/ambience.h"
#include "content/autoplay.h"
#include "content/launch_options.h"
#include "content/level_data.h"
#include "content/mission_effects.h"
#include "content/mission_rewards_screen.h"
#include "content/radar_hud.h"
#include "content/settings_screen.h"
#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/effects/this_destroy.h"
#include "game/frontend/back_key.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/settings_screen.h"
#include "game/mission/enemies/enemy_spawning_manager.h"
#include "game/mission/enemies/enemy_template.h"
#include "game/mission/game_controller.h"
#include "game/mission/kit_hooks/enemy_hooks.h"
#include "game/mission/kit_hooks/player_hooks.h"
#include "game/mission/mission_screens.h"
#include "game/mission/timer.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/hud_layouts.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "kit/fps_player.h"
#include "kit/hud_layout.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_mesh_surface.h"
#include "kit/pickup.h"
#include "kit/player_health.h"

namespace content {

using namespace engine;
using game::Game_Controller;

namespace {

// --- helpers

// A heading that turns right as it grows (as the player's does) into a rotation about up.
glm::quat yaw_rotation(float degrees) {
    return glm::angleAxis(glm::radians(-degrees), glm::vec3(0, 1, 0));
}

// The HUD's two pictures, drawn once a world: a white case with a red cross, and a round
// grenade with its lever. Each has a dark rim, so it reads on snow as on asphalt.
enum class HudIcon { health_pack, grenade };
TextureId hud_icon(World& world, HudIcon which) {
    const char* name = which == HudIcon::health_pack ? "hud_health_pack" : "hud_grenade";
    if (TextureId id = world.textures().find(name)) return id;
    const Colour rim = rgb(10, 12, 14);
    ui::Pixels p(32, 32);
    if (which == HudIcon::health_pack) {
        p.rect(2, 5, 28, 24, rim);
        p.rect(4, 7, 24, 20, rgb(236, 236, 236));
        p.rect(12, 2, 8, 5, rim);  // handle
        p.rect(14, 10, 4, 14, rgb(210, 36, 36));
        p.rect(9, 15, 14, 4, rgb(210, 36, 36));
    } else {
        p.disc(15, 19, 12, rim);
        p.disc(15, 19, 10, rgb(96, 120, 70));
        p.rect(11, 16, 8, 2, rgb(60, 80, 44));  // grooves
        p.rect(11, 21, 8, 2, rgb(60, 80, 44));
        p.rect(11, 3, 10, 6, rim);
        p.rect(13, 4, 6, 4, rgb(180, 180, 170));  // fuse head
        p.rect(20, 5, 8, 3, rim);                 // lever
        p.rect(21, 6, 6, 1, rgb(180, 180, 170));
    }
    return p.put(world.textures(), name);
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
    return ui::text(s, panel, name, "0", Anchor::top, {140, 130}, {120, 44}, 34, TextAlign::left);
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

// A rewarded-continue offer: its question and the watch and no-thanks buttons.
struct OfferButton {
    const char* name;
    std::function<void()> on_click;
};
GameObject& offer_panel(Scene& s, GameObject& canvas, const char* name, const char* text_name,
                        const std::string& question, OfferButton watch, OfferButton no_thanks) {
    GameObject& offer =
        ui::panel(s, canvas, name, Anchor::centre, {0, 0}, {620, 300}, ui::kDialogColour);
    ui::text(s, offer, text_name, question, Anchor::top, {0, 40}, {580, 60}, 34);
    ui::button(s, offer, watch.name, "WATCH", Anchor::bottom_left, {40, -30}, {240, 80},
               std::move(watch.on_click));
    ui::button(s, offer, no_thanks.name, "NO THANKS", Anchor::bottom_right, {-40, -30}, {240, 80},
               std::move(no_thanks.on_click), ui::kButtonDark);
    offer.set_active(false);
    return offer;
}

// --- the boss's arrival effect and warning

// A column of light where the boss is about to land: it rises, pulses and fades, then goes.
class BossArrivalEffect : public Component {
public:
    BossArrival look;

    void update() override {
        age_ += world().time().delta_time();
        const float rise = std::min(1.0f, age_ / 0.35f);
        const float fade = std::clamp((look.seconds - age_) / 0.5f, 0.0f, 1.0f);
        const float pulse = 1.0f + 0.12f * std::sin(age_ * 18.0f);
        transform().set_local_scale({look.radius * 2 * pulse * fade, look.height * rise / 2,
                                     look.radius * 2 * pulse * fade});
        glm::vec3 place = transform().local_position();
        place.y = base_y_ + look.height * rise / 2;
        transform().set_local_position(place);
    }
    void start() override { base_y_ = transform().local_position().y; }

private:
    float age_ = 0.0f;
    float base_y_ = 0.0f;
};

// The warning over the HUD: blinks while shown, and hides itself after a while so it never
// covers the fight for long.
class BossWarningDisplay : public Component {
public:
    Text* text = nullptr;
    float blink_seconds = 0.4f;
    float show_seconds = 6.0f;

    void on_enable() override { shown_ = 0.0f; }
    void update() override {
        shown_ += world().time().delta_time();
        if (text)
            text->colour.a = std::fmod(shown_, 2 * blink_seconds) < blink_seconds ? 1.0f : 0.25f;
        if (shown_ >= show_seconds) game_object().set_active(false);
    }

private:
    float shown_ = 0.0f;
};

// Puts taken pickups back after a while, so a long fight does not run dry.
class PickupRespawner : public Component {
public:
    float seconds = 30.0f;
    std::vector<GameObject*> items;

    void update() override {
        waits_.resize(items.size(), 0.0f);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i]->active_self()) continue;
            waits_[i] += world().time().delta_time();
            if (waits_[i] >= seconds) {
                waits_[i] = 0.0f;
                items[i]->set_active(true);
            }
        }
    }

private:
    std::vector<float> waits_;
};

Prefab boss_arrival_prefab(const BossArrival& look) {
    return [look](Scene& s) -> GameObject& {
        GameObject& o = s.create("BossJump");
        auto& mr = o.add<MeshRenderer>();
        mr.mesh = MeshKind::capsule;
        mr.colour = look.colour;
        mr.colour.a = 0.8f;
        mr.unlit = true;
        o.transform.set_local_scale({0.01f, 0.01f, 0.01f});
        o.add<BossArrivalEffect>().look = look;
        o.add<game::ThisDestroy>().time = look.seconds;
        return o;
    };
}

}  // namespace

// --- the location's colours

MissionLook mission_look(const std::string& scene_name) {
    // The bare yard's colours, one set a location.
    static const MissionLook looks[] = {
        {"My_Scene_Industrial", 0x5a5d60, 0x7b6f5a, 0x8ea3b5, nullptr},
        {"My_Scene_Dust", 0xb89a6a, 0xc8b08a, 0xa8c4e0, nullptr},
        {"My_Scene_Desert", 0xd2b478, 0xb08d5a, 0x9cc8ec, nullptr},
        {"My_Scene_City", 0x4a4e55, 0x7a7f88, 0x8aa0c0, nullptr},
        {"My_Scene_Snow", 0xe8eef2, 0x9aa6b0, 0xc0d0e0, nullptr},
        {"My_Scene_Aztec", 0x6f7d4a, 0x9a8a62, 0x90b8d8, nullptr},
    };
    for (const MissionLook& l : looks)
        if (l.scene_name == scene_name) return l;
    MissionLook other;
    other.scene_name = scene_name;
    return other;
}

// --- the mission screens

MissionHud build_mission_hud(Scene& s, GameObject& canvas, Game_Controller* gc) {
    namespace names = game::names;
    // The player's stored layouts place this HUD and the controls under it.
    game::HudLayouts::of(s.world());

    // Shown when the objective is dismissed. Top left the health and the packs, top right the
    // pause and the grenades under the ammunition; the lower corners belong to the thumbs.
    GameObject& hud = ui::group(s, canvas, names::GamePlayPanel, Anchor::stretch, {0, 0}, {0, 0});
    Button& pause = ui::button(
        s, hud, names::Pause, "II", Anchor::top_right, {-20, 20}, {84, 84},
        [gc] {
            if (gc) gc->BtnController(names::Pause);
        },
        ui::kButtonDark);
    Image& enemies_back =
        ui::image(s, hud, "EnemiesBack", Anchor::top, {0, 20}, {200, 60}, rgb(0, 0, 0, 140));
    Text& enemies = ui::hud_text(s, hud, "EnemiesText", "0/0", Anchor::top, {0, 20}, {200, 60}, 36);
    Image& health_back =
        ui::image(s, hud, "HealthBack", Anchor::top_left, {20, 28}, {320, 30}, rgb(0, 0, 0, 160));
    Image& health_bar =
        ui::image(s, hud, "HealthBar", Anchor::top_left, {24, 32}, {312, 22}, rgb(60, 200, 80));
    health_bar.fill = Image::Fill::horizontal;
    Button& pack = ui::button(
        s, hud, "HealthPack", "", Anchor::top_left, {20, 116}, {96, 96},
        [gc] {
            if (gc) gc->MoreHealthAdd();
        },
        Colour(1.0f));
    pack.game_object().get<Image>()->sprite = hud_icon(s.world(), HudIcon::health_pack);
    Text& health_packs = ui::hud_text(s, hud, "HealthCount", "0", Anchor::top_left, {124, 139},
                                      {80, 50}, 34, TextAlign::left);
    Image& grenade_icon =
        ui::image(s, hud, "GrenadeIcon", Anchor::top_right, {-214, 76}, {44, 44}, Colour(1.0f));
    grenade_icon.sprite = hud_icon(s.world(), HudIcon::grenade);
    Text& grenades = ui::hud_text(s, hud, "GrenadeCount", "0", Anchor::top_right, {-124, 74},
                                  {84, 48}, 34, TextAlign::left);
    hud.set_active(false);

    kit::HudPlacer& placer = kit::HudPlacer::ensure(s);
    using kit::HudItemKind;
    placer.add_item(names::Pause, HudItemKind::button, {&pause});
    placer.add_item("Enemies", HudItemKind::readout, {&enemies_back, &enemies});
    placer.add_item("Health", HudItemKind::readout, {&health_back, &health_bar});
    placer.add_item("HealthPack", HudItemKind::button, {&pack});
    placer.add_item("HealthCount", HudItemKind::readout, {&health_packs});
    placer.add_item("Grenades", HudItemKind::readout, {&grenade_icon, &grenades});
    return {hud, pause, enemies, health_bar, health_packs, grenades};
}

void build_mission_screens(Scene& s, Game_Controller& gc) {
    namespace names = game::names;
    GameObject& canvas = ui::canvas(s, "MissionCanvas", 10);
    const MissionHud mission_hud = build_mission_hud(s, canvas, &gc);
    GameObject& hud = mission_hud.panel;

    // Objective: up when the scene opens; its text is typed by the controller.
    GameObject& objective =
        ui::panel(s, canvas, names::ObjectivePanel, Anchor::centre, {0, -40}, {760, 300});
    ui::text(s, objective, "ObjectiveTitle", "OBJECTIVE", Anchor::top, {0, 20}, {600, 50}, 36)
        .colour = ui::kAccent;
    Text& objective_text =
        ui::text(s, objective, "ObjectiveText", "", Anchor::centre, {0, -10}, {700, 80}, 44);
    ui::button(s, objective, names::Start, "START", Anchor::bottom, {0, -24}, {240, 80},
               [&gc] { gc.BtnController(names::Start); });

    GameObject& paused = screen_panel(s, canvas, names::PausePanel, "PAUSED");
    Text& pause_total = enemy_total(s, paused, "PauseEnemies");
    button_row(s, paused, gc, {names::Resume, names::Restart, names::Menu});
    // The settings over the pause panel, which stays up under them: the game stays paused.
    game::SettingsScreen& settings = build_settings_screen(s, canvas,
                                                           {.name = "PauseSettings",
                                                            .close_name = "PauseSettingsClose",
                                                            .on_close = {},
                                                            .first_rows = {},
                                                            .hud_layout_row = false});
    settings.game_object().get<Image>()->colour.a = 0.0f;  // the pause panel shades the view
    Button& close = *settings.game_object().find_child("PauseSettingsClose")->get<Button>();
    close.add_listener([&settings] { settings.game_object().set_active(false); });
    ui::button(
        s, paused, "Settings", "SETTINGS", Anchor::top, {0, 200}, {300, 84},
        [&settings] {
            settings.ButtonClick();
            settings.game_object().set_active(true);
        },
        ui::kButtonDark);

    GameObject& failed =
        screen_panel(s, canvas, names::GameOverPanel, "MISSION FAILED", rgb(235, 70, 60));
    Text& fail_total = enemy_total(s, failed, "FailEnemies");
    button_row(s, failed, gc, {names::Restart, names::Menu});

    GameObject& complete = screen_panel(s, canvas, names::MissionCompletePanel, "MISSION COMPLETE");
    Text& success_total = enemy_total(s, complete, "SuccessEnemies");
    button_row(s, complete, gc, {names::Next, names::Restart, names::Menu});
    ui::button(
        s, complete, names::DoubleCoins, "x2 COINS", Anchor::right, {-40, 0}, {220, 84},
        [&gc] { gc.BtnController(names::DoubleCoins); }, ui::kVideoGreen);

    // Summary: over either outcome panel, between its title and its buttons.
    GameObject& summary = ui::panel(s, canvas, "MissionSummary", Anchor::centre, {0, 10},
                                    {560, 300}, rgb(28, 36, 48, 240));
    const struct {
        const char* caption;
        const char* name;
    } rows[] = {{"Mission bonus", "MissionBonus"},
                {"Time bonus", "TimeBonus"},
                {"Kill points", "KillPointBonus"},
                {"Total", "TotalScore"},
                {"With double coins", "DoubleScore"}};
    std::vector<Text*> figures;
    float y = 24;
    for (const auto& row : rows) {
        ui::text(s, summary, std::string(row.name) + "Caption", row.caption, Anchor::top_left,
                 {30, y}, {320, 46}, 30, TextAlign::left);
        figures.push_back(&ui::text(s, summary, row.name, "0", Anchor::top_right, {-30, y},
                                    {180, 46}, 32, TextAlign::right));
        y += 52;
    }
    summary.set_active(false);

    GameObject& health_offer = offer_panel(
        s, canvas, names::HealthRewardedPanel, "HealthOfferText",
        fmt::format("Watch a video for +{} health?", int(game::rewarded_video::kHealthGrant)),
        {names::WatchVideoHealth, [&gc] { gc.WatchVideoHealth(); }},
        {names::NoThanksHealth, [&gc] { gc.VideoNotWatch(); }});
    GameObject& time_offer = offer_panel(
        s, canvas, names::TimeRewardedPanel, "TimeOfferText",
        fmt::format("Watch a video for {} s more time?", int(game::rewarded_video::kTimeGrant)),
        {names::WatchVideoTime, [&gc] { gc.WatchVideoTime(); }},
        {names::NoThanksTime, [&gc] { gc.VideoNotWatch(); }});

    GameObject& kill_points = ui::group(s, canvas, "KillPoints", Anchor::top, {0, 150}, {240, 70});
    Text& kill_point_text =
        ui::hud_text(s, kill_points, "KillPointText", "+0", Anchor::stretch, {0, 0}, {0, 0}, 54);
    kill_point_text.colour = ui::kAccent;
    kill_point_text.bold = true;
    kill_points.set_active(false);

    GameObject& loading = ui::loading_cover(s, canvas, "LoadingPanel", "LoadingText");

    // The back key resumes from the pause panel and pauses play; leaving the app pauses too.
    auto& back = canvas.add<game::BackKey>();
    back.buttons.push_back(&close);
    back.buttons.push_back(paused.find_child(names::Resume)->get<Button>());
    back.pause = &mission_hud.pause;
    back.blockers.push_back(&loading);
    back.blockers.push_back(settings.keyPrompt);

    auto& click = s.create("MissionSounds").add<AudioSource>();
    click.clip = clips::click();
    auto& typing = s.create("TypeSound").add<AudioSource>();
    typing.clip = clips::typing_tick();

    gc.bind({.loadingPanel = loading,
             .GamePlayPanel = hud,
             .ObjectivePanel = objective,
             .PausePanel = paused,
             .GameOverPanel = failed,
             .MissionCompletePanel = complete,
             .MissionSummaryPanel = summary,
             .HealthRewardedPanel = health_offer,
             .TimeRewardedPanel = time_offer,
             .killPoints = kill_points,
             .objectiveText = objective_text,
             .objectivePauseText = pause_total,
             .objectiveSuccessText = success_total,
             .objectiveFailText = fail_total,
             .missionBonusText = *figures[0],
             .timeBonusText = *figures[1],
             .totalScoreText = *figures[3],
             .killPointBonusText = *figures[2],
             .doubleScoreText = *figures[4],
             .enemiesText = mission_hud.enemies,
             .killPointText = kill_point_text,
             .healthImage = mission_hud.health_bar,
             .healthText = mission_hud.health_packs,
             .grenadeAmmo = mission_hud.grenades,
             .btnSound = click,
             .typeSound = typing});
}

// --- the level

namespace {

// A skin is a pattern tinted by a colour; each becomes a texture of its own, made once.
TextureId skin_texture(Textures& textures, const std::string& name, const Skin& skin) {
    if (TextureId id = textures.find(name); id != kNoTexture) return id;
    const Texture* base =
        skin.texture.empty() ? nullptr : textures.get(textures.find(skin.texture));
    const int w = base ? base->width : 4, h = base ? base->height : 4;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const float shade = base ? base->rgba[i] / 255.0f : 1.0f;
        rgba[i] = std::uint8_t(std::clamp(skin.colour.r * shade, 0.0f, 1.0f) * 255);
        rgba[i + 1] = std::uint8_t(std::clamp(skin.colour.g * shade, 0.0f, 1.0f) * 255);
        rgba[i + 2] = std::uint8_t(std::clamp(skin.colour.b * shade, 0.0f, 1.0f) * 255);
        rgba[i + 3] = 255;
    }
    return textures.put(name, w, h, std::move(rgba));
}

}  // namespace

void build_level_boxes(Scene& s, const std::vector<LevelBox>& boxes) {
    register_level_textures(s.world().textures());
    Textures& textures = s.world().textures();
    kit::LevelCollision& collision = kit::LevelCollision::ensure(s);
    GameObject& root = s.create("Level");
    for (const LevelBox& b : boxes) {
        GameObject& o = s.create(b.name, &root);
        o.transform.set_local_position(b.position);
        o.transform.set_local_scale(b.size);
        auto& mr = o.add<MeshRenderer>();
        mr.colour = b.colour;
        mr.texture = b.texture.empty() ? kNoTexture : textures.find(b.texture);
        mr.uv_scale = b.uv_scale;
        mr.static_geometry = true;
        mr.unlit = b.glow;
        if (b.solid) collision.add_solid(o);
    }
}

namespace {

void build_geometry(Scene& s, const LevelData& level) {
    build_level_boxes(s, level.boxes);
    // Enemies walk on a mesh made from the same boxes; the floor is a box, not a plane.
    auto& nav = s.create("NavMesh").add<kit::NavMeshSurface>();
    nav.settings.ground_plane = false;
    nav.level_file = level.path;  // its bake, when it matches, saves building at load
}

void build_pickups(Scene& s, const LevelData& level) {
    if (level.pickups.empty()) return;
    GameObject& root = s.create("Pickups");
    auto& respawn = root.add<PickupRespawner>();
    respawn.seconds = level.pickup_respawn_seconds;
    respawn.set_enabled(level.pickup_respawn_seconds > 0.0f);
    int n = 0;
    for (const PickupItem& p : level.pickups) {
        const bool ammo = p.kind == PickupItem::Kind::ammo;
        GameObject& o =
            s.create((ammo ? "AmmoPickup" : "HealthPickup") + std::to_string(n++), &root);
        o.transform.set_local_position(p.position + glm::vec3(0, 0.2f, 0));
        o.transform.set_local_scale(ammo ? glm::vec3(0.6f, 0.4f, 0.35f)
                                         : glm::vec3(0.5f, 0.35f, 0.5f));
        auto& mr = o.add<MeshRenderer>();
        mr.colour = ammo ? rgb(150, 130, 40) : rgb(235, 235, 235);
        if (!ammo) {  // the red cross on top
            GameObject& cross = s.create("Cross", &o);
            cross.transform.set_local_position({0, 0.52f, 0});
            cross.transform.set_local_scale({0.7f, 0.05f, 0.25f});
            cross.add<MeshRenderer>().colour = rgb(200, 30, 30);
        }
        auto& pickup = o.add<kit::Pickup>();
        pickup.kind = ammo ? kit::Pickup::Kind::ammo : kit::Pickup::Kind::health;
        pickup.amount = p.amount;
        respawn.items.push_back(&o);
    }
}

// Scene objects for the spawn data, as the spawner reads them: a route is an object whose
// children are its waypoints, in order.
struct SpawnObjects {
    std::array<std::vector<GameObject*>, 4> routes;
    std::array<std::vector<GameObject*>, 4> boss_points;
    std::vector<GameObject*> player_positions;
};

SpawnObjects build_spawn_objects(Scene& s, const LevelData& level) {
    SpawnObjects out;
    for (std::size_t i = 0; i < level.spawn_sets.size(); ++i) {
        const SpawnSet& set = level.spawn_sets[i];
        GameObject& group = s.create("SpawnSet" + std::to_string(i));
        GameObject& start = s.create("PlayerPosition", &group);
        start.transform.set_local_position(set.player_start.position);
        start.transform.set_local_rotation(yaw_rotation(set.player_start.yaw));
        out.player_positions.push_back(&start);
        for (std::size_t k = 0; k < set.boss_points.size(); ++k) {
            GameObject& p = s.create("BossPoint" + std::to_string(k), &group);
            p.transform.set_local_position(set.boss_points[k].position);
            p.transform.set_local_rotation(yaw_rotation(set.boss_points[k].yaw));
            out.boss_points[i].push_back(&p);
        }
        for (std::size_t r = 0; r < set.routes.size(); ++r) {
            GameObject& route = s.create("Route" + std::to_string(r), &group);
            route.transform.set_local_position(set.routes[r].front());
            for (std::size_t w = 0; w < set.routes[r].size(); ++w) {
                GameObject& wp = s.create("Waypoint" + std::to_string(w), &route);
                wp.transform.set_position(set.routes[r][w]);
            }
            out.routes[i].push_back(&route);
        }
    }
    return out;
}

// The warning display, above the HUD and hidden until the boss is called.
GameObject& build_boss_warning(Scene& s, const BossWarning& look) {
    GameObject& canvas = ui::canvas(s, "BossAlertCanvas", 12);
    GameObject& alert = ui::group(s, canvas, "BossAlert", Anchor::top, {0, 220}, {900, 90});
    ui::image(s, alert, "BossAlertBack", Anchor::stretch, {0, 0}, {0, 0}, rgb(40, 0, 0, 150));
    Text& t =
        ui::hud_text(s, alert, "BossAlertText", look.text, Anchor::stretch, {0, 0}, {0, 0}, 52);
    t.colour = look.colour;
    t.bold = true;
    auto& display = alert.add<BossWarningDisplay>();
    display.text = &t;
    display.blink_seconds = look.blink_seconds;
    alert.set_active(false);
    return alert;
}

// Where the warning, the music and the "go" cue end up; the enemy spawner takes them.
struct LevelSound {
    AudioSource* music = nullptr;
    std::shared_ptr<const AudioClip> go_clip;
};

LevelSound build_sound(Scene& s, const LevelData& level) {
    LevelSound out;
    GameObject& music = s.create("Music");
    out.music = &music.add<AudioSource>();
    out.music->clip = render_tune(level.music, "music_" + level.scene);
    out.music->loop = true;
    out.music->volume = 0.6f;
    out.music->bus = engine::AudioBus::music;
    out.go_clip = render_tune(level.go_cue, "go");
    // The place's own sound under everything, quiet and the same in both ears.
    if (auto bed = render_ambience(level.ambience, "ambience_" + level.scene)) {
        auto& ambience = s.create("Ambience").add<AudioSource>();
        ambience.clip = std::move(bed);
        ambience.loop = true;
        ambience.volume = 0.5f;
        ambience.play_on_awake = true;
    }
    return out;
}

// The bare yard's stand-in player: health and a camera, nothing that reads input.
GameObject& build_bare_player(Scene& s, const MissionLook& look) {
    GameObject& player = s.create(game::names::Player);
    player.tag = "Player";
    player.transform.set_local_position({0, 0, 20});
    player.add<kit::PlayerHealth>();
    GameObject& eye = s.create("Main Camera", &player);
    eye.transform.set_local_position({0, 1.7f, 0});
    eye.add<Camera>().clear_colour = ui::hex(look.sky_rgb);
    return player;
}

// The kit's whole player with the game's hooks, at spawn set 0's start until the spawner
// moves it to the set it draws.
GameObject& build_level_player(Scene& s, const LevelData& level) {
    const Placement& start = level.spawn_sets[0].player_start;
    kit::PlayerOptions options;
    options.yaw = start.yaw;
    GameObject& player = kit::build_player(s, start.position, options);
    game::install_player_hooks(player);
    add_camera_shake(player);
    if (GameObject* eye = player.find_child("Main Camera"))
        if (auto* cam = eye->get<Camera>()) cam->clear_colour = level.sky;
    s.light.colour = level.light.colour;
    s.light.direction = glm::normalize(level.light.direction);
    s.light.ambient = level.light.ambient;
    s.fog = {level.fog.colour, level.fog.start, level.fog.end};
    return player;
}

// A template of the level as the spawner places it: the kit's soldier in the template's
// numbers, wearing one of its skins.
game::EnemyTemplate enemy_template(Textures& textures, const LevelData& level,
                                   const CharacterTemplate& c, bool boss) {
    game::EnemyTemplate t;
    t.look.name = c.name;
    t.look.hit_points = c.hit_points;
    t.look.accuracy = c.accuracy;
    t.look.speed = c.speed;
    t.look.scale = c.scale;
    t.look.clothes = c.skins.front().colour;
    for (std::size_t i = 0; i < c.skins.size(); ++i)
        t.skins.push_back(skin_texture(
            textures, fmt::format("skin/{}/{}/{}", level.scene, c.name, i), c.skins[i]));
    return boss ? game::boss_template(std::move(t)) : t;
}

void build_spawner(Scene& s, const LevelData& level, const SpawnObjects& spawn, GameObject& player,
                   GameObject& boss_alert, const LevelSound& sound) {
    Textures& textures = s.world().textures();
    GameObject& o = s.create("EnemySpawningManager");
    o.add<AudioSource>();  // the spawner's own voice: the "go" cue
    auto& sp = o.add<game::EnemySpawningManager>();
    for (const CharacterTemplate& c : level.enemy_templates)
        sp.enemyPref.push_back(game::make_enemy_prefab(enemy_template(textures, level, c, false)));
    for (const CharacterTemplate& c : level.boss_templates)
        sp.enemyBossPref.push_back(
            boss_with_arrival(game::make_enemy_prefab(enemy_template(textures, level, c, true)),
                              level.boss_arrival.colour));
    sp.bossJump = boss_arrival_prefab(level.boss_arrival);
    sp.bossAlert = &boss_alert;
    sp.enemiesWaypoints = spawn.routes[0];
    sp.enemiesWaypoints1 = spawn.routes[1];
    sp.enemiesWaypoints2 = spawn.routes[2];
    sp.enemiesWaypoints3 = spawn.routes[3];
    sp.enemiesBossWaypoints = spawn.boss_points[0];
    sp.enemiesBossWaypoints1 = spawn.boss_points[1];
    sp.enemiesBossWaypoints2 = spawn.boss_points[2];
    sp.enemiesBossWaypoints3 = spawn.boss_points[3];
    sp.playerPosition = spawn.player_positions;
    sp.player = &player;
    sp.music = sound.music;
    sp.go_Clip = sound.go_clip;
}

// The bare yard: a ground plane and four walls in the look's colours.
void build_yard(Scene& s, const MissionLook& look) {
    GameObject& ground = s.create("Ground");
    ground.transform.set_local_scale({120, 1, 120});
    auto& g = ground.add<MeshRenderer>();
    g.mesh = MeshKind::plane;
    g.colour = ui::hex(look.ground_rgb);
    g.static_geometry = true;
    for (int i = 0; i < 4; ++i) {
        GameObject& wall = s.create("Wall" + std::to_string(i));
        bool along_x = i % 2 == 0;
        float side = i < 2 ? -1.0f : 1.0f;
        wall.transform.set_local_position(along_x ? glm::vec3(0, 2, side * 40)
                                                  : glm::vec3(side * 40, 2, 0));
        wall.transform.set_local_scale(along_x ? glm::vec3(80, 4, 1) : glm::vec3(1, 4, 80));
        auto& w = wall.add<MeshRenderer>();
        w.colour = ui::hex(look.wall_rgb);
        w.static_geometry = true;
    }
}

// The error line of the last location this world refused.
struct RefusedLocation {
    std::string error;
};

}  // namespace

// --- the whole scene

Game_Controller& build_mission_scene(Scene& s, const MissionLook& look) {
    // A location opened directly (not through selection) plays that location.
    if (game::Level_Selection::loadedLevelName.empty())
        game::Level_Selection::loadedLevelName = look.scene_name;

    // Enemy spawning counts the mission's enemies from zero as the scene sets up.
    Game_Controller::TotalEnemies = 0;
    // Every kill of this scene's characters reaches its controller.
    game::InstallEnemyHooks(s);

    GameObject* player_object = nullptr;
    if (const LevelData* level = look.level.get()) {
        register_level_textures(s.world().textures());
        build_geometry(s, *level);
        build_pickups(s, *level);
        const SpawnObjects spawn = build_spawn_objects(s, *level);
        GameObject& player = build_level_player(s, *level);
        player_object = &player;
        GameObject& alert = build_boss_warning(s, level->boss_warning);
        const LevelSound sound = build_sound(s, *level);
        build_spawner(s, *level, spawn, player, alert, sound);
        add_blast_effects(s);
        build_ledges(s, *level);
        if (launch_options(s.world()).autoplay) add_autoplay(s, player);
    } else {
        build_yard(s, look);
        player_object = &build_bare_player(s, look);
    }

    GameObject& controller = s.create(game::names::GameController);
    auto& gc = controller.add<Game_Controller>();
    controller.add<game::Timer>();
    build_mission_screens(s, gc);
    build_radar_and_navigator(s, *player_object, *gc.GamePlayPanel, gc);
    // The rewarded continues belong to the real mission; the bare yard's tests add their own.
    if (look.level) add_mission_rewards(s, gc);
    return gc;
}

// --- the still view under the HUD layout editor

void build_mission_view(Scene& s, const std::string& scene_name) {
    std::string error;
    const MissionLook look = mission_look(scene_name);
    auto level =
        load_level_data(launch_options(s.world()).level_file(scene_name), scene_name, error);
    if (level) {
        register_level_textures(s.world().textures());
        build_geometry(s, *level);
        build_level_player(s, *level);
    } else {
        log::warning("HUD layout: [view] {}, the editor shows the bare yard", error);
        build_yard(s, look);
        GameObject& player = kit::build_player(s, {0, 0, 20});
        if (GameObject* eye = player.find_child("Main Camera"))
            if (auto* cam = eye->get<Camera>()) cam->clear_colour = ui::hex(look.sky_rgb);
    }
    GameObject& canvas = ui::canvas(s, "MissionCanvas", 10);
    const MissionHud hud = build_mission_hud(s, canvas, nullptr);
    build_radar_hud(s, hud.panel, [] {});
    hud.enemies.text = "3/1";
    hud.health_packs.text = "2";
    hud.grenades.text = "3";
    hud.panel.set_active(true);
}

// --- the location as the game opens it

void build_location_scene(Scene& s, const std::string& scene_name) {
    std::string error;
    auto level =
        load_level_data(launch_options(s.world()).level_file(scene_name), scene_name, error);
    if (!level) {
        std::string& refused = s.world().services().ensure<RefusedLocation>().error;
        refused = fmt::format("Level data: {}; \"{}\" is refused", error, scene_name);
        const std::string back =
            s.world().has_scene(game::kMainMenuScene) ? game::kMainMenuScene : "";
        log::error("{}, {}", refused,
                   back.empty() ? "and there is no menu to go back to" : "back to the menu");
        if (!back.empty()) s.world().load_scene(back);
        return;
    }
    // Opened by name (not through the briefing): the level's enemy count and time allowance
    // come from the briefing's own table, as if the player had come that way.
    if (game::Level_Selection::loadedLevelName.empty()) {
        game::LevelObjective briefing;
        briefing.ApplyLevelTier(get(s.world().prefs(), game::keys::SelectLevel),
                                s.world().random());
    }
    MissionLook look = mission_look(scene_name);
    look.level = std::make_shared<const LevelData>(std::move(*level));
    build_mission_scene(s, look);
}

std::string refused_scene_error(const engine::World& world) {
    const RefusedLocation* refused = world.services().find<RefusedLocation>();
    return refused ? refused->error : std::string();
}

}  // namespace content
