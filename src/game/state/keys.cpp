/*
 * Builds the composed save keys and maps scene names to location indices. The spelling is the save
 * format: change one and values already stored under the old key are no longer found.
 */
#include "game/state/keys.h"

namespace game {

namespace keys {
std::string key_binding(std::string_view action) {
    return "Key_" + std::string(action);
}

std::string weapon_owned(int i) {
    return "isWeapon" + std::to_string(i) + "Purchased";
}
std::string health_item(int i) {
    return "isHealth" + std::to_string(i) + "Purchased";
}
std::string scene_unlock(int i) {
    return "scene_unlock_" + std::to_string(i);
}
std::string level_page(std::string_view scene) {
    return std::string(scene) + "_levelno";
}
// For example, scene "My_Scene_Dust" with n = 4 gives "My_Scene_Dust_level_4", the key of level 5.
std::string level_open(std::string_view scene, int n) {
    return std::string(scene) + "_level_" + std::to_string(n);
}
std::string hud_layout(std::string_view screen_class, int slot) {
    return "hud_layout_" + std::string(screen_class) + "_" + std::to_string(slot);
}
std::string last_level(std::string_view scene) {
    return std::string(scene) + "_level";
}
}  // namespace keys

int location_index(std::string_view scene) {
    for (std::size_t i = 0; i < kLocations.size(); ++i)
        if (scene == kLocations[i]) return int(i);
    return -1;
}

}  // namespace game
