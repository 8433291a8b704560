// Location and level selection. Owns the selected location, which the briefing, the mission
// and its outcome read long after this screen has gone.
//
// One per menu scene, on the selection panel. Everything it shows is rebuilt from the save store
// when the panel is enabled, on every location button and on every page change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/textures.h"
#include "engine/ui.h"

namespace game {

class Level_Selection : public engine::Component {
public:
    // Scene name of the selected location; empty until a location is chosen (or a location's
    // scene is opened directly, which then plays that location).
    static inline std::string loadedLevelName;
    static inline std::int32_t levelno = 0;  // page offset of the location's level grid

    // Level buttons step a page by this many levels; the last page starts after 1005.
    static constexpr std::int32_t kPageStep = 15;
    // Names the location buttons pass to BtnController, by location index.
    static constexpr std::array<const char*, 6> kLocationButtons = {"industrial", "dust", "desert",
                                                                    "city",       "snow", "aztec"};

    engine::GameObject* loading = nullptr;       // shown by a level button until the briefing loads
    engine::GameObject* menuObj = nullptr;       // shown again by the back buttons
    engine::GameObject* levelObj = nullptr;      // hidden by btnBack
    std::vector<engine::Button*> scene;          // location buttons, by location index
    std::vector<engine::GameObject*> locked;     // lock mark of each location button
    std::vector<engine::Image*> SelectedSprite;  // selection image of each location button
    std::array<engine::TextureId, 2> sceneButtonSelect{};  // [0] not selected, [1] selected
    std::vector<engine::Button*> de_scene_level;           // level buttons in grid order
    std::vector<engine::Text*> de__level_number;           // number label of each level button
    std::vector<engine::GameObject*> levelLocks;  // lock mark of each level button, while shut
    std::array<engine::TextureId, 2> curlevelSprite{};  // [0] open level, [1] current level
    engine::AudioSource* btnSound = nullptr;
    std::int32_t curlevelno = 0;  // grid pass: number on the button being examined, minus 1

    void on_enable() override;  // opening: every location open, grid of the selected one

    void BtnController(const std::string& btnName);       // location buttons, "Play", "Back"
    void BtnLevelController(const std::string& btnName);  // a level button's grid position
    void btnNext();
    void btnPrevious();
    void btnBack();
    void LevelSetting();  // opens level 1 of loadedLevelName, then lays the grid out
    void FindButtonClicked();
    void FindButtonClickedName();
    void ButtonClick();

private:
    engine::Sequence showAdsLevel();
    void GridPass();
};

}  // namespace game
