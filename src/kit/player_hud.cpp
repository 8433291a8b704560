#include "kit/player_hud.h"

#include <algorithm>
#include <string>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "kit/fps_controller.h"
#include "kit/weapons.h"

namespace kit {

using engine::Anchor;

void PlayerHud::update() {
    if (!weapons) return;
    const bool scoped = weapons->scoped();
    if (scope) scope->set_active(scoped);
    if (crosshair) {
        const bool show = !scoped && weapons->in_hand().stats.kind == WeaponKind::hitscan;
        if (crosshair->active_self() != show) crosshair->set_active(show);
        if (show) {
            // Opens with the weapon's spread and with speed, so the player sees why shots stray.
            const PlayerWeapon& w = weapons->in_hand();
            float gap = 6.0f + (weapons->zoomed() ? w.stats.zoom_spread : w.stats.spread) * 5.0f;
            if (controller) {
                const glm::vec3 v = controller->state().velocity;
                gap += std::min(glm::length(glm::vec2(v.x, v.z)), 8.0f) * 2.0f;
            }
            const glm::vec2 offsets[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (int i = 0; i < 4; ++i) {
                if (!bars[i]) continue;
                const bool horizontal = i < 2;
                const glm::vec2 size = horizontal ? glm::vec2(14, 3) : glm::vec2(3, 14);
                bars[i]->place(Anchor::centre, offsets[i] * (gap + 7.0f), size);
            }
        }
    }
    if (hit_mark) {
        const bool show = weapons->hit_mark();
        if (hit_mark->active_self() != show) hit_mark->set_active(show);
        if (show) {
            const engine::Colour c =
                weapons->last_hit_head() ? engine::rgb(255, 60, 40) : engine::rgb(255, 255, 255);
            for (engine::Image* m : hit_marks)
                if (m) m->colour = c;
        }
    }
}

namespace {

engine::Image& image(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                     Anchor a, glm::vec2 pos, glm::vec2 size, engine::Colour colour) {
    engine::GameObject& o = s.create(name, &parent);
    engine::Image& img = o.add<engine::Image>();
    img.raycast_target = false;  // the HUD never takes a touch from the controls
    img.colour = colour;
    img.place(a, pos, size);
    return img;
}

engine::GameObject& group(engine::Scene& s, engine::GameObject& parent, const std::string& name) {
    engine::GameObject& o = s.create(name, &parent);
    engine::UIElement& e = o.add<engine::UIElement>();
    e.place(Anchor::stretch, {0, 0}, {0, 0});
    return o;
}

engine::Text& text(engine::Scene& s, engine::GameObject& parent, const std::string& name, Anchor a,
                   glm::vec2 pos, glm::vec2 size, engine::TextAlign align) {
    engine::GameObject& o = s.create(name, &parent);
    engine::Text& t = o.add<engine::Text>();
    t.place(a, pos, size);
    t.font_size = 28.0f;
    t.align = align;
    t.bold = true;
    return t;
}

}  // namespace

PlayerHud& build_player_hud(engine::Scene& s, engine::GameObject& player, int sort_order) {
    engine::GameObject& root = s.create("PlayerHud");
    root.add<engine::Canvas>().sort_order = sort_order;
    PlayerHud& hud = root.add<PlayerHud>();
    hud.weapons = player.get<WeaponList>();
    hud.controller = player.get<FpsController>();

    // Scope first, so the rest draws over it.
    engine::GameObject& scope = group(s, root, "Scope");
    const engine::Colour black = engine::rgb(0, 0, 0, 255);
    // The view through the glass: a square of the screen's height in the middle, black round it.
    image(s, scope, "ScopeLeft", Anchor::centre, {-1360, 0}, {2000, 2000}, black);
    image(s, scope, "ScopeRight", Anchor::centre, {1360, 0}, {2000, 2000}, black);
    image(s, scope, "ScopeLineH", Anchor::centre, {0, 0}, {720, 2}, black);
    image(s, scope, "ScopeLineV", Anchor::centre, {0, 0}, {2, 720}, black);
    scope.set_active(false);
    hud.scope = &scope;

    engine::GameObject& cross = group(s, root, "Crosshair");
    for (int i = 0; i < 4; ++i)
        hud.bars[i] = &image(s, cross, "CrosshairBar" + std::to_string(i), Anchor::centre, {0, 0},
                             {3, 14}, engine::rgb(255, 255, 255, 220));
    hud.crosshair = &cross;

    engine::GameObject& mark = group(s, root, "HitMark");
    const glm::vec2 corners[4] = {{-14, -14}, {14, -14}, {-14, 14}, {14, 14}};
    for (int i = 0; i < 4; ++i)
        hud.hit_marks[i] = &image(s, mark, "HitMark" + std::to_string(i), Anchor::centre,
                                  corners[i], {7, 7}, engine::rgb(255, 255, 255));
    mark.set_active(false);
    hud.hit_mark = &mark;

    hud.health_text = &text(s, root, "HealthReadout", Anchor::top_left, {24, 64}, {320, 40},
                            engine::TextAlign::left);
    hud.ammo_text = &text(s, root, "AmmoReadout", Anchor::top_right, {-124, 24}, {340, 44},
                          engine::TextAlign::right);
    return hud;
}

}  // namespace kit
