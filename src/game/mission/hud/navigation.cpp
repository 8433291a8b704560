/*
 * Draws a square map of the tagged enemies around its object, with a compass on top. late_update
 * settles Scale and the overlay's corner for the frame; on_gui then looks up the objects of each
 * tag and hands them to DrawNav, which places their icons through nav_position. A conversion asked
 * for before late_update still uses the previous frame's corner.
 */
#include "game/mission/hud/navigation.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace game {

namespace {

// The world's axes as a map reads them: east is +x, north (the forward axis) is -z.
float north_of(glm::vec3 p) {
    return -p.z;
}

glm::vec2 pixel_size(engine::World& world, engine::TextureId id) {
    const engine::Texture* t = world.textures().get(id);
    return t ? glm::vec2(float(t->width), float(t->height)) : glm::vec2(0.0f);
}

}  // namespace

// East goes first and north second, so the angle grows clockwise from north: facing +x gives
// atan2(1, 0), 90 degrees.
float Navigation::yaw_degrees() const {
    const glm::vec3 f = transform().forward();
    return glm::degrees(std::atan2(f.x, north_of(f)));
}

void Navigation::late_update() {
    // Must precede the frame's drawing, since nav_position divides by Scale.
    if (Scale <= 0.0f) Scale = 1.0f;
    const glm::vec2 screen(world().screen_size());
    switch (PositionAlignment) {
        case Alignment::None:
        case Alignment::LeftTop:
            inposition = PositionOffset;
            break;
        case Alignment::RightTop:
            // The offset is added, not mirrored: moving inward from the right or bottom edge takes
            // a negative one.
            inposition = glm::vec2(screen.x - Size, 0.0f) + PositionOffset;
            break;
        case Alignment::LeftBot:
            inposition = glm::vec2(0.0f, screen.y - Size) + PositionOffset;
            break;
        case Alignment::RightBot:
            inposition = glm::vec2(screen.x - Size, screen.y - Size) + PositionOffset;
            break;
    }
}

glm::vec2 Navigation::ConvertToNavPosition(glm::vec3 pos) const {
    return nav_position(pos, transform().position());
}

glm::vec2 Navigation::nav_position(glm::vec3 pos, glm::vec3 o) const {
    // Half the overlay in world units. With Size 400 and Scale 2 it is 400, so 50 units east lands
    // at (50 + 400) / 2 = 225, 25 pixels right of the centre.
    const float half = Size * Scale * 0.5f;
    return {inposition.x + ((pos.x - o.x) + half) / Scale,
            inposition.y + (half - (north_of(pos) - north_of(o))) / Scale};
}

void Navigation::DrawNav(engine::Gui& gui, const std::vector<engine::GameObject*>& enemylists,
                         engine::TextureId navtexture) const {
    const glm::vec2 size = pixel_size(world(), navtexture);
    const float w = size.x, h = size.y;
    const float k = std::max(Scale, 1.0f);
    const glm::vec2 c = inposition + glm::vec2(Size * 0.5f);
    const glm::vec3 o = transform().position();
    const float half_w = std::floor(w / 2.0f);  // the icon's width div 2
    for (const engine::GameObject* e : enemylists) {
        const glm::vec3 at = e->transform.position();
        // Height counts in this range test, although the map position ignores it.
        if (glm::distance(o, at) > Distance * Scale) continue;
        glm::vec2 p = nav_position(at, o);
        const float from_centre = glm::length(p - c);
        // With Size 400 and a 32-pixel icon, 190 pixels out gives 190 + 16 >= 200, so the point
        // moves in to 183.
        if (from_centre + half_w >= Size * 0.5f) {
            // In range but past the overlay's circle: on its rim, in the enemy's direction.
            const float rim = std::max(Size * 0.5f - half_w - 1.0f, 0.0f);
            p = from_centre > 0.0f ? c + (p - c) * (rim / from_centre) : c;
        }
        gui.draw_texture({p.x - 0.5f * w / k, p.y - 0.5f * h / k, 2.0f * w / k, 2.0f * h / k},
                         navtexture);
    }
}

void Navigation::on_gui(engine::Gui& gui) {
    if (!isMapShown) return;
    const glm::vec2 c = inposition + glm::vec2(Size * 0.5f);
    const float yaw = yaw_degrees();
    if (MapRotation) gui.rotate_about_pivot(-yaw, c);
    // Both lists need two entries before either tag is drawn.
    if (EnemyTag.size() >= 2 && Navtexture.size() >= 2) {
        if (EnemyTag[0] == "Flesh") {
            scene().find_all_with_tag(EnemyTag[0], found_);
            DrawNav(gui, found_, Navtexture[0]);
        }
        if (EnemyTag[1] == "Dead") {
            scene().find_all_with_tag(EnemyTag[1], found_);
            DrawNav(gui, found_, Navtexture[1]);
        }
    }
    gui.draw_texture({inposition.x, inposition.y, Size, Size}, NavBG);
    gui.rotate_about_pivot(yaw, c);
    const glm::vec2 compass = pixel_size(world(), NavCompass);
    const glm::vec2 corner = c - glm::floor(compass / 2.0f);
    gui.draw_texture({corner.x, corner.y, compass.x, compass.y}, NavCompass);
    gui.reset_rotation();  // the next component draws unturned
}

}  // namespace game
