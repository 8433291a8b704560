// Fade-on-show effects for front-end panels: each time its object is shown, the image on that
// object cross-fades from its own opacity to a target, in game time (frozen while paused).
#pragma once

#include "engine/component.h"

namespace engine {
class Image;
}

namespace game {

// The shared mechanism: the image's own alpha is kept, and the fade scales it.
class PanelFade : public engine::Component {
public:
    float fade() const { return current_; }  // the scale applied to the image's alpha now

    void awake() override;
    void on_enable() override;
    void update() override;

protected:
    PanelFade(float target, float seconds) : target_(target), seconds_(seconds) {}

private:
    void apply();

    float target_;
    float seconds_;
    engine::Image* image_ = nullptr;
    float base_alpha_ = 1.0f;  // the image's alpha as built
    float current_ = 1.0f;
    float elapsed_ = 0.0f;
};

// Settles a panel's backdrop to half its opacity over 1.5 seconds.
class PanelFadeIn : public PanelFade {
public:
    PanelFadeIn() : PanelFade(0.5f, 1.5f) {}
};

// Clears a cover image away over 1 second.
class PanelFadeOut : public PanelFade {
public:
    PanelFadeOut() : PanelFade(0.0f, 1.0f) {}
};

}  // namespace game
