#include "content/radar_hud.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "content/ui_kit.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "game/mission/game_controller.h"
#include "game/mission/hud/navigation.h"
#include "game/mission/hud/radar.h"
#include "game/state/keys.h"
#include "kit/hud_layout.h"

namespace content {

using engine::Anchor;
using engine::Colour;
using engine::GameObject;
using engine::rgb;
using engine::Scene;
using engine::TextureId;

namespace {

constexpr float kRadarRange = 30.0f;            // metres to the radar's rim
constexpr float kRadarFov = 60.0f;              // degrees
constexpr float kNavigatorRimMetres = 45.0f;    // the navigator's circle spans this far
constexpr float kNavigatorReachMetres = 60.0f;  // enemies farther off get no icon

// The radar's frame: a rim round a see-through middle, with the player's arrow at the centre.
TextureId radar_frame(engine::Textures& textures) {
    ui::Pixels p(128, 128);
    p.disc(63, 63, 63, rgb(20, 30, 24, 230));
    p.disc(63, 63, 59, Colour(0, 0, 0, 0));
    for (int row = 0; row < 12; ++row)  // the player, pointing up
        p.rect(63 - row / 2, 56 + row, row + 1, 1, rgb(250, 250, 250));
    return p.put(textures, "hud_radar_frame");
}

// The letter N in a 5 x 7 grid, from the top row.
constexpr const char* kLetterN[] = {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"};

TextureId compass_rose(engine::Textures& textures) {
    ui::Pixels p(64, 64);
    const Colour ink = rgb(240, 240, 230), red = rgb(220, 50, 40);
    for (int i = 0; i < 10; ++i) {  // north needle red under the N, south white
        p.rect(31 - i / 3, 14 + i, 2 + 2 * (i / 3), 1, red);
        p.rect(31 - i / 3, 51 - i, 2 + 2 * (i / 3), 1, ink);
    }
    p.rect(14, 31, 36, 2, ink);  // east-west bar
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (kLetterN[row][col] == 'X') p.rect(27 + col * 2, row * 2 - 2, 2, 2, red);
    return p.put(textures, "nav_compass");
}

TextureId navigator_background(engine::Textures& textures) {
    ui::Pixels p(128, 128);
    p.disc(63, 63, 63, rgb(10, 30, 20, 110));
    p.disc(63, 63, 61, rgb(10, 30, 20, 60));
    for (int r : {20, 40}) {  // range rings, one pixel wide
        for (int a = 0; a < 360; ++a)
            p.rect(63 + int(std::lround(r * std::cos(glm::radians(float(a))))),
                   63 + int(std::lround(r * std::sin(glm::radians(float(a))))), 1, 1,
                   rgb(120, 200, 140, 140));
    }
    return p.put(textures, "nav_background");
}

TextureId enemy_icon(engine::Textures& textures, bool dead) {
    ui::Pixels p(8, 8);
    if (dead) {
        for (int i = 0; i < 8; ++i) {
            p.rect(i, i, 1, 1, rgb(150, 150, 150));
            p.rect(7 - i, i, 1, 1, rgb(150, 150, 150));
        }
    } else {
        p.disc(3, 3, 3, rgb(230, 40, 30));
    }
    return p.put(textures, dead ? "nav_enemy_dead" : "nav_enemy");
}

// A marker as the radar hangs it: a red dot its camera sees from above.
engine::Prefab radar_marker() {
    return [](Scene& s) -> GameObject& {
        GameObject& m = s.create(kRadarMarker);
        m.set_layer(game::Radar::kInvisibleLayer);
        m.transform.set_local_scale(glm::vec3(3.0f));
        auto& mr = m.add<engine::MeshRenderer>();
        mr.mesh = engine::MeshKind::sphere;
        mr.colour = rgb(235, 40, 30);
        mr.unlit = true;
        return m;
    };
}

// Sizes the navigator to its HUD area each frame (the HUD scales with the window), keeping
// its reach in metres; with the HUD hidden (objective, pause, outcome) the map is not drawn
// over the panel that hides it.
class NavigatorPlacement : public engine::Component {
public:
    game::Navigation* navigation = nullptr;
    const engine::UIElement* area = nullptr;
    void update() override {
        if (!navigation || !area) return;
        navigation->set_enabled(area->is_active_and_enabled());
        const engine::Rect r = area->rect();
        const glm::vec2 at = world().canvas_to_screen({r.x, r.y});
        navigation->PositionAlignment = game::Alignment::None;
        navigation->PositionOffset = at;
        navigation->Size = world().canvas_to_screen({r.w, r.w}).x;
        if (navigation->Size <= 0.0f) return;
        navigation->Scale = kNavigatorRimMetres / (navigation->Size * 0.5f);
        navigation->Distance = kNavigatorReachMetres / navigation->Scale;
    }
};

}  // namespace

void build_radar_and_navigator(Scene& s, GameObject& player, GameObject& hud,
                               game::Game_Controller& gc) {
    engine::World& world = s.world();
    engine::Layers& layers = world.layers();
    // The player's own view never shows a marker.
    const std::uint32_t radar_layers = layers.mask(
        {game::Radar::kRadarLayer, game::Radar::kInvisibleLayer, game::Radar::kDeadLayer});
    if (GameObject* eye = player.find_child("Main Camera"))
        if (auto* cam = eye->get<engine::Camera>()) cam->culling_mask &= ~radar_layers;

    // The choice of map is kept for the next mission.
    const RadarHud items = build_radar_hud(s, hud, [&gc, &world, &player] {
        auto* nav = player.get<game::Navigation>();
        if (!nav) return;
        gc.ButtonClick();
        nav->ShowNavigator(!nav->isMapShown);
        set(world.prefs(), game::keys::NavigatorShown, nav->isMapShown ? 1 : 0);
    });
    engine::Image& view = items.radar_view;

    GameObject& radar_object = s.create("Radar", &player);
    auto& radar = radar_object.add<game::Radar>();
    radar.marker = radar_marker();
    radar.switchDistance = kRadarRange;
    radar.helptransform = &s.create("RadarAim", &radar_object);

    // Straight down from high enough that the whole range fits the view, the player's forward up.
    GameObject& eye = s.create(kRadarCamera, &radar_object);
    const float height = kRadarRange * 1.15f / std::tan(glm::radians(kRadarFov * 0.5f));
    eye.transform.set_local_position({0.0f, height, 0.0f});
    eye.transform.set_local_rotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
    auto& cam = eye.add<engine::Camera>();
    cam.field_of_view = kRadarFov;
    cam.near_clip = 1.0f;
    cam.far_clip = height * 2.0f;
    cam.culling_mask = layers.mask({game::Radar::kRadarLayer});
    cam.shape = engine::ViewShape::round;
    cam.clear_colour = rgb(16, 48, 28, 190);
    cam.depth = 20;  // over the player's view and the weapon in hand
    eye.add<engine::UiViewport>().element = &view;

    // The navigator, drawn in its HUD area.
    auto& nav = player.add<game::Navigation>();
    nav.EnemyTag = {"Flesh", "Dead"};
    nav.Navtexture = {enemy_icon(world.textures(), false), enemy_icon(world.textures(), true)};
    nav.NavBG = navigator_background(world.textures());
    nav.NavCompass = compass_rose(world.textures());
    nav.isMapShown = get(world.prefs(), game::keys::NavigatorShown) == 1;
    auto& placement = player.add<NavigatorPlacement>();  // on the player: runs while the HUD is off
    placement.navigation = &nav;
    placement.area = &items.navigator_area;
}

RadarHud build_radar_hud(Scene& s, GameObject& hud, std::function<void()> on_map) {
    // The radar's round view, clear of the health bar and the enemy count.
    engine::Image& view =
        ui::image(s, hud, kRadarView, Anchor::top_left, {414, 6}, {120, 120}, Colour(1.0f));
    view.sprite = radar_frame(s.world().textures());
    view.raycast_target = false;
    // The navigator's area, left of the view's centre where no control is.
    GameObject& area = ui::group(s, hud, kNavigatorView, Anchor::top_left, {200, 216}, {220, 220});
    // Under the pause button.
    engine::Button& map = ui::button(s, hud, kMapButton, "MAP", Anchor::top_right, {-20, 116},
                                     {84, 84}, std::move(on_map), ui::kButtonDark);
    engine::UIElement& navigator = *area.get<engine::UIElement>();
    kit::HudPlacer& placer = kit::HudPlacer::ensure(s);
    placer.add_item(kRadarView, kit::HudItemKind::readout, {&view});
    placer.add_item(kNavigatorView, kit::HudItemKind::readout, {&navigator});
    placer.add_item(kMapButton, kit::HudItemKind::button, {&map});
    return {view, navigator, map};
}

}  // namespace content
