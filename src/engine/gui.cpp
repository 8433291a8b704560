#include "engine/gui.h"

namespace engine {

ScreenDraw& Gui::push(ScreenDraw::Kind kind, Rect r) {
    ScreenDraw& d = out_->emplace_back();
    d.kind = kind;
    d.rect = r;
    d.rotation_degrees = rotation_;
    d.pivot = pivot_;
    return d;
}

void Gui::draw_texture(Rect r, TextureId texture, Colour colour) {
    ScreenDraw& d = push(ScreenDraw::Kind::quad, r);
    d.texture = texture;
    d.colour = colour;
}

void Gui::label(Rect r, std::string_view text, float font_px, Colour colour, TextAlign align) {
    ScreenDraw& d = push(ScreenDraw::Kind::text, r);
    d.text = texts_ ? texts_->take(text) : std::string(text);
    d.font_px = font_px;
    d.colour = colour;
    d.align = align;
}

bool Gui::button(Rect r, std::string_view text) {
    draw_texture(r, kNoTexture, Colour(0.15f, 0.18f, 0.22f, 0.85f));
    label(r, text, r.h * 0.45f);
    for (const Touch& t : input_->touches())
        if (t.phase == TouchPhase::ended && r.contains(t.position) && r.contains(t.start))
            return true;
    return false;
}

void Gui::rotate_about_pivot(float degrees, glm::vec2 pivot) {
    rotation_ += degrees;
    pivot_ = pivot;
}

}  // namespace engine
