// Immediate-mode screen drawing for on_gui: textures, labels and buttons in window pixels,
// with an optional rotation about a pivot (a compass, a radar sweep).
#pragma once

#include <string_view>
#include <vector>

#include "engine/draw_list.h"
#include "engine/input.h"

namespace engine {

class Gui {
public:
    Gui(std::vector<ScreenDraw>& out, const Input& input, glm::ivec2 screen,
        TextBuffers* texts = nullptr)
        : out_(&out), input_(&input), screen_(screen), texts_(texts) {}

    glm::ivec2 screen_size() const { return screen_; }
    void draw_texture(Rect r, TextureId texture, Colour colour = Colour(1.0f));
    void label(Rect r, std::string_view text, float font_px = 22.0f, Colour colour = Colour(1.0f),
               TextAlign align = TextAlign::centre);
    // True in the frame a touch lifts inside `r` after landing inside it.
    bool button(Rect r, std::string_view text);
    // Following draws turn clockwise by `degrees` about `pivot` until reset_rotation().
    void rotate_about_pivot(float degrees, glm::vec2 pivot);
    void reset_rotation() { rotation_ = 0.0f; }

private:
    ScreenDraw& push(ScreenDraw::Kind kind, Rect r);
    std::vector<ScreenDraw>* out_;
    const Input* input_;
    glm::ivec2 screen_;
    TextBuffers* texts_;
    float rotation_ = 0.0f;
    glm::vec2 pivot_{0.0f};
};

}  // namespace engine
