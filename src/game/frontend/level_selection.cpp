/*
 * Lets the player pick a location and then a level from a paged grid, and hands both on to the
 * briefing. The save store holds the selected location and, for each location, its page, open
 * levels and last level; the static loadedLevelName is the scene name used to build those keys. A
 * change is therefore written to the store first, and the grid is then laid out by reading it
 * back. Pressing a level button stores the number on its label and loads the briefing scene after
 * a delay.
 */
#include "game/frontend/level_selection.h"

#include <charconv>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/services/custom_analytics.h"
#include "game/state/keys.h"
#include "game/state/screen_helpers.h"

namespace game {

namespace {

// The selected location as stored; a damaged value falls back to the first location so the
// grid still has keys to read.
std::string selected_scene(engine::Prefs& prefs) {
    std::int32_t i = get(prefs, keys::isScene_Selected);
    // The index comes from the save store, so it is checked before it is used on kLocations.
    if (i < 0 || i >= std::int32_t(kLocations.size())) {
        engine::log::warning(
            "Selection: [isScene_Selected] stored location {} does not exist, showing {}", i,
            kLocations[0]);
        return kLocations[0];
    }
    return kLocations[std::size_t(i)];
}

}  // namespace

void Level_Selection::on_enable() {
    engine::Prefs& prefs = world().prefs();
    const std::int32_t selected = get(prefs, keys::isScene_Selected);
    for (std::size_t i = 0; i < scene.size(); ++i) {
        // Written on every opening, because FindButtonClicked skips a location whose unlock value
        // is not 1.
        prefs.set_int(keys::scene_unlock(int(i)), 1);
        if (scene[i]) scene[i]->interactable = true;
        if (i < locked.size()) show(locked[i], false);
        if (i < SelectedSprite.size() && SelectedSprite[i])
            SelectedSprite[i]->sprite = sceneButtonSelect[std::int32_t(i) == selected ? 1 : 0];
    }
    curlevelno = 0;
    // Must come before the next two steps: the page key and the keys used by LevelSetting are
    // built from this name.
    loadedLevelName = selected_scene(prefs);
    levelno = prefs.get_int(keys::level_page(loadedLevelName));
    LevelSetting();
}

void Level_Selection::BtnController(const std::string& btnName) {
    for (std::size_t i = 0; i < kLocationButtons.size(); ++i) {
        if (btnName != kLocationButtons[i]) continue;
        engine::Prefs& prefs = world().prefs();
        set(prefs, keys::isScene_Selected, std::int32_t(i));
        loadedLevelName = kLocations[i];
        levelno = prefs.get_int(keys::level_page(loadedLevelName));  // each location its own page
        // Reads the selection back from the store, so it has to follow the write above.
        FindButtonClicked();
        LevelSetting();
        return;
    }
    if (btnName == "Play") {
        ButtonClick();
    } else if (btnName == "Back") {
        ButtonClick();
        show(menuObj, true);
        game_object().set_active(false);
    }
}

void Level_Selection::FindButtonClicked() {
    engine::Prefs& prefs = world().prefs();
    const std::int32_t selected = get(prefs, keys::isScene_Selected);
    for (std::size_t i = 0; i < SelectedSprite.size(); ++i) {
        // A location that is not unlocked keeps the image it has.
        if (prefs.get_int(keys::scene_unlock(int(i))) != 1 || !SelectedSprite[i]) continue;
        SelectedSprite[i]->sprite = sceneButtonSelect[std::int32_t(i) == selected ? 1 : 0];
    }
}

void Level_Selection::FindButtonClickedName() {
    const std::int32_t selected = get(world().prefs(), keys::isScene_Selected);
    for (std::size_t i = 0; i < scene.size(); ++i)
        if (scene[i]) scene[i]->interactable = std::int32_t(i) != selected;
}

void Level_Selection::LevelSetting() {
    // Level keys count from 0, so index 0 is the button labelled 1.
    world().prefs().set_int(keys::level_open(loadedLevelName, 0), 1);  // level 1 is always open
    GridPass();
}

// Lays out one page from the stored offset. With page 15, the button at k = 3 is labelled 19, its
// lock is read from index 18, and curlevelno becomes 18 for the comparison with the last level,
// which also counts from 0.
void Level_Selection::GridPass() {
    engine::Prefs& prefs = world().prefs();
    const std::int32_t page = prefs.get_int(keys::level_page(loadedLevelName));
    for (std::size_t k = 0; k < de_scene_level.size(); ++k) {
        engine::Button* button = de_scene_level[k];
        engine::Text* label = k < de__level_number.size() ? de__level_number[k] : nullptr;
        if (!button || !label) continue;
        label->text = std::to_string(page + std::int32_t(k) + 1);
        const bool open =
            prefs.get_int(keys::level_open(loadedLevelName, page + std::int32_t(k))) == 1;
        if (k < levelLocks.size()) show(levelLocks[k], !open);
        if (!open) {
            button->interactable = false;
            continue;
        }
        std::int32_t number = 0;
        parse_int(label->text, number);
        curlevelno = number - 1;
        const std::int32_t last = prefs.get_int(keys::last_level(loadedLevelName));
        // The button's object name is its grid position + 1; the look goes to that button.
        std::int32_t position = 0;
        // Stays at this button unless its name is a number from 1 to the grid size with a button
        // there; the name "4" leads to index 3.
        std::size_t target = k;
        if (parse_int(button->game_object().name, position) && position >= 1 &&
            std::size_t(position) <= de_scene_level.size() && de_scene_level[position - 1])
            target = std::size_t(position - 1);
        if (curlevelno == last) {
            if (auto* img = de_scene_level[target]->game_object().get<engine::Image>())
                img->sprite = curlevelSprite[1];
        } else if (auto* img = button->game_object().get<engine::Image>()) {
            img->sprite = curlevelSprite[0];
        }
        button->interactable = true;
    }
}

void Level_Selection::btnNext() {
    ButtonClick();
    // Pages run 0, 15, 30 and so on. 990 still passes this test and steps to 1005, where paging
    // stops.
    if (levelno < 1000) {
        engine::Prefs& prefs = world().prefs();
        const std::string key = keys::level_page(loadedLevelName);
        levelno = prefs.get_int(key) + kPageStep;
        // GridPass takes its page from the store and not from levelno, so the new offset must be
        // saved before it runs.
        prefs.set_int(key, levelno);
    }
    GridPass();
}

void Level_Selection::btnPrevious() {
    ButtonClick();
    // Page 15 steps back to 0, and 0 fails this test, so the offset does not go below the first
    // page.
    if (levelno > 1) {
        engine::Prefs& prefs = world().prefs();
        const std::string key = keys::level_page(loadedLevelName);
        levelno = prefs.get_int(key) - kPageStep;
        prefs.set_int(key, levelno);
    }
    GridPass();
}

// btnName is the grid position counted from 0, unlike the object names GridPass reads, which count
// from 1. The level comes from the label there: "3" on page 15 selects level 19.
void Level_Selection::BtnLevelController(const std::string& btnName) {
    std::int32_t k = 0;
    if (!parse_int(btnName, k) || k < 0 || std::size_t(k) >= de__level_number.size() ||
        !de__level_number[std::size_t(k)]) {
        engine::log::warning("Selection: [level button] no level button at position '{}', ignored",
                             btnName);
        return;
    }
    std::int32_t n = 0;
    const std::string& label = de__level_number[std::size_t(k)]->text;
    if (!parse_int(label, n)) {
        engine::log::warning("Selection: [level button] label '{}' is not a level number, ignored",
                             label);
        return;
    }
    set(world().prefs(), keys::SelectLevel, n);
    CustomAnalytics::logDesignEvent(
        world(), loadedLevelName + "_" + std::to_string(n) + "_Level_Objective_Loading!");
    // SelectLevel is already stored by now; LevelObjective reads it when the briefing is enabled.
    start_sequence(showAdsLevel());
}

engine::Sequence Level_Selection::showAdsLevel() {
    ButtonClick();
    show(loading, true);
    co_await engine::wait_seconds(1);
    co_await engine::wait_seconds(3);
    world().load_scene(kBriefingScene);
}

// Hides levelObj, whereas the "Back" name in BtnController deactivates this component's own
// object.
void Level_Selection::btnBack() {
    ButtonClick();
    show(menuObj, true);
    show(levelObj, false);
}

void Level_Selection::ButtonClick() {
    if (get(world().prefs(), keys::sound) == 1 && btnSound) btnSound->play();
}

}  // namespace game
