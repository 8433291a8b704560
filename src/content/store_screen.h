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

// Where the store's buttons lead.
struct StoreExits {
    engine::GameObject& mainMenu;        // "Back"
    engine::GameObject& levelSelection;  // "Next", after the loading cover
};

// Creates the inactive full-screen panel "StorePanel" under `canvas`.
game::Weapons_Selection& build_store_panel(engine::Scene& s, engine::GameObject& canvas,
                                           const StoreExits& exits);

}  // namespace content
