// Every save-store key the game reads or writes, in one place. Composed keys come from the
// builders below, so no screen spells one by hand.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/prefs.h"

namespace game {

struct IntKey {
    const char* name;
};
struct FloatKey {
    const char* name;
};
struct TextKey {
    const char* name;
};

namespace keys {
// progress
inline constexpr IntKey TotalCoins{"TotalCoins"};    // the coin balance
inline constexpr IntKey SelectLevel{"SelectLevel"};  // level of the coming mission, 1-based
inline constexpr IntKey isScene_Selected{"isScene_Selected"};  // location index 0..5
// loadout
inline constexpr IntKey isWeapon_Equiped{"isWeapon_Equiped"};    // store weapon 0..7 carried
inline constexpr IntKey Gun{"Gun"};                              // last store weapon bought
inline constexpr IntKey HealthEquip{"HealthEquip"};              // health packs carried
inline constexpr IntKey GrenadeEquip{"GrenadeEquip"};            // grenades carried
inline constexpr IntKey isButton_Selected{"isButton_Selected"};  // store tab
// settings
inline constexpr IntKey sound{"sound"};  // 1: button sounds on
inline constexpr IntKey music{"music"};  // 1: music on
inline constexpr IntKey sound_first{"sound_first"};
inline constexpr IntKey AimAssist{"AimAssist"};  // 0: no aim assist on the touch look
inline constexpr IntKey music_first{"music_first"};
inline constexpr IntKey NavigatorShown{"NavigatorShown"};  // 1: the navigator map is up
// the settings screen's own (a key never written means its default)
inline constexpr FloatKey LookSpeedTouch{"LookSpeedTouch"};  // degrees per dp on the look pad
inline constexpr FloatKey LookSpeedMouse{"LookSpeedMouse"};  // degrees per pixel of the mouse
inline constexpr FloatKey LookSpeedPad{
    "LookSpeedPad"};                               // degrees a second, right stick all the way
inline constexpr IntKey InvertLook{"InvertLook"};  // 1: up looks down
inline constexpr FloatKey EffectsVolume{"EffectsVolume"};    // 0..1
inline constexpr FloatKey MusicVolume{"MusicVolume"};        // 0..1
inline constexpr IntKey ShowFps{"ShowFps"};                  // 1: frames a second in a corner
inline constexpr IntKey FpsCap{"FpsCap"};                    // 30, 60, or 0 for none
inline constexpr IntKey GraphicsQuality{"GraphicsQuality"};  // 0 low, 1 high
// flow flags and play time
inline constexpr IntKey Instr{"Instr"};              // training flag
inline constexpr FloatKey TimerValue{"TimerValue"};  // total play time, seconds
inline constexpr IntKey ConsentValue{"ConsentValue"};
// HUD layouts: which of the three is in use, and each one per screen class
inline constexpr IntKey hud_layout_slot{"hud_layout_slot"};  // 0..2
// rewarded-video configuration
inline constexpr IntKey start{"start"};
inline constexpr TextKey OrvexId{"OrvexId"};

// "isWeapon" + i + "Purchased": store weapon i (0..7) owned; 8 the grenades.
std::string weapon_owned(int i);
// "isHealth" + i + "Purchased": supply item i already taken during this visit to the store.
std::string health_item(int i);
// "Key_" + action: the desktop key of a player action, by the key's name ("Key_fire" = "f").
std::string key_binding(std::string_view action);
// "scene_unlock_" + i: location i open.
std::string scene_unlock(int i);
// scene + "_levelno": first level offset of the location's level grid page.
std::string level_page(std::string_view scene);
// scene + "_level_" + n: level n + 1 of the location open (n is 0-based).
std::string level_open(std::string_view scene, int n);
// "hud_layout_" + screen class + "_" + slot: a HUD layout as text ("hud_layout_wide_0").
std::string hud_layout(std::string_view screen_class, int slot);
// scene + "_level": the level last completed in the location.
std::string last_level(std::string_view scene);
}  // namespace keys

// Typed access by key constant.
inline std::int32_t get(const engine::Prefs& p, IntKey k) {
    return p.get_int(k.name);
}
inline float get(const engine::Prefs& p, FloatKey k) {
    return p.get_float(k.name);
}
inline const std::string& get(const engine::Prefs& p, TextKey k) {
    return p.get_string(k.name);
}
inline void set(engine::Prefs& p, IntKey k, std::int32_t v) {
    p.set_int(k.name, v);
}
inline void set(engine::Prefs& p, FloatKey k, float v) {
    p.set_float(k.name, v);
}
inline void set(engine::Prefs& p, TextKey k, std::string_view v) {
    p.set_string(k.name, v);
}

// Coins, counts, levels and bonuses are worked out wide and held to 0..2147483647, so an edited
// save (a level in the hundreds of millions, a negative balance) can neither wrap them nor take a
// balance below 0.
constexpr std::int32_t saturated(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}
// Adds `delta` (negative to spend) to a stored count; the one way coins and counts change.
inline void add(engine::Prefs& p, IntKey k, std::int64_t delta) {
    set(p, k, saturated(std::int64_t(get(p, k)) + delta));
}

// The six locations by index; the scene name is also the prefix of the location's level keys.
inline constexpr std::array<const char*, 6> kLocations = {"My_Scene_Industrial", "My_Scene_Dust",
                                                          "My_Scene_Desert",     "My_Scene_City",
                                                          "My_Scene_Snow",       "My_Scene_Aztec"};
// Index of a location's scene name, or -1.
int location_index(std::string_view scene);

// Scene names the game loads besides the locations.
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kBriefingScene = "My_Level_Objective";
inline constexpr const char* kTrainingScene = "My_Scene_Training";

}  // namespace game
