// The loadout store panel of the menu scene: four tabs, weapon slots, supply items, the coin
// panel and the video dialogs, wired to its Weapons_Selection.
#pragma once

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace game {
class Weapons_Selection;
}

namespace content {

inline constexpr const char* kStorePanelName = "StorePanel";

// Creates the inactive full-screen panel "StorePanel" under `canvas`. "Next" hands over to the
// scene's "LevelSelectionPanel" and "Back" to its "MainMenuPanel"; both are looked up when first
// needed, so the menu may build them before or after the store.
game::Weapons_Selection& build_store_panel(engine::Scene& s, engine::GameObject& canvas);

}  // namespace content
