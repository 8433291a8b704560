/*
 * Carries the run-wide settings from the stored preferences to the engine: two volume buses, the
 * frame-rate cap and the particle switch. update compares a generation counter each frame and
 * applies again when it has moved, so whoever writes the settings needs no link to this component.
 * The read-out text is reset by apply, refreshed by update and drawn by on_gui.
 */
#include "game/frontend/settings_applier.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/audio_device.h"
#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/state/settings.h"

namespace game {

void SettingsApplier::apply() {
    applied_ = Settings::generation();
    const Settings s = Settings::read(world().prefs());
    world().audio().set_bus_volume(engine::AudioBus::effects, s.effects_volume);
    world().audio().set_bus_volume(engine::AudioBus::music, s.music_volume);
    world().platform().set_fps_cap(s.fps_cap);
    world().show_particles = s.graphics != GraphicsQuality::low;
    // Only a flip of the switch restarts the count, so writing another setting leaves a running
    // read-out alone.
    if (show_fps_ != s.show_fps) {
        show_fps_ = s.show_fps;
        frames_ = 0;
        since_ = 0.0;
        fps_text_ = show_fps_ ? "-- FPS" : "";
    }
}

void SettingsApplier::update() {
    if (applied_ != Settings::generation()) apply();
    if (!show_fps_) return;
    // Frames shown over the last half second of real time, so a pause does not stop it.
    ++frames_;
    since_ += world().time().unscaled_delta_time();
    if (since_ >= 0.5) {
        // since_ is at least 0.5 here, so the divisor is never zero; 31 frames in 0.516 s show as
        // 60.
        fps_text_ = fmt::format("{} FPS", int(std::lround(frames_ / since_)));
        frames_ = 0;
        since_ = 0.0;
    }
}

void SettingsApplier::on_gui(engine::Gui& gui) {
    if (fps_text_.empty()) return;
    const float px = std::max(14.0f, float(gui.screen_size().y) / 48.0f);
    gui.label({6.0f, 2.0f, px * 6.0f, px * 1.3f}, fps_text_, px, {0.6f, 1.0f, 0.6f, 1.0f},
              engine::TextAlign::left);
}

SettingsApplier& install_settings(engine::World& world) {
    engine::Scene& overlay = world.overlay();
    // A repeated call returns the applier already in place.
    if (engine::GameObject* o = overlay.find_any("Settings"))
        if (auto* a = o->get<SettingsApplier>()) return *a;
    return overlay.create("Settings").add<SettingsApplier>();
}

}  // namespace game
