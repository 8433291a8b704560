/*
 * Lets the player move, resize and fade the HUD's controls, with a layout for each screen class
 * and slot. A slot's layout is loaded into the placer; a press selects an item, drags only preview
 * it, and the lift either stores the new rectangle through save or puts the old one back.
 * late_update then lays the frames and handles over wherever the placer has the items. The layout
 * store, the placer and the status text may each be unset, and the steps that need them are
 * skipped.
 */
#include "game/frontend/hud_layout_editor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/world.h"
#include "game/state/hud_layouts.h"
#include "game/state/keys.h"

namespace game {

using engine::Rect;
using kit::HudItemKind;

void open_hud_layout_editor(engine::World& world) {
    const std::string from = world.scene_name();
    // Opened from the editor itself or before any scene is loaded, there is no useful scene to
    // return to, so the main menu stands in.
    HudLayoutEditor::returnScene =
        from.empty() || from == kHudLayoutEditorScene ? kMainMenuScene : from;
    world.load_scene(kHudLayoutEditorScene);
}

namespace {

// Tints over the items: each one shows where it takes touches, the selected one stands out.
constexpr engine::Colour kFrame = engine::rgb(90, 170, 255, 70);
constexpr engine::Colour kSelectedFrame = engine::rgb(250, 200, 60, 110);
constexpr engine::Colour kRefusedFrame = engine::rgb(235, 70, 60, 130);

// Rounds to the nearest grid line: with a grid of 10, 37 becomes 40 and 33 becomes 30.
float snap(float v, float grid) {
    return std::round(v / grid) * grid;
}

}  // namespace

void HudLayoutEditor::start() {
    world().time().time_scale = 0.0f;  // the mission view stands still under the HUD
    screen_ = kit::screen_class(world().screen_size());
    slot_ = layouts ? layouts->active_slot() : 0;
    show_slot(slot_);
}

// Game time runs again however the scene is left, not only through done.
void HudLayoutEditor::on_destroy() {
    world().time().time_scale = 1.0f;
}

void HudLayoutEditor::show_slot(int slot) {
    // A slot out of range becomes the nearest valid one, and it is made active at once, whether or
    // not anything is edited.
    slot_ = std::clamp(slot, 0, HudLayouts::kSlots - 1);
    if (layouts) layouts->set_active_slot(slot_);
    if (placer) placer->use(layouts ? layouts->load(screen_, slot_) : kit::HudLayout{});
    for (std::size_t i = 0; i < slot_marks.size(); ++i)
        slot_marks[i]->visible = int(i) == slot_;
    refusal_.clear();
    show_status();
}

void HudLayoutEditor::toggle_grid() {
    grid_snap = !grid_snap;
    if (grid_label) grid_label->text = grid_snap ? "GRID ON" : "GRID OFF";
}

void HudLayoutEditor::change_opacity(float by) {
    if (!selected_ || !placer) return;
    // Edits a copy; save then stores it and hands it back to the placer.
    kit::HudLayout layout = placer->layout();
    kit::HudItemSetting& s = layout.items[selected_->name];
    // Whole tenths, so that steps up and down meet again.
    s.opacity = std::clamp(std::round((s.opacity + by) * 10.0f) / 10.0f, kLeastOpacity, 1.0f);
    save(std::move(layout));
}

void HudLayoutEditor::reset() {
    // An empty layout drops every item's own setting, for the current screen class and slot.
    save({});
}

void HudLayoutEditor::done() {
    world().time().time_scale = 1.0f;
    world().load_scene(returnScene.empty() ? kMainMenuScene : returnScene);
}

void HudLayoutEditor::save(kit::HudLayout layout) {
    // Stored first, because the next line moves the layout away.
    if (layouts) layouts->save(screen_, slot_, layout);
    if (placer) placer->use(std::move(layout));
    refusal_.clear();
    show_status();
}

void HudLayoutEditor::show_status() {
    if (!status) return;
    // A refusal outranks the selected item's read-out until it is cleared by a press, a save or a
    // slot change.
    if (!refusal_.empty()) {
        status->text = refusal_;
    } else if (selected_ && placer) {
        // An item without a setting of its own reads as 100%.
        const kit::HudItemSetting* s = placer->layout().find(selected_->name);
        status->text = fmt::format("{}  {}%", selected_->name,
                                   int(std::lround((s ? s->opacity : 1.0f) * 100.0f)));
    } else {
        status->text = "Drag a control; its corner resizes it";
    }
}

// Buttons and read-outs lie on the touch areas, so they are found first; the smallest wins.
const kit::HudPlacer::Item* HudLayoutEditor::item_at(glm::vec2 p, Grip& grip) const {
    if (!placer) return nullptr;
    const kit::HudPlacer::Item* best = nullptr;
    float best_area = 0.0f;
    for (const kit::HudPlacer::Item& item : placer->items()) {
        const Rect r = placer->rect_of(item);
        if (!r.contains(p)) continue;
        // The factor ranks a zone behind other kinds: a 100 x 100 button counts 10,000, while a 50
        // x 50 zone, though smaller, counts 2.5 billion.
        const float area = r.w * r.h * (item.kind == HudItemKind::zone ? 1e6f : 1.0f);
        if (!best || area < best_area) {
            best = &item;
            best_area = area;
        }
    }
    if (best) {
        const Rect r = placer->rect_of(*best);
        // The resize corner is capped at 35% of each side, which leaves room to grab a small item
        // for moving: 200 x 60 gives a corner of 40 x 21.
        const glm::vec2 corner{std::min(40.0f, r.w * 0.35f), std::min(40.0f, r.h * 0.35f)};
        grip =
            p.x >= r.x + r.w - corner.x && p.y >= r.y + r.h - corner.y ? Grip::resize : Grip::move;
    }
    return best;
}

Rect HudLayoutEditor::wanted(glm::vec2 finger) const {
    // Measured from the press and the starting rectangle, not from the last event, so rounding to
    // the grid does not build up over a drag.
    const glm::vec2 d = finger - press_;
    Rect r = from_;
    if (grip_ == Grip::move) {
        r.x += d.x;
        r.y += d.y;
        if (grid_snap) {
            r.x = snap(r.x, kGrid);
            r.y = snap(r.y, kGrid);
        }
    } else {
        // Resizing moves only the bottom right corner; the top left stays put.
        glm::vec2 far = from_.max() + d;
        if (grid_snap) far = {snap(far.x, kGrid), snap(far.y, kGrid)};
        r.w = far.x - r.x;
        r.h = far.y - r.y;
    }
    return placer->fit(*dragged_, r);
}

void HudLayoutEditor::on_pointer_down(const engine::PointerEvent& ev) {
    if (dragged_ || !placer) return;  // one item at a time; a second finger changes nothing
    Grip grip = Grip::move;
    const kit::HudPlacer::Item* item = item_at(ev.position, grip);
    if (!item) return;
    // Both point into the placer's items. The selection outlasts the lift, so change_opacity still
    // has its target.
    dragged_ = selected_ = item;
    finger_ = ev.touch_id;
    grip_ = grip;
    press_ = ev.position;
    from_ = now_ = placer->rect_of(*item);
    moved_ = false;
    refusal_.clear();
    show_status();
}

void HudLayoutEditor::on_drag(const engine::PointerEvent& ev) {
    if (!dragged_ || ev.touch_id != finger_) return;
    now_ = wanted(ev.position);
    moved_ = moved_ || now_ != from_;
    placer->show_at(*dragged_, now_);
}

void HudLayoutEditor::on_pointer_up(const engine::PointerEvent& ev) {
    if (!dragged_ || ev.touch_id != finger_) return;
    // Worked out afresh, since the finger may lift away from the last drag event; wanted reads
    // dragged_, so this comes before it is cleared.
    now_ = wanted(ev.position);
    const kit::HudPlacer::Item* item = dragged_;
    dragged_ = nullptr;
    // With the grid on, a still finger can yield a changed rectangle, as an item at 37 snaps to
    // 40. The travel test keeps such a tap from moving it.
    if (now_ == from_ || (!moved_ && glm::length(ev.position - press_) < 1.0f)) {
        placer->apply();  // a tap only selects
        return;
    }
    if (placer->covers_another(*item, now_)) {
        placer->apply();  // back where it was
        refusal_ = fmt::format("{} cannot lie on another control", item->name);
        show_status();
        return;
    }
    kit::HudLayout layout = placer->layout();
    layout.items[item->name].place = kit::place_of(now_, world().canvas_size());
    save(std::move(layout));
}

void HudLayoutEditor::late_update() {
    if (!placer) return;
    // A window reshaped into another class edits that class's layouts from here on.
    if (const kit::ScreenClass now = kit::screen_class(world().screen_size()); now != screen_) {
        screen_ = now;
        // The drag's starting rectangle belongs to the old layout, so the drag is dropped and the
        // finger's later events are ignored.
        dragged_ = nullptr;
        show_slot(slot_);
    }
    const auto& items = placer->items();
    // Frames and handles match items by index; items beyond the end of either list go without.
    for (std::size_t i = 0; i < items.size() && i < frames.size(); ++i) {
        const Rect r = placer->rect_of(items[i]);
        frames[i]->place(engine::Anchor::top_left, r.min(), {r.w, r.h});
        const bool refused = !refusal_.empty() && selected_ == &items[i];
        frames[i]->colour = refused                  ? kRefusedFrame
                            : selected_ == &items[i] ? kSelectedFrame
                                                     : kFrame;
        if (i < handles.size()) {
            // A 100 x 40 item gets a handle of 14, the least of 24, 35 and 14, which stays inside
            // the corner that item_at takes as the resize grip.
            const float side = std::min({24.0f, r.w * 0.35f, r.h * 0.35f});
            handles[i]->place(engine::Anchor::top_left, r.max() - glm::vec2(side), glm::vec2(side));
            handles[i]->colour = frames[i]->colour;
        }
    }
}

}  // namespace game
