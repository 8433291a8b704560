// The game's look for screens: panels, buttons and texts made the same way on every screen.
// Sizes are canvas units of the 1280 x 720 landscape reference.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ui.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content::ui {

inline constexpr engine::Colour kPanelColour = engine::rgb(14, 20, 28, 225);
inline constexpr engine::Colour kButtonColour = engine::rgb(196, 120, 28);
inline constexpr engine::Colour kButtonDark = engine::rgb(52, 66, 84);
inline constexpr engine::Colour kTextColour = engine::rgb(240, 240, 232);
inline constexpr engine::Colour kAccent = engine::rgb(250, 200, 60);

engine::GameObject& canvas(engine::Scene& s, const std::string& name, int sort_order = 0);
// A plain area that lays out children and catches no touch.
engine::GameObject& group(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                          engine::Anchor anchor, glm::vec2 pos, glm::vec2 size);
engine::GameObject& panel(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                          engine::Anchor anchor, glm::vec2 pos, glm::vec2 size,
                          engine::Colour colour = kPanelColour);
engine::Text& text(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                   const std::string& value, engine::Anchor anchor, glm::vec2 pos, glm::vec2 size,
                   float font_size = 30, engine::TextAlign align = engine::TextAlign::centre);
// A button whose object is named `name`, with a centred label child named `name` + "Label".
engine::Button& button(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                       const std::string& label, engine::Anchor anchor, glm::vec2 pos,
                       glm::vec2 size, std::function<void()> on_click,
                       engine::Colour colour = kButtonColour);
engine::Image& image(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                     engine::Anchor anchor, glm::vec2 pos, glm::vec2 size, engine::Colour colour);

// Fills references to panels that another builder may make later in the same scene: by name as
// the scene wakes and again at its start, with one warning for each that is still missing.
class PanelLinks : public engine::Component {
public:
    struct Link {
        engine::GameObject** slot;
        std::string panel;        // object name of the panel
        std::string screen;       // who is asking, for the warning ("Store")
        std::string consequence;  // what the player gets without it ("Back only closes the store")
    };
    std::vector<Link> links;

    void awake() override { fill(); }
    void start() override;

private:
    void fill();
};

}  // namespace content::ui
