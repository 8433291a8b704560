/*
 * Moves the settings between the preference store and the widgets, in both directions. Slider,
 * toggle, button and key edits all go through change, which reads the store afresh, edits that
 * copy, writes it and shows the result, so the screen keeps no settings of its own. Key capture is
 * a state beside this: StartKeyCapture enters it, update waits for the key, and CancelKeyCapture
 * leaves it, also after a key has been taken.
 */
#include "game/frontend/settings_screen.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <fmt/format.h>

#include "engine/audio.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/slider.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "game/state/keys.h"

namespace game {

const char* fps_cap_label(int cap) {
    // Every cap other than 30 and 60 reads as unlimited.
    return cap == 30 ? "30" : cap == 60 ? "60" : "UNLIMITED";
}

const char* graphics_label(GraphicsQuality q) {
    return q == GraphicsQuality::low ? "LOW" : "HIGH";
}

const char* action_caption(kit::KeyAction a) {
    // Indexed by the action's numeric value, so the order here must follow kit::KeyAction.
    static constexpr const char* kCaptions[kit::kKeyActions] = {
        "Move forward", "Move back", "Move left", "Move right",    "Run",  "Crouch", "Jump",
        "Fire",         "Reload",    "Pick up",   "Switch weapon", "Zoom", "Grenade"};
    return kCaptions[int(a)];
}

std::string key_label(engine::Key key) {
    std::string s(engine::key_name(key));
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void SettingsScreen::awake() {
    // scale is the widget's units per stored unit: a volume slider at 75 is stored as 75 / 100 =
    // 0.75, and show multiplies it back. An unwired widget is skipped.
    auto slider = [this](engine::Slider* s, auto field, float scale) {
        if (!s) return;
        s->on_value_changed.push_back([this, field, scale](float v) {
            change([&](Settings& st) { st.*field = v / scale; });
        });
    };
    slider(lookTouch, &Settings::look_speed_touch, 1.0f);
    slider(lookMouse, &Settings::look_speed_mouse, 1.0f);
    slider(lookPad, &Settings::look_speed_pad, 1.0f);
    slider(effectsVolume, &Settings::effects_volume, 100.0f);
    slider(musicVolume, &Settings::music_volume, 100.0f);
    auto toggle = [this](engine::Toggle* t, bool Settings::*field) {
        if (!t) return;
        t->on_value_changed.push_back(
            [this, field](bool on) { change([&](Settings& st) { st.*field = on; }); });
    };
    toggle(invertLook, &Settings::invert_look);
    toggle(aimAssist, &Settings::aim_assist);
    toggle(showFps, &Settings::show_fps);
}

void SettingsScreen::on_enable() {
    show();
}

void SettingsScreen::show() {
    const Settings s = Settings::read(world().prefs());
    // While this is set, change returns at once, so a handler run by the widgets below cannot
    // write the store or call show again.
    showing_ = true;
    if (lookTouch) lookTouch->set_value(s.look_speed_touch, false);
    if (lookMouse) lookMouse->set_value(s.look_speed_mouse, false);
    if (lookPad) lookPad->set_value(s.look_speed_pad, false);
    if (effectsVolume) effectsVolume->set_value(s.effects_volume * 100.0f, false);
    if (musicVolume) musicVolume->set_value(s.music_volume * 100.0f, false);
    if (invertLook) invertLook->set_is_on(s.invert_look, false);
    if (aimAssist) aimAssist->set_is_on(s.aim_assist, false);
    if (showFps) showFps->set_is_on(s.show_fps, false);
    if (fpsCapText) fpsCapText->text = fps_cap_label(s.fps_cap);
    if (graphicsText) graphicsText->text = graphics_label(s.graphics);
    for (int a = 0; a < kit::kKeyActions; ++a)
        if (keyTexts[std::size_t(a)])
            keyTexts[std::size_t(a)]->text = key_label(s.keys[kit::KeyAction(a)]);
    showing_ = false;
}

void SettingsScreen::change(const std::function<void(Settings&)>& edit) {
    if (showing_) return;
    Settings s = Settings::read(world().prefs());
    edit(s);
    s.write(world().prefs());
    show();  // a stepped or clamped value shows as stored
}

void SettingsScreen::ButtonClick() {
    if (btnSound && get(world().prefs(), keys::sound) == 1) btnSound->play();
}

void SettingsScreen::CycleFpsCap() {
    ButtonClick();
    change([](Settings& s) {
        // A stored cap that is not in the list gives index 0; otherwise the next one is taken, and
        // the modulo wraps the end: with three caps, the last at index 2 gives 3 % 3 = 0.
        const int* at = std::find(std::begin(kFpsCaps), std::end(kFpsCaps), s.fps_cap);
        const std::ptrdiff_t i = at == std::end(kFpsCaps) ? 0 : at - std::begin(kFpsCaps) + 1;
        s.fps_cap = kFpsCaps[std::size_t(i) % std::size(kFpsCaps)];
    });
}

void SettingsScreen::CycleGraphics() {
    ButtonClick();
    change([](Settings& s) {
        s.graphics =
            s.graphics == GraphicsQuality::low ? GraphicsQuality::high : GraphicsQuality::low;
    });
}

void SettingsScreen::ResetDefaults() {
    ButtonClick();
    // Ends a waiting key row first, so the next key pressed does not alter the fresh defaults.
    CancelKeyCapture();
    change([](Settings& s) { s = Settings{}; });
}

void SettingsScreen::OpenHudLayout() {
    ButtonClick();
    if (openHudLayout) openHudLayout();
}

void SettingsScreen::StartKeyCapture(kit::KeyAction action) {
    ButtonClick();
    capturing_ = int(action);
    // Paired with take_keys(false) in CancelKeyCapture; every way out of a capture, including
    // on_disable, has to pass through there.
    world().ui().take_keys(true);
    if (keyPromptText)
        keyPromptText->text =
            fmt::format("Press a key for {} (Esc cancels)", action_caption(action));
    if (keyPrompt) keyPrompt->set_active(true);
}

void SettingsScreen::CancelKeyCapture() {
    capturing_ = -1;
    world().ui().take_keys(false);
    if (keyPrompt) keyPrompt->set_active(false);
}

void SettingsScreen::update() {
    if (!capturing()) return;
    const engine::Input& in = world().input();
    // On release, as the back key acts everywhere: the screen's own back sees nothing of it.
    if (in.key_up(engine::Key::back)) {
        CancelKeyCapture();
        return;
    }
    // If several keys go down in one frame, the lowest in enum order is taken. Back and home can
    // never be bound.
    for (int k = 0; k < int(engine::Key::count); ++k) {
        const auto key = engine::Key(k);
        if (key == engine::Key::back || key == engine::Key::home || !in.key_down(key)) continue;
        const auto action = kit::KeyAction(capturing_);
        change([&](Settings& s) {
            // A key another action has goes to this one, and that one takes this one's key.
            for (engine::Key& other : s.keys.keys)
                if (other == key) other = s.keys[action];
            // Has to follow the loop, which still needs this action's old key. With Jump on Space
            // and Fire on F, pressing F for Jump leaves Jump on F and Fire on Space.
            s.keys[action] = key;
        });
        // change has already refreshed the captions of both swapped rows; this only ends the
        // waiting.
        CancelKeyCapture();
        return;
    }
}

}  // namespace game
