// The menu scene "MainMenu": the main menu panel with its coin panel and coins video, the
// loadout store and selection panels, settings with the two sound switches, the exit dialog,
// the video dialogs, the loading cover and the menu music. Laid out for a phone in landscape.
#pragma once

#include <memory>

namespace engine {
class Scene;
struct AudioClip;
}  // namespace engine
namespace game {
class Menu_Controller;
}

namespace content {

// Builds the whole scene; returns the menu's controller.
game::Menu_Controller& build_menu_scene(engine::Scene& scene);

// The menu music: a generated loop of about ten seconds, made once per process.
std::shared_ptr<const engine::AudioClip> menu_music();

}  // namespace content
