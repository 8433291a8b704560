#include "game/frontend/loading.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace game {

void Loading::on_enable() {
    // UI images are drawn upright, so the spinner draws its own image, turned.
    image_ = game_object().get<engine::Image>();
    if (image_) image_->visible = false;
}

void Loading::on_disable() {
    if (image_) image_->visible = true;
}

void Loading::update() {
    // One degree a frame about its own z axis, negative sense: the speed follows the frame rate.
    transform().set_local_rotation(transform().local_rotation() *
                                   glm::angleAxis(glm::radians(-1.0f), glm::vec3(0, 0, 1)));
}

float Loading::angle_degrees() const {
    float a = -glm::degrees(glm::roll(transform().local_rotation()));
    return a < 0 ? a + 360.0f : a;
}

void Loading::on_gui(engine::Gui& gui) {
    if (!image_) return;
    engine::Rect r = image_->rect().scaled(world().ui_scale());
    engine::Colour c = image_->colour * image_->tint;
    c.a *= image_->effective_alpha();
    gui.rotate_about_pivot(angle_degrees(), r.centre());
    gui.draw_texture(r, image_->sprite, c);
    gui.reset_rotation();
}

}  // namespace game
