/*
 * Polls the player's components each frame and turns their state into what shows over the view.
 * build_player_hud creates the canvas and its elements, looks up the player's components once and
 * stores pointers to both; update then drives the elements and on_gui draws the arcs. Hits and
 * pickups are noticed by comparing serial numbers with the last ones seen, so neither source has
 * to call the HUD. update_hurt fills and ages threats_, which on_gui only reads. A null weapons,
 * health or pickups pointer switches off the part it feeds.
 */
#include "kit/player_hud.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "kit/fps_controller.h"
#include "kit/hud_layout.h"
#include "kit/pickup.h"
#include "kit/player_health.h"
#include "kit/weapons.h"

namespace kit {

using engine::Anchor;

// None of the three steps reads a HUD member that another writes. The crosshair takes no dt
// because it is worked out afresh from the weapon and the speed.
void PlayerHud::update() {
    const float dt = world().time().delta_time();
    update_hurt(dt);
    update_pickups(dt);
    update_crosshair();
}

// Flattens the view direction and the line to the hit onto the ground, then takes the signed angle
// between them. Facing -z makes right (1, 0, 0), so a hit from straight along +x gives 90.
float PlayerHud::threat_degrees(const Threat& t) const {
    const engine::GameObject* eye = view ? view : &game_object();
    const glm::vec3 at = eye->transform.position();
    glm::vec3 fwd = eye->transform.forward();
    fwd.y = 0.0f;
    glm::vec3 to = t.from - at;
    to.y = 0.0f;
    // Looking straight up or down, or a hit from the view's own spot, leaves no ground direction
    // to measure; 0 then puts the arc straight ahead instead of normalizing a zero vector.
    if (glm::length(fwd) < 1e-5f || glm::length(to) < 1e-5f) return 0.0f;
    fwd = glm::normalize(fwd);
    const glm::vec3 right{-fwd.z, 0.0f, fwd.x};  // y up: forward turned a quarter clockwise
    // `to` keeps its length, since atan2 needs only the ratio of the two products.
    return glm::degrees(std::atan2(glm::dot(to, right), glm::dot(to, fwd)));
}

// Falls in a straight line with age: 0.4 s into a 1.6 s fade gives 0.75. A fade time of zero or
// less returns before the division.
float PlayerHud::threat_strength(const Threat& t) const {
    if (!t.live || threat_seconds <= 0.0f) return 0.0f;
    return std::clamp(1.0f - t.age / threat_seconds, 0.0f, 1.0f);
}

// With the threshold at 30, 15 hit points give 0.5 + 0.5 * 0.5 = 0.75 s. The first line also
// guards the division: a living player has more than 0 hit points, so a threshold of 0 or less
// returns there.
float PlayerHud::beat_period() const {
    if (!health || !health->alive() || health->hit_points >= low_health_below) return 0.0f;
    // A calm second at the threshold, racing at half a second near the end.
    const float low = std::clamp(health->hit_points / low_health_below, 0.0f, 1.0f);
    return 0.5f + 0.5f * low;
}

// Ages the old arcs before adding new ones, so an arc added in this call keeps age 0 and full
// strength until the next.
void PlayerHud::update_hurt(float dt) {
    for (Threat& t : threats_)
        if (t.live && (t.age += dt) >= threat_seconds) t.live = false;
    if (health) {
        // Catches up on the hits since the last call, oldest first. With 2 seen and 12 taken, hits
        // 3 and 4 are skipped because 11 and 12 took their places in the ring of 8, and 5 to 12
        // are read.
        for (std::uint64_t n = hits_seen_ + 1; n <= health->hits_taken(); ++n) {
            if (n + PlayerHealth::kRecentHits <= health->hits_taken()) continue;  // overwritten
            const PlayerHealth::Hurt& h = health->hit(n);
            flash_ = flash_seconds;
            // A hit without a known place, such as a fall, still flashes but gets no arc.
            if (!h.has_source) continue;
            // A new arc takes a free slot, else the oldest.
            Threat* slot = &threats_[0];
            for (Threat& t : threats_) {
                if (!t.live) {
                    slot = &t;
                    break;
                }
                if (t.age > slot->age) slot = &t;
            }
            *slot = {h.from, 0.0f, true};
        }
        hits_seen_ = health->hits_taken();
    }
    flash_ = std::max(0.0f, flash_ - dt);
    if (hurt_flash) {
        hurt_flash->visible = flash_ > 0.0f;
        // Alpha follows the time left: half of flash_seconds remaining gives 0.16. The test avoids
        // dividing by a zero flash_seconds.
        hurt_flash->colour.a = 0.32f * (flash_seconds > 0.0f ? flash_ / flash_seconds : 0.0f);
    }
    const float period = beat_period();
    // Also taken when health is null, as beat_period returns 0 then; the code below relies on that
    // when it reads health. Clearing the clock makes the next spell of low health wait one whole
    // period for its first on_heartbeat.
    if (period <= 0.0f) {
        beat_clock_ = 0.0f;
        if (low_health) low_health->visible = false;
        return;
    }
    if (dt > 0.0f) {
        beat_clock_ += dt;
        if (beat_clock_ >= period) {
            // Keeping the remainder stops the rhythm from drifting with the frame rate. A frame
            // longer than several periods still calls on_heartbeat once.
            beat_clock_ = std::fmod(beat_clock_, period);
            if (on_heartbeat) on_heartbeat();
        }
    }
    if (low_health) {
        // Lub-dub: a sharp rise at the beat that dies away before the next.
        const float phase = beat_clock_ / period;
        const float pulse = std::exp(-phase * 6.0f);
        const float depth = 1.0f - std::clamp(health->hit_points / low_health_below, 0.0f, 1.0f);
        low_health->visible = true;
        // At 15 of 30 hit points, right on the beat, this is 0.35 + 0.125 + 0.3 = 0.775; just
        // before the next beat the pulse is almost gone and about 0.475 is left.
        low_health->colour.a = 0.35f + 0.25f * depth + 0.3f * pulse;
    }
}

// Runs two texts: a timed line for what was last taken, and a prompt for what could be taken now.
// Both are built in the same stack buffer, of which only the length returned by describe is used.
void PlayerHud::update_pickups(float dt) {
    if (!pickups) return;
    char buf[48];
    const PickupCollector::Taken& taken = pickups->last_taken();
    // Comparing serials, not amounts, lets two equal pickups in a row each restart the line's
    // time. If several were taken since the last call, the latest alone is shown.
    if (taken.serial != taken_seen_) {
        taken_seen_ = taken.serial;
        line_left_ = pickup_line_seconds;
        if (pickup_line) {
            const std::size_t n = Pickup::describe(taken.kind, taken.amount, buf, sizeof buf);
            pickup_line->text.assign(buf, n);
        }
    }
    line_left_ = std::max(0.0f, line_left_ - dt);
    if (pickup_line && line_left_ <= 0.0f && !pickup_line->text.empty()) pickup_line->text.clear();
    if (!pickup_prompt) return;
    // While time stands still nothing counts as near, so the prompt is cleared.
    const Pickup* near = world().time().time_scale > 0.0f ? pickups->in_reach() : nullptr;
    if (!near) {
        if (!pickup_prompt->text.empty()) pickup_prompt->text.clear();
        return;
    }
    std::size_t n = 0;
    const std::string_view lead = "PICK  ";
    lead.copy(buf, lead.size());
    n = lead.size();
    // Uses would_give, not the pickup's own amount, so the prompt states what this player would
    // gain. The lead's 6 characters leave describe 42 of the 48.
    n += Pickup::describe(near->kind, pickups->would_give(*near), buf + n, sizeof buf - n);
    // The text is touched only when its words change, not on each frame the prompt stays up.
    if (std::string_view(pickup_prompt->text) != std::string_view(buf, n))
        pickup_prompt->text.assign(buf, n);
}

void PlayerHud::on_gui(engine::Gui& gui) {
    // Frozen (a pause, an offer, an outcome): the panel over the view is what matters.
    if (world().time().time_scale <= 0.0f || threat_sprite == engine::kNoTexture) return;
    const glm::vec2 screen = glm::vec2(gui.screen_size());
    const glm::vec2 centre = screen * 0.5f;
    // A ring round the crosshair that reaches near the top and bottom edges.
    const float radius = screen.y * 0.44f;
    // On a screen 1080 high the radius is about 475, so the sprite is drawn as a square about 950
    // on a side.
    const engine::Rect r{centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f};
    for (const Threat& t : threats_) {
        const float a = threat_strength(t);
        if (a <= 0.0f) continue;
        // The sprite's arc sits at its top, so turning it clockwise by the hit's angle makes it
        // point there: 0 leaves it at the top, 180 brings it to the bottom. The reset keeps this
        // turn from carrying over to the next arc.
        gui.rotate_about_pivot(threat_degrees(t), centre);
        gui.draw_texture(r, threat_sprite, engine::Colour(1.0f, 0.15f, 0.1f, 0.9f * a));
        gui.reset_rotation();
    }
}

// Shows the scope picture or the crosshair, never both, and then the hit mark. A weapon that is
// not hitscan gets no crosshair even when unscoped.
void PlayerHud::update_crosshair() {
    if (!weapons) return;
    const bool scoped = weapons->scoped();
    if (scope) scope->set_active(scoped);
    if (crosshair) {
        const bool show = !scoped && weapons->in_hand().stats.kind == WeaponKind::hitscan;
        if (crosshair->active_self() != show) crosshair->set_active(show);
        if (show) {
            // Opens with the weapon's spread and with speed, so the player sees why shots stray.
            const PlayerWeapon& w = weapons->in_hand();
            // A spread of 1 while moving at speed 4 gives 6 + 5 + 8 = 19.
            float gap = 6.0f + (weapons->zoomed() ? w.stats.zoom_spread : w.stats.spread) * 5.0f;
            if (controller) {
                // Only speed along the ground counts, so a jump or fall does not open the bars.
                // The cap of 8 limits the widening to 16.
                const glm::vec3 v = controller->state().velocity;
                gap += std::min(glm::length(glm::vec2(v.x, v.z)), 8.0f) * 2.0f;
            }
            // Left, right, up, down: the shape test below takes the first two as the horizontal
            // bars, so the order matters.
            const glm::vec2 offsets[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (int i = 0; i < 4; ++i) {
                if (!bars[i]) continue;
                const bool horizontal = i < 2;
                const glm::vec2 size = horizontal ? glm::vec2(14, 3) : glm::vec2(3, 14);
                // A bar is 14 long, so adding half of that to its centre's offset puts its inner
                // end exactly `gap` from the middle.
                bars[i]->place(Anchor::centre, offsets[i] * (gap + 7.0f), size);
            }
        }
    }
    if (hit_mark) {
        const bool show = weapons->hit_mark();
        if (hit_mark->active_self() != show) hit_mark->set_active(show);
        if (show) {
            // Set on each frame the mark shows, so a head shot soon after a body hit turns it red
            // without the mark going off in between.
            const engine::Colour c =
                weapons->last_hit_head() ? engine::rgb(255, 60, 40) : engine::rgb(255, 255, 255);
            for (engine::Image* m : hit_marks)
                if (m) m->colour = c;
        }
    }
}

namespace {

// The HUD keeps the address of the returned component, so the object must live as long as the HUD
// uses it.
engine::Image& image(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                     Anchor a, glm::vec2 pos, glm::vec2 size, engine::Colour colour) {
    engine::GameObject& o = s.create(name, &parent);
    engine::Image& img = o.add<engine::Image>();
    img.raycast_target = false;  // the HUD never takes a touch from the controls
    img.colour = colour;
    img.place(a, pos, size);
    return img;
}

// A full-size parent for related elements, so that update_crosshair can show or hide them together
// with one set_active.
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
    t.outline = engine::rgb(0, 0, 0, 235);  // reads on a snowfield as on asphalt
    return t;
}

// The top part of a ring, bright in the middle of its span and fading toward its ends; drawn
// turned about the screen's centre, it points at the shooter.
engine::TextureId threat_arc_sprite(engine::World& world) {
    const char* name = "kit_threat_arc";
    // The texture is stored under its name, so a later HUD in the same world reuses it instead of
    // computing it again.
    if (engine::TextureId id = world.textures().find(name)) return id;
    constexpr int n = 128;
    // Starts as opaque white and only alpha is written below, which leaves the colour to the tint
    // given in on_gui.
    std::vector<std::uint8_t> rgba(std::size_t(n) * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const glm::vec2 d{x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f};
            const float r = glm::length(d) / (n / 2.0f);
            // Rows run downward, hence -d.y: the top of the image counts as 0 degrees.
            const float off = std::abs(glm::degrees(std::atan2(d.x, -d.y)));  // 0 straight up
            const float band = std::clamp(1.0f - std::abs(r - 0.93f) / 0.06f, 0.0f, 1.0f);
            // The arc reaches 28 degrees to either side. At 14 degrees off and r = 0.96, band and
            // span are both 0.5, which gives an alpha of about 63 of 255.
            const float span = std::clamp(1.0f - off / 28.0f, 0.0f, 1.0f);
            rgba[std::size_t(y * n + x) * 4 + 3] = std::uint8_t(band * span * 255.0f);
        }
    return world.textures().put(name, n, n, std::move(rgba));
}

// Clear in the middle, red toward the edges: the low-health rim.
engine::TextureId vignette_sprite(engine::World& world) {
    const char* name = "kit_low_health";
    if (engine::TextureId id = world.textures().find(name)) return id;
    constexpr int n = 64;
    std::vector<std::uint8_t> rgba(std::size_t(n) * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const glm::vec2 d{(x + 0.5f) / n * 2.0f - 1.0f, (y + 0.5f) / n * 2.0f - 1.0f};
            const float r = glm::length(d) / std::sqrt(2.0f);
            // Fully clear out to 0.45 of the way to a corner. At the middle of an edge r is about
            // 0.71, so a is 0.47 and its square 0.22; squaring makes the rim begin softly.
            const float a = std::clamp((r - 0.45f) / 0.55f, 0.0f, 1.0f);
            rgba[std::size_t(y * n + x) * 4 + 3] = std::uint8_t(a * a * 255.0f);
        }
    return world.textures().put(name, n, n, std::move(rgba));
}

}  // namespace

// The components are looked up once, so they must be on the player before this call. Those not
// found stay null and their parts are skipped; without the camera, arcs are measured from the
// HUD's own object.
PlayerHud& build_player_hud(engine::Scene& s, engine::GameObject& player, int sort_order) {
    engine::GameObject& root = s.create("PlayerHud");
    root.add<engine::Canvas>().sort_order = sort_order;
    PlayerHud& hud = root.add<PlayerHud>();
    hud.weapons = player.get<WeaponList>();
    hud.controller = player.get<FpsController>();
    hud.health = player.get<PlayerHealth>();
    hud.pickups = player.get<PickupCollector>();
    hud.view = player.find_child("Main Camera");
    hud.threat_sprite = threat_arc_sprite(s.world());

    // Under everything else of the HUD: the low-health rim and the hurt flash.
    hud.low_health =
        &image(s, root, "LowHealthRim", Anchor::stretch, {0, 0}, {0, 0}, engine::rgb(200, 0, 0, 0));
    // The red is fixed at creation with alpha 0; update_hurt changes only the alpha and the
    // visibility of this image and the flash.
    hud.low_health->sprite = vignette_sprite(s.world());
    hud.low_health->visible = false;
    hud.hurt_flash =
        &image(s, root, "HurtFlash", Anchor::stretch, {0, 0}, {0, 0}, engine::rgb(220, 20, 10, 0));
    hud.hurt_flash->visible = false;

    // Scope first, so the rest draws over it.
    engine::GameObject& scope = group(s, root, "Scope");
    const engine::Colour black = engine::rgb(0, 0, 0, 255);
    // The view through the glass: a square of the screen's height in the middle, black round it.
    image(s, scope, "ScopeLeft", Anchor::centre, {-1360, 0}, {2000, 2000}, black);
    // Mirrors the left panel: 2000 wide and centred at 1360, its inner edge lies 360 from the
    // middle. The gap between the two is 720, the same as the length of the cross lines.
    image(s, scope, "ScopeRight", Anchor::centre, {1360, 0}, {2000, 2000}, black);
    image(s, scope, "ScopeLineH", Anchor::centre, {0, 0}, {720, 2}, black);
    image(s, scope, "ScopeLineV", Anchor::centre, {0, 0}, {2, 720}, black);
    // Hidden from the start because update_crosshair returns early without a weapon list and would
    // not hide it; the same goes for the hit mark below.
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

    // update leaves the words of these two readouts alone; it writes only the pickup line and
    // prompt.
    hud.health_text = &text(s, root, "HealthReadout", Anchor::top_left, {24, 64}, {320, 40},
                            engine::TextAlign::left);
    hud.ammo_text = &text(s, root, "AmmoReadout", Anchor::top_right, {-124, 24}, {340, 44},
                          engine::TextAlign::right);
    // Above the crosshair, below the top row of controls: what was taken, and what can be.
    hud.pickup_line = &text(s, root, "PickupLine", Anchor::centre, {0, -90}, {360, 36},
                            engine::TextAlign::centre);
    hud.pickup_line->colour = engine::rgb(250, 220, 90);
    hud.pickup_prompt = &text(s, root, "PickupPrompt", Anchor::centre, {0, -50}, {360, 32},
                              engine::TextAlign::centre);
    hud.pickup_prompt->font_size = 24.0f;
    HudPlacer& placer = HudPlacer::ensure(s);
    placer.add_item("HealthReadout", HudItemKind::readout, {hud.health_text});
    placer.add_item("AmmoReadout", HudItemKind::readout, {hud.ammo_text});
    return hud;
}

}  // namespace kit
