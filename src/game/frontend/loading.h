// The spinning indicator of the front end's loading panels. Turns its object a fixed step every
// frame and draws the object's image turned with it.
#pragma once

#include "engine/component.h"

namespace engine {
class Image;
}

namespace game {

class Loading : public engine::Component {
public:
    void on_enable() override;
    void on_disable() override;
    void update() override;
    void on_gui(engine::Gui& gui) override;

    float angle_degrees() const;  // clockwise on screen, 0 to 360

private:
    engine::Image* image_ = nullptr;  // drawn turned by on_gui instead of flat by the UI
};

}  // namespace game
