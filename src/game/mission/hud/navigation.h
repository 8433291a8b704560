// The navigator: a square overlay in screen pixels showing the enemies around its object as
// icons, north up or turned with the object's heading, with a compass on top. Shown only while
// isMapShown; changes no game state.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/textures.h"

namespace engine {
class GameObject;
class Gui;
}  // namespace engine

namespace game {

enum class Alignment { None = 0, LeftTop = 1, RightTop = 2, LeftBot = 3, RightBot = 4 };

class Navigation : public engine::Component {
public:
    float Size = 400.0f;      // edge of the square overlay, screen pixels
    float Distance = 100.0f;  // enemies up to Distance x Scale world units away are shown
    float Scale = 1.0f;       // world units per overlay pixel; 0 or less is taken as 1
    Alignment PositionAlignment = Alignment::None;  // the screen corner it hangs from
    glm::vec2 PositionOffset{0.0f};                 // from that corner, pixels
    bool MapRotation = false;  // icons and background turn with the object's heading
    bool isMapShown = false;
    std::vector<std::string> EnemyTag;             // [0] the living ("Flesh"), [1] the dead
    std::vector<engine::TextureId> Navtexture;     // the icon of each tag
    engine::TextureId NavBG = engine::kNoTexture;  // over the icons
    engine::TextureId NavCompass = engine::kNoTexture;
    glm::vec2 inposition{0.0f};  // top-left corner on screen, set each frame

    void ShowNavigator(bool show) { isMapShown = show; }
    // The screen point of a world position: the object's own position is the overlay's centre,
    // its forward axis points up, the height is ignored.
    glm::vec2 ConvertToNavPosition(glm::vec3 pos) const;
    void DrawNav(engine::Gui& gui, const std::vector<engine::GameObject*>& enemylists,
                 engine::TextureId navtexture) const;

    void late_update() override;  // the anchor, before the frame is drawn
    void on_gui(engine::Gui& gui) override;

    // The heading of the object in degrees, clockwise seen from above (0: the world's forward).
    float yaw_degrees() const;

private:
    glm::vec2 nav_position(glm::vec3 pos, glm::vec3 o) const;  // `o`: the object's position
    std::vector<engine::GameObject*> found_;  // kept: searching each frame allocates nothing
};

}  // namespace game
