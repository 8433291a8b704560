/*
 * Each late_update first acts on the button picked a frame earlier, then picks the one for the
 * next frame.
 */
#include "game/frontend/back_key.h"

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace game {

namespace {
bool pressable(const engine::Button* b) {
    return b && b->interactable && b->is_active_and_enabled();
}
}  // namespace

engine::Button* BackKey::pick() const {
    // One shown blocker cancels the whole pick, pause included; null entries are skipped.
    for (const engine::GameObject* b : blockers)
        if (b && b->active_in_hierarchy()) return nullptr;
    for (engine::Button* b : buttons)
        if (pressable(b)) return b;
    if (pressable(pause) && world().time().time_scale > 0.0f) return pause;
    return nullptr;
}

void BackKey::late_update() {
    const engine::Input& in = world().input();
    // Tested again, because this frame's updates may have hidden or disabled the button since it
    // was picked.
    if (pressable(ready_)) {
        const bool pad_back = in.pad_button_up(engine::PadButton::b) && ready_ != pause;
        const bool pad_start = in.pad_button_up(engine::PadButton::start) && pause;
        const bool leaving = in.went_to_background() && ready_ == pause;
        if (in.key_up(engine::Key::back) || pad_back || pad_start || leaving) ready_->click();
    }
    ready_ = pick();
}

}  // namespace game
