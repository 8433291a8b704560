/*
 * Builds the settings dialog as one scrolling column of rows and connects each control to a
 * SettingsScreen on the dialog's shade. The row helpers share a SettingsRows cursor: each places
 * its widgets at the current y, moves y down, and returns the widget or label that the screen
 * keeps a pointer to. The caller's own rows go in first, and the final y becomes the scroll
 * height, so rows have to be added before that point. Buttons call back into the screen by
 * reference, while sliders and toggles are only handed over as pointers.
 */
#include "content/settings_screen.h"

#include <cmath>

#include <fmt/format.h>

#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/scene.h"
#include "engine/scroll_view.h"
#include "engine/slider.h"
#include "engine/world.h"
#include "game/frontend/settings_screen.h"
#include "game/mission/hud/arrow_pointing.h"

namespace content {

using namespace engine;

// Creates the caption and the box separately under `parent`, so both need the same y. It leaves
// any row cursor alone, which lets callers outside the settings list use it too.
Toggle& switch_row(Scene& s, GameObject& parent, const std::string& name,
                   const std::string& caption, float y) {
    ui::text(s, parent, name + "Caption", caption, Anchor::top_left, {70, y}, {300, 80}, 38,
             TextAlign::left);
    GameObject& o = s.create(name, &parent);
    auto& back = o.add<Image>();
    back.colour = ui::kButtonDark;
    back.place(Anchor::top_right, {-70, y}, {170, 80});
    auto& toggle = o.add<Toggle>();
    ui::text(s, o, name + "Off", "OFF", Anchor::stretch, {0, 0}, {0, 0}, 32).bold = true;
    Image& mark = ui::image(s, o, name + "Check", Anchor::stretch, {0, 0}, {-12, -12}, ui::kAccent);
    // The ON text is a child of the mark, so switching the mark object on or off takes the text
    // along and uncovers the OFF text beneath.
    Text& on =
        ui::text(s, mark.game_object(), name + "On", "ON", Anchor::stretch, {0, 0}, {0, 0}, 32);
    on.bold = true;
    on.colour = rgb(30, 30, 30);
    toggle.checkmark = &mark.game_object();
    return toggle;
}

namespace {

constexpr float kRowGap = 16.0f;

// Draws only the left-hand text and does not move r.y; the calling row helper does that once its
// control is placed on the same line.
void caption(SettingsRows& r, const std::string& name, const std::string& text) {
    ui::text(r.scene, r.content, name + "Caption", text, Anchor::top_left, {70, r.y},
             {360, kSettingsRowHeight}, 34, TextAlign::left);
}

// Moves the cursor by 80 + 16 = 96 units, as the other row helpers do, so rows of different kinds
// keep an even spacing.
Toggle& toggle_row(SettingsRows& r, const std::string& name, const std::string& text) {
    Toggle& t = switch_row(r.scene, r.content, name, text, r.y);
    r.y += kSettingsRowHeight + kRowGap;
    return t;
}

// `format` turns the slider's value into the text shown beside it. `lo`, `hi` and `step` are in
// the setting's own unit, not a 0 to 1 fraction.
Slider& slider_row(SettingsRows& r, const std::string& name, const std::string& text, float lo,
                   float hi, float step, std::function<std::string(float)> format) {
    caption(r, name, text);
    GameObject& o = r.scene.create(name, &r.content);
    Slider& sl = o.add<Slider>();
    // The slider ends 240 units from the right edge and the value text covers 70 to 230, which
    // leaves 10 units between them.
    sl.place(Anchor::top_right, {-240, r.y}, {300, kSettingsRowHeight});
    sl.min_value = lo;
    sl.max_value = hi;
    sl.step = step;
    sl.track_colour = ui::kButtonDark;
    sl.fill_colour = ui::kAccent;
    sl.format = std::move(format);
    sl.value_text = &ui::text(r.scene, r.content, name + "Value", "", Anchor::top_right, {-70, r.y},
                              {160, kSettingsRowHeight}, 32, TextAlign::right);
    r.y += kSettingsRowHeight + kRowGap;
    return sl;
}

// Returns the label on the button, not the button, because the label is what the screen changes
// when the setting moves to another value.
Text& button_row(SettingsRows& r, const std::string& name, const std::string& text,
                 const std::string& label, std::function<void()> on_click) {
    caption(r, name, text);
    Button& b = ui::button(r.scene, r.content, name, label, Anchor::top_right, {-70, r.y},
                           {300, kSettingsRowHeight}, std::move(on_click), ui::kButtonDark);
    r.y += kSettingsRowHeight + kRowGap;
    return ui::label_of(b);
}

// An arrow at the list's side, pointing up or down.
GameObject& arrow(Scene& s, GameObject& box, const std::string& name, bool up, float y) {
    GameObject& o =
        ui::group(s, box, name, up ? Anchor::top_right : Anchor::bottom_right, {-14, y}, {36, 36});
    ui::Pixels px(32, 32);
    for (int row = 0; row < 24; ++row) {
        // Half the width of this pixel row, in whole numbers. Pointing up, it grows from 0 at the
        // tip to 14 at the base, so the rows are 1 to 29 pixels wide; row 12 gives 7, a width of
        // 15. Pointing down runs the same numbers backwards.
        const int half = (up ? row : 23 - row) * 14 / 23;
        px.rect(16 - half, 4 + row, 2 * half + 1, 1, ui::kAccent);
    }
    ui::image(s, o, name + "Image", Anchor::stretch, {0, 0}, {0, 0}, Colour(1.0f)).sprite =
        px.put(s.world().textures(), up ? "settings_arrow_up" : "settings_arrow_down");
    // Neither the group nor its image takes presses, so a finger on the arrow does not get stopped
    // by it.
    o.get<UIElement>()->raycast_target = false;
    o.find_child(name + "Image")->get<Image>()->raycast_target = false;
    return o;
}

}  // namespace

game::SettingsScreen& build_settings_screen(Scene& s, GameObject& canvas,
                                            const SettingsScreenSetup& setup) {
    const ui::Dialog d = ui::dialog(s, canvas, setup.name, {1040, 680});
    GameObject& box = d.box;
    auto& screen = d.shade.add<game::SettingsScreen>();
    Text& title =
        ui::text(s, box, setup.name + "Title", "SETTINGS", Anchor::top, {0, 14}, {560, 60}, 46);
    title.bold = true;
    title.colour = ui::kAccent;

    // The rows scroll inside the box between the title and the close button.
    GameObject& list_object = s.create(setup.name + "List", &box);
    auto& list = list_object.add<ScrollView>();
    // Stretched to the box less 60 in width and 200 in height, so 980 by 480 inside the 1040 by
    // 680 box.
    list.place(Anchor::stretch, {0, -10}, {-60, -200});
    GameObject& content = s.create(setup.name + "Rows", &list_object);
    content.add<UIElement>();
    list.content = &content;
    // A local cursor that starts at the top of the content. `first_rows` gets it by reference and
    // moves it, and must not keep it after returning.
    SettingsRows rows{s, content, 0.0f};
    if (setup.first_rows) setup.first_rows(rows);

    // Returns a formatter for one unit, so 0.05 with "dp" reads "0.05°/dp". It keeps only the
    // pointer, which is fine for the string literals passed here but not for a temporary string.
    auto degrees = [](const char* unit) {
        return [unit](float v) { return fmt::format("{:.2f}°/{}", v, unit); };
    };
    // Rounds rather than cuts off, so a value such as 34.9999 still reads "35 %".
    auto percent = [](float v) { return fmt::format("{} %", int(std::lround(v))); };
    screen.lookTouch =
        &slider_row(rows, "LookSpeedTouch", "Touch look", 0.05f, 1.0f, 0.01f, degrees("dp"));
    screen.lookMouse =
        &slider_row(rows, "LookSpeedMouse", "Mouse look", 0.02f, 0.5f, 0.01f, degrees("px"));
    screen.lookPad = &slider_row(rows, "LookSpeedPad", "Pad look", 30.0f, 720.0f, 10.0f,
                                 [](float v) { return fmt::format("{}°/s", int(std::lround(v))); });
    screen.invertLook = &toggle_row(rows, "InvertLook", "Invert look");
    screen.aimAssist = &toggle_row(rows, "AimAssist", "Aim assist");
    screen.effectsVolume =
        &slider_row(rows, "EffectsVolume", "Effects volume", 0.0f, 100.0f, 5.0f, percent);
    screen.musicVolume =
        &slider_row(rows, "MusicVolume", "Music volume", 0.0f, 100.0f, 5.0f, percent);
    screen.showFps = &toggle_row(rows, "ShowFps", "FPS read-out");
    screen.fpsCapText =
        &button_row(rows, "FpsCap", "Frame-rate cap", "60", [&screen] { screen.CycleFpsCap(); });
    screen.graphicsText = &button_row(rows, "GraphicsQuality", "Graphics", "HIGH",
                                      [&screen] { screen.CycleGraphics(); });
    // Leaving the row out leaves no gap, because y moves only when a row is built.
    if (setup.hud_layout_row)
        button_row(rows, "HudLayout", "HUD layout", "EDIT", [&screen] { screen.OpenHudLayout(); });
    for (int a = 0; a < kit::kKeyActions; ++a) {
        // Copied into the lambda by value, so each row keeps its own action after the loop moves
        // on. The same number is the index into keyTexts.
        const auto action = kit::KeyAction(a);
        const std::string name = "Key_" + std::string(kit::action_name(action));
        screen.keyTexts[std::size_t(a)] =
            &button_row(rows, name, game::action_caption(action), "-",
                        [&screen, action] { screen.StartKeyCapture(action); });
    }
    button_row(rows, "ResetSettings", "Reset to defaults", "RESET",
               [&screen] { screen.ResetDefaults(); });
    // Has to follow the last row: anything added later would lie below the scrollable height. The
    // value includes the gap after the last row.
    list.content_height = rows.y;

    // The hint at the list's right edge.
    auto& hint = box.add<game::ArrowPointing>();
    hint.scrollBar = &list;
    hint.upArrow = &arrow(s, box, setup.name + "Up", true, 90);
    hint.downArrow = &arrow(s, box, setup.name + "Down", false, -120);

    ui::button(s, box, setup.close_name, "CLOSE", Anchor::bottom, {0, -24}, {240, 84},
               setup.on_close);

    // While a key row waits: a cover over the whole screen that a tap also cancels.
    GameObject& prompt = ui::panel(s, d.shade, setup.name + "KeyPrompt", Anchor::stretch, {0, 0},
                                   {0, 0}, rgb(0, 0, 0, 200));
    screen.keyPromptText = &ui::text(s, prompt, setup.name + "KeyPromptText", "", Anchor::centre,
                                     {0, 0}, {1000, 80}, 40);
    // The button fills the cover, so a tap anywhere on it cancels the wait for a key.
    prompt.add<Button>().add_listener([&screen] { screen.CancelKeyCapture(); });
    prompt.set_active(false);
    screen.keyPrompt = &prompt;

    // Created without a parent, unlike the widgets, so hiding the dialog does not switch the
    // sound's object off with it.
    auto& click = s.create(setup.name + "Sounds").add<AudioSource>();
    click.clip = clips::click();
    screen.btnSound = &click;
    return screen;
}

}  // namespace content
