/*
 * Turns the stored level number into a mission's enemy count and time allowance, then types the
 * briefing before the mission can be started. Enabling the object does the whole setup and
 * launches a typing sequence, whose last step reveals the start button. That button launches a
 * second sequence, which shows the loading panel, logs the event and loads the scene named by
 * Level_Selection. Enemy count, time and scene name are static members, so they do not depend on
 * this object staying alive.
 */
#include "game/frontend/level_objective.h"

#include "engine/random.h"
#include "engine/world.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/services/custom_analytics.h"
#include "game/state/keys.h"

namespace game {

namespace {

void show(engine::Button* b, bool shown) {
    if (b) b->game_object().set_active(shown);
}

}  // namespace

void LevelObjective::on_enable() {
    // Cleared on each visit, so a briefing that was hidden while loading, which stopped its
    // sequence, can be started again.
    starting_ = false;
    show(playBtn, false);
    const std::int32_t level = get(world().prefs(), keys::SelectLevel);
    ApplyLevelTier(level, world().random());
    currentWord = ObjectiveFor(level);
    start_sequence(TypeText());
}

void LevelObjective::on_disable() {
    // A later visit types afresh; nothing of this one keeps running while hidden.
    stop_all_sequences();
}

bool LevelObjective::ApplyLevelTier(std::int32_t level, engine::Random& random) {
    auto draw = [&](std::int32_t lo, std::int32_t hi, float seconds) {
        minimumEnemies = lo;
        maximumEnemies = hi;
        // The upper bound is exclusive: level 4 draws with 4 and 6 and so gets 4 or 5 enemies.
        levelEnemies = random.range(minimumEnemies, maximumEnemies);
        Game_Controller::timeCount = seconds;
    };
    auto fixed = [&](std::int32_t enemies, float seconds) {
        levelEnemies = enemies;
        Game_Controller::timeCount = seconds;
    };
    // First match wins, in this order.
    if (level == 1)
        fixed(2, 180);
    else if (level == 2 || level == 3)
        fixed(3, 180);
    else if (level == 4 || (level >= 6 && level <= 9))
        draw(4, 6, 300);
    else if (level == 5 || level == 10) {
        // Both bounds are drawn first, so these two levels can bring anything from 0 to 5.
        const std::int32_t lo = random.range(0, 2);
        // lo is 0 or 1 and hi is 4 to 6; with lo 1 and hi 4, for example, the draw below gives 1
        // to 3 enemies.
        const std::int32_t hi = random.range(4, 7);
        draw(lo, hi, 300);
    } else if (level >= 11 && level <= 30)
        draw(5, 7, 300);
    else if (level >= 31 && level <= 50)
        draw(6, 8, 360);
    else if (level >= 51 && level <= 100)
        draw(7, 10, 420);
    else if (level >= 101 && level <= 1000)
        draw(10, 15, 500);
    else
        return false;  // beyond the table (1001 after "Next" on 1000): the last briefing's values
    return true;
}

const char* LevelObjective::ObjectiveFor(std::int32_t level) {
    // Levels 3, 6 and 9 announce a boss; level 10 leaves a remainder of 1 and gets the plain text.
    return level % 3 == 0 ? kBossObjective : kObjective;
}

engine::Sequence LevelObjective::TypeText() {
    if (objectiveText) objectiveText->text.clear();
    co_await engine::wait_seconds(1);
    std::string shown;
    // The loop keeps its place inside currentWord across the waits, so the string must not change
    // while this runs. on_enable sets it before starting the sequence.
    for (char c : currentWord) {
        shown += c;
        if (typeSound) typeSound->play();  // whatever the sound setting
        if (objectiveText) objectiveText->text = shown;
        if (shown.size() == currentWord.size()) {
            co_await engine::next_frame();
            co_await engine::wait_seconds(letterPause);
        } else {
            co_await engine::wait_seconds(letterPause);
        }
    }
    show(playBtn, true);
}

void LevelObjective::ButtonClick() {
    if (btnSound && get(world().prefs(), keys::sound) == 1) btnSound->play();
}

void LevelObjective::GameStartBtn() {
    // One press starts the mission; more presses during the 5.5 s of loading change nothing.
    if (starting_) return;
    starting_ = true;
    start_sequence(showAdsLevel());
}

engine::Sequence LevelObjective::showAdsLevel() {
    ButtonClick();
    if (loading) loading->set_active(true);
    co_await engine::wait_seconds(4);
    co_await engine::wait_seconds(0.5);
    const std::string scene = Level_Selection::loadedLevelName;
    CustomAnalytics::logDesignEvent(
        world(),
        scene + "_" + std::to_string(get(world().prefs(), keys::SelectLevel)) + "_Level_Loading!");
    co_await engine::wait_seconds(1);
    game_object().set_active(false);
    world().load_scene(scene);
}

}  // namespace game
