// The settings screen's rows besides the two sound switches: look speeds (touch and mouse),
// invert look, aim assist, effects and music volume, the frames-a-second read-out and cap,
// graphics quality, the desktop keys and "reset to defaults". It shows the store each time it
// is enabled and writes every change at once; the change holds at once, in a running mission
// too. A key row, pressed, waits for the next key: Escape (back) cancels, a key another action
// has is swapped with it.
#pragma once

#include <array>
#include <functional>

#include "engine/component.h"
#include "game/state/settings.h"

namespace engine {
class AudioSource;
class GameObject;
class ScrollView;
class Slider;
class Text;
class Toggle;
}  // namespace engine

namespace game {

class SettingsScreen : public engine::Component {
public:
    engine::Slider* lookTouch = nullptr;  // degrees per dp
    engine::Slider* lookMouse = nullptr;  // degrees per pixel
    engine::Slider* lookPad = nullptr;    // degrees a second at full tilt
    engine::Toggle* invertLook = nullptr;
    engine::Toggle* aimAssist = nullptr;
    engine::Slider* effectsVolume = nullptr;  // 0..100 %
    engine::Slider* musicVolume = nullptr;
    engine::Toggle* showFps = nullptr;
    engine::Text* fpsCapText = nullptr;                      // label of the cap's button
    engine::Text* graphicsText = nullptr;                    // label of the quality's button
    std::array<engine::Text*, kit::kKeyActions> keyTexts{};  // labels of the key rows
    engine::GameObject* keyPrompt = nullptr;  // shown while a key row waits for its key
    engine::Text* keyPromptText = nullptr;
    engine::AudioSource* btnSound = nullptr;  // click of the screen's buttons
    // Opens the HUD layout editor; the scene sets it. Unset: the button only clicks.
    std::function<void()> openHudLayout;

    void CycleFpsCap();    // 30, 60, unlimited, 30, ...
    void CycleGraphics();  // low, high, low, ...
    void ResetDefaults();  // every setting of this screen back to its default (not the switches)
    void StartKeyCapture(kit::KeyAction action);
    void CancelKeyCapture();
    void OpenHudLayout();
    bool capturing() const { return capturing_ >= 0; }
    void ButtonClick();  // the click sound, when "sound" is 1

    void awake() override;      // hooks the sliders and toggles
    void on_enable() override;  // shows the store
    void on_disable() override {
        if (capturing()) CancelKeyCapture();
    }
    void update() override;  // the key a waiting row takes

private:
    void show();
    void change(const std::function<void(Settings&)>& edit);
    bool showing_ = false;  // show() sets the widgets: no write back
    int capturing_ = -1;
};

// "30", "60", "UNLIMITED"; "LOW", "HIGH"; a key's name as a keyboard prints it ("SPACE", "F").
const char* fps_cap_label(int cap);
const char* graphics_label(GraphicsQuality q);
std::string key_label(engine::Key key);
const char* action_caption(kit::KeyAction a);  // "Move forward", "Fire", ...

}  // namespace game
