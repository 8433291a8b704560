// The HUD layout editor: over a still mission view, the player drags the HUD's controls and
// read-outs, resizes them by their corner, sets each one's opacity, snaps to a grid, switches
// among the three layouts and resets one. Every drop is kept in the store at once for the
// screen's class. A drop that would lay a control on another is refused: it goes back.
#pragma once

#include <string>
#include <vector>

#include "engine/ui.h"
#include "kit/hud_layout.h"

namespace engine {
class World;
}

namespace game {

class HudLayouts;

inline constexpr const char* kHudLayoutEditorScene = "HudLayoutEditor";

// Opens the editor; its "HudLayoutDone" (and the back key) load the scene that was open.
void open_hud_layout_editor(engine::World& world);

// The editor's touch surface: covers the screen above the HUD, so no touch reaches a control.
class HudLayoutEditor : public engine::UIElement {
public:
    static inline std::string returnScene;  // where "HudLayoutDone" goes; set by the opener
    static constexpr float kGrid = 20.0f;   // canvas units
    static constexpr float kOpacityStep = 0.1f;
    static constexpr float kLeastOpacity = 0.2f;  // a control never vanishes while it takes touches

    kit::HudPlacer* placer = nullptr;
    HudLayouts* layouts = nullptr;
    bool grid_snap = true;
    engine::Text* status = nullptr;      // the selected item and its opacity, or why a drop failed
    engine::Text* grid_label = nullptr;  // "GRID ON" / "GRID OFF"
    std::vector<engine::Image*> slot_marks;  // lit under the layout in use, one per slot
    std::vector<engine::Image*> frames;      // one per placer item, in its order
    std::vector<engine::Image*> handles;     // the resize corner of each item

    HudLayoutEditor() { raycast_target = true; }

    int slot() const { return slot_; }
    const kit::HudPlacer::Item* selected() const { return selected_; }

    void show_slot(int slot);  // the layout in use becomes `slot`, shown at once
    void toggle_grid();
    void change_opacity(float by);  // of the selected item
    void reset();                   // the shown layout back to the HUD as built
    void done();

    void start() override;
    void late_update() override;  // frames follow the items
    void on_destroy() override;
    bool handles_pointer() const override { return true; }
    void on_pointer_down(const engine::PointerEvent& ev) override;
    void on_drag(const engine::PointerEvent& ev) override;
    void on_pointer_up(const engine::PointerEvent& ev) override;

private:
    enum class Grip { move, resize };
    const kit::HudPlacer::Item* item_at(glm::vec2 p, Grip& grip) const;
    engine::Rect wanted(glm::vec2 finger) const;
    void save(kit::HudLayout layout);
    void show_status();

    int slot_ = 0;
    kit::ScreenClass screen_ = kit::ScreenClass::narrow_phone;
    const kit::HudPlacer::Item* selected_ = nullptr;
    const kit::HudPlacer::Item* dragged_ = nullptr;
    int finger_ = 0;
    Grip grip_ = Grip::move;
    glm::vec2 press_{0.0f};
    engine::Rect from_{};  // the dragged item's rectangle when the finger landed
    engine::Rect now_{};
    bool moved_ = false;
    std::string refusal_;
};

}  // namespace game
