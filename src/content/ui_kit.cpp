/*
 * Builds screen elements by creating a scene object under a parent, adding its UI component,
 * placing it and returning a reference to the object or component. Larger pieces are composed from
 * the small ones: a dialog is two nested panels, and a message dialog adds texts and a button to
 * its box. Dialogs and loading covers come back inactive, so the caller decides when they appear.
 * Pictures are painted into a byte buffer first and then handed to the texture table under a name.
 */
#include "content/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/loading.h"
#include "game/frontend/panel_fade.h"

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
    // A panel is left able to take touches, which is how a full-screen one blocks what lies behind
    // it; callers that want touches to pass through must clear raycast_target themselves.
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
    // The image is added directly and not through image(), which would switch off raycast_target
    // and leave the button without a surface to touch.
    auto& img = o.add<Image>();
    img.colour = colour;
    img.place(anchor, pos, size);
    auto& b = o.add<Button>();
    // An empty callback adds no listener, so a caller can pass nullptr and attach one later.
    if (on_click) b.add_listener(std::move(on_click));
    if (!label.empty()) {
        // The label's size follows the button's height up to a cap: a height of 60 gives 27, while
        // 84 would give 37.8 and is held at 34.
        Text& t = text(s, o, name + "Label", label, Anchor::stretch, {0, 0}, {0, 0},
                       std::min(34.0f, size.y * 0.45f));
        t.bold = true;
    }
    return b;
}

Text& label_of(Button& b) {
    // Finds the label by name with no null check, so the button must have been made with a
    // non-empty label and its object not renamed since.
    return *b.game_object().find_child(b.game_object().name + "Label")->get<Text>();
}

Text& hud_text(Scene& s, GameObject& parent, const std::string& name, const std::string& value,
               Anchor anchor, glm::vec2 pos, glm::vec2 size, float font_size, TextAlign align) {
    Text& t = text(s, parent, name, value, anchor, pos, size, font_size, align);
    t.outline = kHudOutline;
    return t;
}

Dialog dialog(Scene& s, GameObject& parent, const std::string& name, glm::vec2 size) {
    GameObject& shade = panel(s, parent, name, Anchor::stretch, {0, 0}, {0, 0}, rgb(0, 0, 0, 220));
    shade.add<game::PanelFadeIn>();
    GameObject& box = panel(s, shade, name + "Box", Anchor::centre, {0, 0}, size, kDialogColour);
    // Hiding the shade hides the box with it, as its child; callers activate the shade, not the
    // box.
    shade.set_active(false);
    return {shade, box};
}

GameObject& message_dialog(Scene& s, GameObject& parent, const std::string& name,
                           const std::string& title, const std::string& line,
                           const std::string& button_name, std::function<void()> on_close) {
    const Dialog d = dialog(s, parent, name, {660, 330});
    Text& t = text(s, d.box, name + "Title", title, Anchor::top, {0, 30}, {600, 60}, 44);
    t.bold = true;
    t.colour = kAccent;
    text(s, d.box, name + "Text", line, Anchor::top, {0, 110}, {600, 60}, 32);
    // The button does only what on_close does; nothing here hides the dialog, so the callback has
    // to.
    button(s, d.box, button_name, "OK", Anchor::bottom, {0, -30}, {240, 84}, std::move(on_close));
    return d.shade;
}

namespace {

// A white ring with a quarter cut out, soft at the edges; tinted by the image colour.
TextureId spinner_texture(Textures& textures) {
    constexpr const char* kName = "loading_ring";
    // The ring is drawn once; later spinners find it by name and share the texture.
    if (TextureId id = textures.find(kName)) return id;
    constexpr int n = 64;
    // Everything starts as opaque white, so the loop below needs to write only the alpha byte.
    std::vector<std::uint8_t> rgba(std::size_t(n) * n * 4, 255);
    const float centre = (n - 1) * 0.5f, outer = n * 0.5f - 1, inner = outer * 0.62f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = float(x) - centre, dy = float(y) - centre;
            float r = std::sqrt(dx * dx + dy * dy);
            // Coverage is the distance to the nearer rim, clamped to one pixel. With outer 31 and
            // inner 19.22, a radius of 30.5 gives 0.5, 25 gives 1 and 10 gives 0.
            float edge = std::clamp(std::min(outer - r, r - inner), 0.0f, 1.0f);
            bool gap = dx > 0 && dy < 0;  // the cut-out quarter shows the turn
            // the ring fades towards the gap, like a comet tail
            float a = std::atan2(dy, dx);
            float tail = gap ? 0.0f : 0.35f + 0.65f * float((a + 3.14159265f) / (2 * 3.14159265f));
            rgba[std::size_t(y * n + x) * 4 + 3] = std::uint8_t(255.0f * edge * tail);
        }
    return textures.put(kName, n, n, std::move(rgba));
}

}  // namespace

GameObject& loading_spinner(Scene& s, GameObject& parent, const char* name, float size) {
    Image& img = image(s, parent, name, Anchor::centre, {0, 0}, {size, size}, kAccent);
    img.sprite = spinner_texture(s.world().textures());
    img.game_object().add<game::Loading>();
    return img.game_object();
}

GameObject& loading_cover(Scene& s, GameObject& parent, const std::string& name,
                          const std::string& text_name) {
    GameObject& cover = panel(s, parent, name, Anchor::stretch, {0, 0}, {0, 0}, rgb(6, 8, 12));
    // The area reaches from 78 above the centre to 18 below it, which clears the text starting 30
    // below.
    GameObject& area = group(s, cover, name + "SpinnerArea", Anchor::centre, {0, -30}, {96, 96});
    loading_spinner(s, area, (name + "Spinner").c_str(), 90);
    text(s, cover, text_name, "Loading...", Anchor::centre, {0, 60}, {600, 60}, 40);
    cover.set_active(false);
    return cover;
}

// --- pictures drawn in code

Pixels::Pixels(int width, int height)
    : w(width), h(height), rgba(std::size_t(width * height * 4), 0) {}

// Clips to the picture, so shapes may overhang its edges: x0 = -2 with rw = 5 paints columns 0 to
// 2. Pixels are replaced, alpha included, not blended.
void Pixels::rect(int x0, int y0, int rw, int rh, Colour c) {
    for (int y = std::max(0, y0); y < std::min(h, y0 + rh); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + rw); ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(c.r * 255);
            p[1] = std::uint8_t(c.g * 255);
            p[2] = std::uint8_t(c.b * 255);
            p[3] = std::uint8_t(c.a * 255);
        }
}

// The radius is inclusive, so a disc is 2r + 1 pixels across and r = 0 paints one pixel. Painting
// through rect gives it the same clipping.
void Pixels::disc(int cx, int cy, int r, Colour c) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) rect(x, y, 1, 1, c);
}

// The strips overlap at the corners, which stays even for a translucent colour because rect
// overwrites.
void Pixels::frame(int t, Colour c) {
    rect(0, 0, w, t, c);
    rect(0, h - t, w, t, c);
    rect(0, 0, t, h, c);
    rect(w - t, 0, t, h, c);
}

// Call this last: the buffer is moved out while w and h keep their values, so drawing afterwards
// would index storage that may be gone.
TextureId Pixels::put(Textures& textures, const std::string& name) {
    return textures.put(name, w, h, std::move(rgba));
}

}  // namespace content::ui
