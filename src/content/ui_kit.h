// The game's look for screens: panels, buttons, texts, dialogs and small pictures drawn in code,
// made the same way on every screen. Sizes are canvas units of the 1280 x 720 landscape reference.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/textures.h"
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
inline constexpr engine::Colour kVideoGreen =
    engine::rgb(60, 150, 60);  // buttons that ask for a video
// The rim of every text over the 3D view: the HUD reads on snow as well as on asphalt.
inline constexpr engine::Colour kHudOutline = engine::rgb(0, 0, 0, 235);
// The box of a dialog: opaque, so nothing of the screen behind it shows through its text.
inline constexpr engine::Colour kDialogColour = engine::rgb(30, 40, 54);

// A colour written as 0xRRGGBB.
constexpr engine::Colour hex(unsigned rgb) {
    return engine::rgb(int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255));
}

// A small RGBA picture drawn in code, then put into the texture table under a name.
struct Pixels {
    int w, h;
    std::vector<std::uint8_t> rgba;
    Pixels(int width, int height);
    void rect(int x0, int y0, int rw, int rh, engine::Colour c);
    void disc(int cx, int cy, int r, engine::Colour c);
    void frame(int t, engine::Colour c);  // a border `t` pixels wide
    engine::TextureId put(engine::Textures& textures, const std::string& name);
};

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

// The label child that `button` gave a button.
engine::Text& label_of(engine::Button& b);
// A text drawn over the 3D view: outlined in kHudOutline.
engine::Text& hud_text(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                       const std::string& value, engine::Anchor anchor, glm::vec2 pos,
                       glm::vec2 size, float font_size = 30,
                       engine::TextAlign align = engine::TextAlign::centre);

// A dialog: a full-screen shade that blocks the screen behind it and settles to half opacity,
// holding an opaque box of `size`. The shade is the dialog (named `name`, hidden until shown);
// the box is named `name` + "Box".
struct Dialog {
    engine::GameObject& shade;
    engine::GameObject& box;
};
Dialog dialog(engine::Scene& s, engine::GameObject& parent, const std::string& name,
              glm::vec2 size);

// A message dialog: a title, one line and an "OK" button named `button`, in every screen's
// one look.
engine::GameObject& message_dialog(engine::Scene& s, engine::GameObject& parent,
                                   const std::string& name, const std::string& title,
                                   const std::string& line, const std::string& button,
                                   std::function<void()> on_close);

// A full-screen "Loading..." cover named `name` with its text named `text_name` under a turning
// spinner named `name` + "Spinner", hidden until shown.
engine::GameObject& loading_cover(engine::Scene& s, engine::GameObject& parent,
                                  const std::string& name, const std::string& text_name);

// A spinner (a ring with a gap, turned by game::Loading) for any loading panel.
engine::GameObject& loading_spinner(engine::Scene& s, engine::GameObject& parent, const char* name,
                                    float size);

}  // namespace content::ui
