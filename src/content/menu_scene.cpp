/*
 * Builds the whole main menu as scene objects: one canvas with the main panel, level selection,
 * store, settings, dialogs and covers, plus separate objects for clicks, music and the sound
 * switches. The controller is added to the main panel first, because the button callbacks capture
 * it by reference and the later steps store pointers to their panels in it. The back key finds its
 * buttons and covers by name, so it is wired once those panels exist. The music is not loaded but
 * synthesised in memory, once per process, and the scene plays it as a loop.
 */
#include "content/menu_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "content/selection_screen.h"
#include "content/settings_screen.h"
#include "content/store_screen.h"
#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/back_key.h"
#include "game/frontend/graphic_ignore_raycast.h"
#include "game/frontend/hud_layout_editor.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/menu_controller.h"
#include "game/frontend/panel_fade.h"
#include "game/frontend/settings_screen.h"
#include "game/frontend/sound_controller.h"
#include "game/frontend/weapons_selection.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/names.h"

namespace content {

using namespace engine;
using game::Menu_Controller;

namespace {

constexpr Colour kBackground = rgb(18, 24, 32);
constexpr Colour kExitRed = rgb(160, 44, 40);

// A round gold coin for the balance, drawn once into the texture table.
TextureId coin_sprite(World& world) {
    constexpr int n = 64;
    std::vector<std::uint8_t> rgba(std::size_t(n) * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The half pixel measures from pixel centres, which keeps the coin symmetric: with n =
            // 64, x = 0 gives -31.5 and x = 63 gives +31.5.
            float dx = float(x) + 0.5f - n / 2.0f, dy = float(y) + 0.5f - n / 2.0f;
            float r = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
            // Pixels outside the circle keep the zeros the buffer was filled with, alpha included,
            // so the corners stay transparent.
            if (r > 1.0f) continue;
            // The rim starts at 0.78 of the 32 pixel radius, about 25 pixels out, which leaves a
            // darker ring some 7 pixels wide.
            bool rim = r > 0.78f;
            std::uint8_t* p = &rgba[std::size_t(y * n + x) * 4];
            p[0] = rim ? 200 : 250;
            p[1] = rim ? 140 : 200;
            p[2] = rim ? 20 : 60;
            p[3] = 255;
        }
    return world.textures().put("menu_coin", n, n, std::move(rgba));
}

// The store and selection panels are built by their own screens, each given the panels its
// buttons lead to; the menu only hands over to the store.
void build_store_and_selection(Scene& s, GameObject& canvas, Menu_Controller& mc) {
    // Selection has to be built before the store, because the store is given the selection panel's
    // object as one of its destinations.
    GameObject& menu = mc.game_object();
    game::Level_Selection& selection = build_selection_panel(s, canvas, menu);
    game::Weapons_Selection& store =
        build_store_panel(s, canvas, {.mainMenu = menu, .levelSelection = selection.game_object()});
    mc.WeaponStore = &store.game_object();
}

void build_main_panel(Scene& s, GameObject& panel, Menu_Controller& mc) {
    // Makes a click handler that passes `name` to BtnController. Only the pointer is captured, so
    // the argument must outlive the button; the string literals used here do. The controller is
    // captured by reference and must outlive the buttons too.
    auto go = [&mc](const char* name) { return [&mc, name] { mc.BtnController(name); }; };

    // Decoration lets touches through: a skyline band behind the buttons.
    GameObject& band = s.create("MenuSkyline", &panel);
    auto& band_img = band.add<game::GraphicIgnoreRaycast>();
    band_img.colour = rgb(30, 40, 52);
    // Full width at the bottom edge, however wide the phone.
    band_img.anchor_min = {0.0f, 1.0f};
    // The anchors span x from 0 to 1, so the width in `size` is an addition to the parent's width:
    // 0 means exactly as wide, while 170 is the real height because both y anchors are 1.
    band_img.anchor_max = {1.0f, 1.0f};
    band_img.pivot = {0.5f, 1.0f};
    band_img.size = {0.0f, 170.0f};

    Text& title =
        ui::text(s, panel, "MenuTitle", "ZONE BREACH", Anchor::top, {0, 40}, {640, 100}, 72);
    title.bold = true;
    title.colour = ui::kAccent;
    ui::text(s, panel, "MenuSubtitle", "COUNTER-TERRORIST OPERATIONS", Anchor::top, {0, 140},
             {900, 44}, 28);

    Button& play =
        ui::button(s, panel, "Play", "PLAY", Anchor::centre, {0, -20}, {420, 120}, go("Play"));
    ui::label_of(play).font_size = 54;
    ui::button(s, panel, "Store", "STORE", Anchor::centre, {-115, 110}, {210, 90}, go("Store"));
    ui::button(s, panel, "Training", "TRAINING", Anchor::centre, {115, 110}, {210, 90},
               go("Training"));
    ui::button(s, panel, "promo", "NEW OPS", Anchor::left, {24, -10}, {200, 240}, go("promo"),
               rgb(96, 60, 140));

    ui::button(s, panel, "Setting", "SETTINGS", Anchor::bottom_left, {24, -24}, {220, 84},
               go("Setting"), ui::kButtonDark);
    // The three bottom buttons are 230 wide and 245 apart, which leaves gaps of 15; a wider button
    // needs the offsets moved as well.
    ui::button(s, panel, "Rate", "RATE US", Anchor::bottom, {-245, -24}, {230, 72}, go("Rate"),
               ui::kButtonDark);
    ui::button(s, panel, "More", "MORE GAMES", Anchor::bottom, {0, -24}, {230, 72}, go("More"),
               ui::kButtonDark);
    ui::button(s, panel, "Privacy", "PRIVACY", Anchor::bottom, {245, -24}, {230, 72}, go("Privacy"),
               ui::kButtonDark);
    ui::button(s, panel, "Exit", "EXIT", Anchor::bottom_right, {-24, -24}, {160, 84}, go("Exit"),
               kExitRed);

    // The coin panel and its video: +500 coins for a watched video.
    GameObject& coins = ui::panel(s, panel, "CoinPanel", Anchor::top_right, {-24, 24}, {300, 84},
                                  rgb(0, 0, 0, 150));
    Image& coin = ui::image(s, coins, "CoinIcon", Anchor::left, {14, 0}, {60, 60}, Colour(1.0f));
    coin.sprite = coin_sprite(s.world());
    mc.TotalCoins = &ui::text(s, coins, "TotalCoins", "0", Anchor::left, {90, 0}, {196, 64}, 44,
                              TextAlign::left);
    mc.TotalCoins->bold = true;
    // Calls the controller's video method directly instead of going through BtnController. The
    // amount on the label comes from the same constant as the congratulation text, so the two
    // cannot disagree.
    ui::button(
        s, panel, "WatchVideo", fmt::format("WATCH +{}", game::rewarded_video::kCoinsGrant),
        Anchor::top_right, {-24, 120}, {300, 80}, [&mc] { mc.WatchCoinsVideo(); }, ui::kVideoGreen);
}

}  // namespace

// The clip is rendered on the first call and kept in a static; later calls return the same shared,
// read-only clip.
std::shared_ptr<const AudioClip> menu_music() {
    // Four bars of a minor march (A minor, F, C, G) at 100 beats a minute: a soft bass on each
    // beat and an arpeggio in eighths. Every note dies out before the next, so the loop is
    // seamless.
    static const std::shared_ptr<const AudioClip> clip = [] {
        // 60 seconds / 100 beats = 0.6 s a beat, so 16 beats make a loop of 9.6 s.
        constexpr float kBeat = 0.6f;
        constexpr int kBeats = 16;
        auto c = std::make_shared<AudioClip>();
        c->name = "menu_music";
        c->samples.assign(std::size_t(kBeat * kBeats * kAudioRate), 0);
        // One row a bar, each holding the three chord tones in hertz; the bass plays the first
        // tone an octave down and the arpeggio plays all three an octave up.
        const float chords[4][3] = {{220.00f, 261.63f, 329.63f},
                                    {174.61f, 220.00f, 261.63f},
                                    {261.63f, 329.63f, 392.00f},
                                    {196.00f, 246.94f, 293.66f}};
        std::vector<float> mix(c->samples.size(), 0.0f);
        // Adds one decaying note to `mix`, with times in seconds. It adds rather than overwrites,
        // since bass and arpeggio sound together, and the bound on `from + i` drops any samples
        // that rounding would push past the end.
        auto note = [&](float start, float length, float hz, float volume, float decay) {
            std::size_t from = std::size_t(start * kAudioRate);
            std::size_t n = std::size_t(length * kAudioRate);
            for (std::size_t i = 0; i < n && from + i < mix.size(); ++i) {
                float t = float(i) / kAudioRate;
                // The last 10 ms ramp down to zero. Decay alone is not enough: a bass note still
                // has exp(-1.8), about 17% of its level, after 0.6 s, and cutting it there would
                // click at each beat and at the loop point.
                float fade_out = std::min(1.0f, float(n - i) / (0.01f * kAudioRate));
                // A 4 ms ramp softens the attack.
                float fade_in = std::min(1.0f, t / 0.004f);
                float env = volume * std::exp(-t * decay) * fade_in * fade_out;
                float ph = 2.0f * std::numbers::pi_v<float> * hz * t;
                // The second harmonic at 0.3 gives the plain sine some body, and raises a note's
                // possible peak to 1.3 times its volume.
                mix[from + i] += env * (std::sin(ph) + 0.3f * std::sin(2.0f * ph));
            }
        };
        for (int beat = 0; beat < kBeats; ++beat) {
            // Four beats a bar: beat 5 gives 5 / 4 = 1, the F row.
            const float* chord = chords[beat / 4];
            float t = float(beat) * kBeat;
            note(t, kBeat, chord[0] / 2.0f, 0.30f, 3.0f);
            // The tone index runs in threes against four beats a bar, so the pattern shifts from
            // bar to bar. Beat 5 plays tone 2 (261.63 * 2 = 523.26 Hz), then tone 0 on its second
            // half.
            note(t, kBeat / 2, chord[beat % 3] * 2.0f, 0.10f, 6.0f);
            note(t + kBeat / 2, kBeat / 2, chord[(beat + 1) % 3] * 2.0f, 0.08f, 6.0f);
        }
        // Bass and arpeggio together stay below (0.30 + 0.10) * 1.3 = 0.52, so the clamp does
        // nothing at these volumes; it keeps louder ones from overflowing 16 bits.
        for (std::size_t i = 0; i < mix.size(); ++i)
            c->samples[i] = std::int16_t(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
        return std::shared_ptr<const AudioClip>(c);
    }();
    return clip;
}

// Returns the controller, which lives on the main panel, with its panel, text and click sound
// pointers filled in.
Menu_Controller& build_menu_scene(Scene& s) {
    GameObject& cam = s.create("Main Camera");
    cam.add<Camera>().clear_colour = kBackground;

    GameObject& canvas = ui::canvas(s, "MenuCanvas");

    GameObject& panel = ui::panel(s, canvas, game::names::MainMenuPanel, Anchor::stretch, {0, 0},
                                  {0, 0}, kBackground);
    auto& mc = panel.add<Menu_Controller>();
    build_main_panel(s, panel, mc);

    build_store_and_selection(s, canvas, mc);

    // The settings: the two sound switches first, then the screen's own rows.
    Toggle* music = nullptr;
    // Both pointers are filled by `first_rows`, which captures these locals by reference. It
    // therefore has to run inside build_settings_screen, not later, and the SoundController below
    // relies on the result.
    Toggle* sound = nullptr;
    game::SettingsScreen& settings = build_settings_screen(
        s, canvas,
        {.name = "SettingPanel",
         .close_name = "SettingClose",
         .on_close = [&mc] { mc.BtnController("SettingClose"); },
         .first_rows =
             [&](SettingsRows& rows) {
                 music = &switch_row(s, rows.content, "MusicToggle", "Music", rows.y);
                 sound = &switch_row(s, rows.content, "SoundToggle", "Sound",
                                     rows.y + kSettingsRowHeight + 16);
                 // Moves the shared cursor past both switches and their 16 unit gaps, so the rows
                 // that follow start below them.
                 rows.y += 2 * (kSettingsRowHeight + 16);
             }});
    // Captures the world itself, not this function's scene parameter.
    settings.openHudLayout = [&world = s.world()] { game::open_hud_layout_editor(world); };
    mc.settingPanel = &settings.game_object();

    // The dialog comes as two objects: the text and buttons go into `box`, while the controller is
    // handed `shade`.
    const ui::Dialog exit = ui::dialog(s, canvas, "ExitPanel", {620, 320});
    GameObject* box = &exit.box;
    Text& et =
        ui::text(s, *box, "ExitTitle", "LEAVE ZONE BREACH?", Anchor::top, {0, 40}, {580, 64}, 42);
    et.bold = true;
    ui::text(s, *box, "ExitText", "Your progress is saved.", Anchor::top, {0, 110}, {580, 50}, 30);
    ui::button(
        s, *box, "ExitOK", "YES", Anchor::bottom_left, {40, -30}, {240, 84}, [&mc] { mc.ExitOK(); },
        kExitRed);
    ui::button(s, *box, "ExitBack", "NO", Anchor::bottom_right, {-40, -30}, {240, 84},
               [&mc] { mc.ExitBack(); });
    mc.ExitPanel = &exit.shade;

    mc.gos_VideoNotAvaiable =
        &ui::message_dialog(s, canvas, game::names::VideoNotAvailablePanel, "NO VIDEO",
                            "No video is available right now. Try again later.",
                            "VideoNotShowClose", [&mc] { mc.VideoNotShowClose(); });
    mc.gos_Cong = &ui::message_dialog(
        s, canvas, "CongratulationPanel", "CONGRATULATIONS!",
        fmt::format("{} coins have been added.", game::rewarded_video::kCoinsGrant),
        "CloseDialogue", [&mc] { mc.CloseDialogue(); });

    mc.levelloading = &ui::loading_cover(s, canvas, "LevelLoadingPanel", "LevelLoadingText");

    // The back key closes the open dialog, else takes the store or selection back a screen
    // (on the menu itself the controller asks to leave).
    auto& back = canvas.add<game::BackKey>();
    // Looks a button up by object name. A name that matches nothing, or an object without a
    // Button, yields nullptr, and the loop below stores that as it is, so renaming a button means
    // changing this list too.
    auto button = [&canvas](const char* name) {
        GameObject* o = canvas.find_child(name);
        return o ? o->get<Button>() : nullptr;
    };
    for (const char* name : {"ExitBack", "SettingClose", "VideoNotShowClose", "CloseDialogue",
                             "StoreCongClose", "StoreVideoClose", "BacktoWeapon"})
        back.buttons.push_back(button(name));
    // Both panels have a child called "Back", so each is searched within its own panel; one search
    // from the canvas could not tell them apart. Here a missing panel or button is skipped.
    for (const char* panel : {game::names::StorePanel, game::names::LevelSelectionPanel})
        if (GameObject* p = canvas.find_child(panel))
            if (GameObject* b = p->find_child("Back")) back.buttons.push_back(b->get<Button>());
    for (const char* cover :
         {"LevelLoadingPanel", "StoreLoading", "SelectionLoading", "SettingPanelKeyPrompt"})
        back.blockers.push_back(canvas.find_child(cover));

    // The menu comes up out of black; the cover never takes a touch.
    GameObject& cover = s.create("MenuFadeCover", &canvas);
    auto& cover_img = cover.add<game::GraphicIgnoreRaycast>();
    cover_img.colour = rgb(0, 0, 0);
    cover_img.place(Anchor::stretch, {0, 0}, {0, 0});
    cover.add<game::PanelFadeOut>();

    GameObject& clicks = s.create("MenuSounds");
    mc.btnSound = &clicks.add<AudioSource>();
    mc.btnSound->clip = clips::click();

    GameObject& music_object = s.create("MenuMusic");
    auto& musix = music_object.add<AudioSource>();
    musix.clip = menu_music();
    // Looping works without a gap because the last notes have faded to zero where the clip ends.
    musix.loop = true;
    musix.volume = 0.45f;
    musix.bus = engine::AudioBus::music;

    GameObject& sc_object = s.create("SoundController");
    auto& sc = sc_object.add<game::SoundController>();
    // These are the two switches made in the settings' first rows, joined here to the music source
    // they belong with.
    sc.music = music;
    sc.sound = sound;
    sc.Musix = &musix;
    return mc;
}

}  // namespace content
