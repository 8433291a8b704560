// The scene "HudLayoutEditor": a still mission view of the location last chosen, the whole HUD
// over it, and the layout editor above that with its tools: the three layouts, grid snap,
// opacity of the selected item, reset, and "HudLayoutDone" back to the scene that opened it.
#pragma once

namespace engine {
class Scene;
}
namespace game {
class HudLayoutEditor;
}

namespace content {

game::HudLayoutEditor& build_hud_layout_editor_scene(engine::Scene& scene);

}  // namespace content
