/*
 * Builds the HUD layout editor on top of a mission view of the location last chosen. The mission
 * view is built first, then the editor component is connected to the scene's HudPlacer and the
 * world's HudLayouts, and each HUD item gets a frame and a corner image. The tool buttons hold no
 * state of their own: their listeners call the editor, which also keeps pointers to the images,
 * the grid label and the status text.
 */
#include "content/hud_layout_editor_scene.h"

#include <algorithm>
#include <string>

#include "content/mission_scene.h"
#include "content/ui_kit.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/back_key.h"
#include "game/frontend/hud_layout_editor.h"
#include "game/frontend/level_selection.h"
#include "game/state/hud_layouts.h"
#include "game/state/keys.h"
#include "kit/hud_layout.h"

namespace content {

using namespace engine;

namespace {

// The location the player last chose, else the first one.
std::string viewed_location(World& world) {
    // A name already chosen in this run wins over the stored index, which is clamped so that a
    // negative or too large value still names a location.
    if (!game::Level_Selection::loadedLevelName.empty())
        return game::Level_Selection::loadedLevelName;
    const int i = std::clamp(get(world.prefs(), game::keys::isScene_Selected), 0,
                             int(game::kLocations.size()) - 1);
    return game::kLocations[std::size_t(i)];
}

}  // namespace

game::HudLayoutEditor& build_hud_layout_editor_scene(Scene& s) {
    // This has to come before the loop over the placer's items: only items present at that moment
    // get a frame and a corner.
    build_mission_view(s, viewed_location(s.world()));

    GameObject& canvas = ui::canvas(s, "HudLayoutCanvas", 40);
    GameObject& surface = s.create("HudLayoutSurface", &canvas);
    auto& editor = surface.add<game::HudLayoutEditor>();
    editor.place(Anchor::stretch, {0, 0}, {0, 0});
    editor.placer = &kit::HudPlacer::ensure(s);
    editor.layouts = &game::HudLayouts::of(s.world());

    // A tint over every item, and its resize corner; drawn under the tools.
    for (const kit::HudPlacer::Item& item : editor.placer->items()) {
        Image& frame = ui::image(s, canvas, "Frame" + item.name, Anchor::top_left, {0, 0}, {0, 0},
                                 Colour(0.0f));
        // Frames and corners take no touches, so they do not get in the way of the editor surface
        // beneath them.
        frame.raycast_target = false;
        Image& handle = ui::image(s, canvas, "Corner" + item.name, Anchor::top_left, {0, 0}, {0, 0},
                                  Colour(0.0f));
        handle.raycast_target = false;
        // One push to each list per item keeps them in step: entry i of both belongs to item i of
        // the placer.
        editor.frames.push_back(&frame);
        editor.handles.push_back(&handle);
    }

    // The tools sit mid-screen, clear of the corners where the thumbs' controls are; their
    // box takes no touch, so an item under it can still be dragged out.
    GameObject& tools = ui::panel(s, canvas, "HudLayoutTools", Anchor::centre, {0, -35}, {900, 206},
                                  rgb(14, 20, 28, 200));
    tools.get<Image>()->raycast_target = false;
    for (int i = 0; i < game::HudLayouts::kSlots; ++i) {
        // Buttons are 200 wide with a gap of 15: slot 0 starts at 20, slot 1 at 235, slot 2 at
        // 450.
        const float x = 20.0f + float(i) * 215.0f;
        const std::string name = "Layout" + std::to_string(i);
        // The slot number is captured by value because the loop variable is gone when the button
        // is pressed; the editor is captured by reference and must outlive the buttons.
        ui::button(
            s, tools, name, game::HudLayouts::kSlotNames[std::size_t(i)], Anchor::top_left, {x, 16},
            {200, 60}, [&editor, i] { editor.show_slot(i); }, ui::kButtonDark);
        Image& mark =
            ui::image(s, tools, name + "Mark", Anchor::top_left, {x, 78}, {200, 6}, ui::kAccent);
        mark.raycast_target = false;
        editor.slot_marks.push_back(&mark);
    }
    // The name "HudLayoutDone" is looked up again below to bind the back key, so both places must
    // use the same text.
    ui::button(s, tools, "HudLayoutDone", "DONE", Anchor::top_right, {-20, 16}, {200, 60},
               [&editor] { editor.done(); });
    Button& grid = ui::button(
        s, tools, "GridSnap", "GRID ON", Anchor::top_left, {20, 96}, {200, 60},
        [&editor] { editor.toggle_grid(); }, ui::kButtonDark);
    editor.grid_label = &ui::label_of(grid);
    ui::button(
        s, tools, "OpacityLess", "-", Anchor::top_left, {235, 96}, {80, 60},
        [&editor] { editor.change_opacity(-game::HudLayoutEditor::kOpacityStep); },
        ui::kButtonDark);
    ui::button(
        s, tools, "OpacityMore", "+", Anchor::top_left, {330, 96}, {80, 60},
        [&editor] { editor.change_opacity(game::HudLayoutEditor::kOpacityStep); }, ui::kButtonDark);
    ui::text(s, tools, "OpacityCaption", "OPACITY", Anchor::top_left, {425, 96}, {200, 60}, 26,
             TextAlign::left);
    ui::button(
        s, tools, "ResetLayout", "RESET", Anchor::top_right, {-20, 96}, {200, 60},
        [&editor] { editor.reset(); }, ui::kButtonDark);
    editor.status =
        &ui::text(s, tools, "HudLayoutStatus", "", Anchor::bottom, {0, -6}, {860, 44}, 28);

    // The back key is "DONE".
    canvas.add<game::BackKey>().buttons.push_back(tools.find_child("HudLayoutDone")->get<Button>());
    return editor;
}

}  // namespace content
