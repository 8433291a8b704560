// What of the player's settings belongs to the whole run rather than to a scene: the volumes of
// effects and music, the frame-rate cap and the frames-a-second read-out in the screen's top
// left corner. Lives in the overlay, so it outlives every scene; applies at start and again
// whenever the settings are written.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"

namespace engine {
class World;
}

namespace game {

class SettingsApplier : public engine::Component {
public:
    void start() override { apply(); }
    void update() override;
    void on_gui(engine::Gui& gui) override;
    void apply();

    const std::string& fps_text() const { return fps_text_; }  // empty while hidden

private:
    std::uint64_t applied_ = 0;
    bool show_fps_ = false;
    int frames_ = 0;
    double since_ = 0.0;  // real seconds counted into frames_
    std::string fps_text_;
};

// Puts the one applier into the world's overlay (once).
SettingsApplier& install_settings(engine::World& world);

}  // namespace game
