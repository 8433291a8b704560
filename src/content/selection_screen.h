// The location and level selection panel of the menu scene: six location buttons and a grid of
// 15 level buttons a page, wired to its Level_Selection.
#pragma once

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace game {
class Level_Selection;
}

namespace content {

// Creates the inactive full-screen panel "LevelSelectionPanel" under `canvas`. Its back buttons
// return to `menu`, the screen it was opened from.
game::Level_Selection& build_selection_panel(engine::Scene& s, engine::GameObject& canvas,
                                             engine::GameObject& menu);

}  // namespace content
