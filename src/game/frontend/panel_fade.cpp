#include "game/frontend/panel_fade.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace game {

void PanelFade::awake() {
    image_ = game_object().get<engine::Image>();
    if (!image_) {
        engine::log::warning("Panel fade: [no image] \"{}\" has no image to fade; left as it is",
                             game_object().name);
        return;
    }
    base_alpha_ = image_->colour.a;
}

void PanelFade::on_enable() {
    // Every showing plays the whole fade, so a panel shown again looks the same as the first time.
    elapsed_ = 0.0f;
    current_ = 1.0f;
    apply();
}

void PanelFade::update() {
    if (!image_ || elapsed_ >= seconds_) return;
    elapsed_ = std::min(seconds_, elapsed_ + world().time().delta_time());
    current_ = 1.0f + (target_ - 1.0f) * (elapsed_ / seconds_);
    apply();
}

void PanelFade::apply() {
    if (image_) image_->colour.a = base_alpha_ * current_;
}

}  // namespace game
