#include "content/ui_kit.h"

#include "engine/log.h"
#include "engine/scene.h"

namespace content::ui {

using namespace engine;

GameObject& canvas(Scene& s, const std::string& name, int sort_order) {
    GameObject& o = s.create(name);
    o.add<Canvas>().sort_order = sort_order;
    return o;
}

GameObject& group(Scene& s, GameObject& parent, const std::string& name, Anchor anchor,
                  glm::vec2 pos, glm::vec2 size) {
    GameObject& o = s.create(name, &parent);
    o.add<UIElement>().place(anchor, pos, size);
    return o;
}

GameObject& panel(Scene& s, GameObject& parent, const std::string& name, Anchor anchor,
                  glm::vec2 pos, glm::vec2 size, Colour colour) {
    GameObject& o = s.create(name, &parent);
    auto& p = o.add<Panel>();
    p.colour = colour;
    p.place(anchor, pos, size);
    return o;
}

Image& image(Scene& s, GameObject& parent, const std::string& name, Anchor anchor, glm::vec2 pos,
             glm::vec2 size, Colour colour) {
    GameObject& o = s.create(name, &parent);
    auto& img = o.add<Image>();
    img.colour = colour;
    img.raycast_target = false;
    img.place(anchor, pos, size);
    return img;
}

Text& text(Scene& s, GameObject& parent, const std::string& name, const std::string& value,
           Anchor anchor, glm::vec2 pos, glm::vec2 size, float font_size, TextAlign align) {
    GameObject& o = s.create(name, &parent);
    auto& t = o.add<Text>();
    t.text = value;
    t.font_size = font_size;
    t.align = align;
    t.colour = kTextColour;
    t.place(anchor, pos, size);
    return t;
}

Button& button(Scene& s, GameObject& parent, const std::string& name, const std::string& label,
               Anchor anchor, glm::vec2 pos, glm::vec2 size, std::function<void()> on_click,
               Colour colour) {
    GameObject& o = s.create(name, &parent);
    auto& img = o.add<Image>();
    img.colour = colour;
    img.place(anchor, pos, size);
    auto& b = o.add<Button>();
    if (on_click) b.add_listener(std::move(on_click));
    if (!label.empty()) {
        Text& t = text(s, o, name + "Label", label, Anchor::stretch, {0, 0}, {0, 0},
                       std::min(34.0f, size.y * 0.45f));
        t.bold = true;
    }
    return b;
}

void PanelLinks::fill() {
    for (Link& l : links)
        if (!*l.slot) *l.slot = scene().find_any(l.panel);
}

void PanelLinks::start() {
    fill();
    for (const Link& l : links)
        if (!*l.slot)
            log::warning("{}: [wiring] no '{}' in scene '{}', {}", l.screen, l.panel,
                         scene().name(), l.consequence);
}

}  // namespace content::ui
