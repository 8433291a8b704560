/*
 * Builds the panel where the player picks a location and then a level. This is layout code only:
 * it creates the widgets, hands pointers to them to a Level_Selection on the same panel, and
 * leaves the behaviour to that component. Presses go back to it through lambdas that pass a button
 * name or a level position as a string. Its lists are filled in loop order, so entry i of each
 * location list belongs to location i, and entry k of each level list to grid position k. The
 * textures are painted first because the buttons take them while being built.
 */
#include "content/selection_screen.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "content/mission_scene.h"
#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_selection.h"
#include "game/state/keys.h"
#include "game/state/names.h"

namespace content {

using namespace engine;
using game::Level_Selection;

namespace {

// Read with the same index as Level_Selection::kLocationButtons and game::kLocations, so adding or
// moving a location means changing all three together.
constexpr const char* kLocationTitles[] = {"INDUSTRIAL", "DUST", "DESERT", "CITY", "SNOW", "AZTEC"};
constexpr int kLevelColumns = 5, kLevelRows = 3;

struct Sprites {
    TextureId location_off, location_on, level_open, level_current, lock;
};

// Each texture is put under a name of its own. The canvases are far smaller than the buttons that
// show them, so a frame of 3 pixels on the 48 pixel wide location sprite covers about 12 units of
// a 188 unit button.
Sprites make_sprites(Textures& tx) {
    Sprites s{};
    {
        ui::Pixels p(48, 32);
        p.frame(1, rgb(120, 132, 150, 200));
        s.location_off = p.put(tx, "selection_location_off");
    }
    {
        ui::Pixels p(48, 32);
        p.rect(0, 24, 48, 8, rgb(250, 200, 60, 110));  // a lit strip under the name
        p.frame(3, ui::kAccent);
        s.location_on = p.put(tx, "selection_location_on");
    }
    {
        ui::Pixels p(40, 28);
        p.rect(0, 0, 40, 28, rgb(40, 56, 78));
        p.rect(0, 0, 40, 4, rgb(64, 84, 110));
        p.frame(2, rgb(110, 130, 160));
        s.level_open = p.put(tx, "selection_level_open");
    }
    {
        ui::Pixels p(40, 28);
        p.rect(0, 0, 40, 28, ui::kButtonColour);
        p.rect(0, 0, 40, 4, rgb(232, 156, 60));
        p.frame(3, ui::kAccent);
        s.level_current = p.put(tx, "selection_level_current");
    }
    {
        ui::Pixels p(16, 20);
        const Colour steel = rgb(210, 214, 220);
        p.rect(4, 1, 8, 2, steel);  // shackle
        p.rect(3, 2, 2, 7, steel);
        p.rect(11, 2, 2, 7, steel);
        p.rect(1, 8, 14, 11, rgb(230, 180, 50));  // body
        p.rect(7, 11, 2, 5, rgb(60, 40, 10));     // keyhole
        s.lock = p.put(tx, "selection_lock");
    }
    return s;
}

// Each channel is cut out of the 0xRRGGBB value and kept at four tenths in whole numbers: 200
// becomes 80 and 255 becomes 102. Multiplying comes before dividing, since 4 / 10 alone would be
// 0.
Colour ground(const std::string& scene_name) {
    const unsigned c = mission_look(scene_name).ground_rgb;
    // Darkened so the white names read on every location.
    return rgb(int((c >> 16 & 255) * 4 / 10), int((c >> 8 & 255) * 4 / 10),
               int((c & 255) * 4 / 10));
}

}  // namespace

Level_Selection& build_selection_panel(Scene& s, GameObject& canvas, GameObject& menu) {
    const Sprites sprites = make_sprites(s.world().textures());

    GameObject& panel = ui::panel(s, canvas, game::names::LevelSelectionPanel, Anchor::stretch,
                                  {0, 0}, {0, 0}, rgb(12, 17, 24, 250));
    // The button lambdas below hold this reference, so the component has to live as long as they
    // do; it sits on the panel that also parents the buttons.
    auto& ls = panel.add<Level_Selection>();
    ls.levelObj = &panel;
    ls.menuObj = &menu;
    // The plain sprite comes first and the highlighted one second, in both pairs.
    ls.sceneButtonSelect = {sprites.location_off, sprites.location_on};
    ls.curlevelSprite = {sprites.level_open, sprites.level_current};

    // Header.
    ui::button(
        s, panel, "Back", "BACK", Anchor::top_left, {24, 20}, {170, 72},
        [&ls] { ls.BtnController("Back"); }, ui::kButtonDark);
    Text& title =
        ui::text(s, panel, "SelectionTitle", "SELECT MISSION", Anchor::top, {0, 26}, {640, 60}, 44);
    title.bold = true;
    title.colour = ui::kAccent;

    // Locations: one row across the top.
    const float loc_w = 188, loc_gap = 14;
    for (std::size_t i = 0; i < Level_Selection::kLocationButtons.size(); ++i) {
        const std::string name = Level_Selection::kLocationButtons[i];
        // Centres six buttons: the step is 202, so x runs from -505 for the first to 505 for the
        // last.
        const float x = (float(i) - 2.5f) * (loc_w + loc_gap);
        Button& b = ui::button(
            s, panel, name, kLocationTitles[i], Anchor::top, {x, 112}, {loc_w, 112},
            [&ls, name] { ls.BtnController(name); }, ground(game::kLocations[i]));
        ui::label_of(b).font_size = 28;
        Image& highlight = ui::image(s, b.game_object(), name + "Selected", Anchor::stretch, {0, 0},
                                     {0, 0}, Colour{1.0f});
        highlight.sprite = sprites.location_off;
        Image& lock = ui::image(s, b.game_object(), name + "Lock", Anchor::top_right, {-8, 8},
                                {32, 40}, Colour{1.0f});
        lock.sprite = sprites.lock;
        // These three lists grow together, once per location, which keeps their indices equal.
        ls.scene.push_back(&b);
        ls.SelectedSprite.push_back(&highlight);
        ls.locked.push_back(&lock.game_object());
    }

    // Level grid: buttons named 1..15, each passing its position to BtnLevelController.
    const float cell_w = 150, cell_h = 104, col_step = 170, row_step = 122, grid_top = 264;
    for (int k = 0; k < kLevelColumns * kLevelRows; ++k) {
        // Position 7 gives row 1 and column 2, the middle of the grid, at x 0 and y 386.
        const int row = k / kLevelColumns, col = k % kLevelColumns;
        // The caption counts from 1 but the position passed on counts from 0: the button "8" sends
        // "7".
        const std::string name = std::to_string(k + 1);
        const std::string position = std::to_string(k);
        Button& b = ui::button(
            s, panel, name, name, Anchor::top,
            {float(col - kLevelColumns / 2) * col_step, grid_top + float(row) * row_step},
            {cell_w, cell_h}, [&ls, position] { ls.BtnLevelController(position); }, Colour{1.0f});
        // The button was made white so that this sprite shows in its own colours.
        b.game_object().get<Image>()->sprite = sprites.level_open;
        ls.de_scene_level.push_back(&b);
        ls.de__level_number.push_back(&ui::label_of(b));
        // A shut level shows a padlock in its corner, over the greyed number.
        Image& lock = ui::image(s, b.game_object(), name + "Lock", Anchor::top_right, {-6, 6},
                                {32, 40}, Colour{1.0f});
        lock.sprite = sprites.lock;
        lock.game_object().set_active(false);
        ls.levelLocks.push_back(&lock.game_object());
    }
    // Lines the pager buttons up with the middle row: its centre is at 264 + 122 + 52 = 438, and
    // half the pager's height of 130 is taken off, giving 373.
    const float pager_y = grid_top + row_step + cell_h / 2 - 65;
    ui::button(
        s, panel, "PreviousPage", "<", Anchor::top, {-560, pager_y}, {110, 130},
        [&ls] { ls.btnPrevious(); }, ui::kButtonDark);
    ui::button(
        s, panel, "NextPage", ">", Anchor::top, {560, pager_y}, {110, 130}, [&ls] { ls.btnNext(); },
        ui::kButtonDark);

    GameObject& sound = s.create("SelectionSound", &panel);
    ls.btnSound = &sound.add<AudioSource>();
    ls.btnSound->clip = clips::click();

    // Loading cover, above everything else on the panel: it also keeps a second level press out.
    ls.loading = &ui::loading_cover(s, panel, "SelectionLoading", "SelectionLoadingText");

    panel.set_active(false);
    return ls;
}

}  // namespace content
