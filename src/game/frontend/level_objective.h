// The mission briefing. Fixes the coming mission's enemy count and time allowance from the level
// number, types the objective letter by letter and only then offers the start button, which
// loads the selected location's mission scene. Owns the enemy count of the coming mission,
// which enemy spawning reads when the mission scene sets up.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace engine {
class Random;
}

namespace game {

class LevelObjective : public engine::Component {
public:
    static inline std::int32_t levelEnemies = 0;  // regular enemies the coming mission spawns

    inline static constexpr const char* kObjective =
        "You have entered in dangerous zone, Kill all enemies!";
    inline static constexpr const char* kBossObjective =
        "You have entered in dangerous zone, Kill all enemies and a Boss!";

    float letterPause = 0.2f;                  // after each typed letter, seconds
    std::string currentWord;                   // the objective to type
    engine::Text* objectiveText = nullptr;     // where the objective is typed
    engine::AudioSource* btnSound = nullptr;   // button click
    engine::AudioSource* typeSound = nullptr;  // once per typed letter
    engine::GameObject* loading = nullptr;     // loading panel shown after the start button
    engine::Button* playBtn = nullptr;         // hidden until the objective stands in full
    std::int32_t minimumEnemies = 0;           // enemy-count draw, inclusive
    std::int32_t maximumEnemies = 0;           // enemy-count draw, exclusive

    void on_enable() override;
    void on_disable() override;

    engine::Sequence TypeText();
    void ButtonClick();
    void GameStartBtn();
    engine::Sequence showAdsLevel();

    // Writes levelEnemies and Game_Controller::timeCount for `level`; a level outside the
    // table leaves both as they are. Returns whether a row matched.
    bool ApplyLevelTier(std::int32_t level, engine::Random& random);
    static const char* ObjectiveFor(std::int32_t level);

    bool starting() const { return starting_; }

private:
    bool starting_ = false;  // the start button was pressed; later presses are ignored
};

}  // namespace game
