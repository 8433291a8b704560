// Location and level selection on the menu scene's panel: opening, location buttons with their
// own progress and page, paging bounds, disabled levels and the hand-over to the briefing.
#include <gtest/gtest.h>

#include "content/selection_screen.h"
#include "content/ui_kit.h"
#include "engine/log.h"
#include "game/frontend/level_selection.h"
#include "game/state/keys.h"
#include "game/state/names.h"
#include "support/game_test_world.h"

using namespace game;
using engine::Anchor;

namespace {

// The menu scene as far as selection needs it: a canvas, the menu panel and the selection panel.
struct SelectionFixture {
    testing_support::GameTestWorld t;
    // Refers into `t`, so it must stay declared after it: members are initialised in declaration
    // order.
    testing_support::RecordingAnalytics& analytics = t.analytics;
    // `ls` and `menu` stay null until open() builds the scene. Progress, pages and the stored
    // location go in through prefs(), which works before that, so tests seed them first and then
    // call open().
    Level_Selection* ls = nullptr;
    engine::GameObject* menu = nullptr;

    // Sound is on by default so that click counts mean something; a test that wants silence
    // overwrites the key before open().
    SelectionFixture() { set(prefs(), keys::sound, 1); }
    engine::Prefs& prefs() { return t.world.prefs(); }

    // Builds the scene and opens the panel as the store's hand-over does.
    void open() {
        // The builder has run by the time load() returns, since the lines below already use the
        // pointers it fills in.
        t.load(kMainMenuScene, [this](engine::Scene& s) {
            engine::GameObject& canvas = content::ui::canvas(s, "MenuCanvas");
            menu = &content::ui::panel(s, canvas, names::MainMenuPanel, Anchor::stretch, {0, 0},
                                       {0, 0});
            ls = &content::build_selection_panel(s, canvas, *menu);
        });
        // The menu is hidden and the panel shown in the same frame; the step then lets that frame
        // run before a test reads labels or taps a button.
        menu->set_active(false);
        ls->game_object().set_active(true);
        t.step();
    }
    engine::Button& button(const std::string& name) {
        return *t.scene().find(name)->get<engine::Button>();
    }
    // `k` is the button's place on the page, 0 to 14, while the text is the level number: page
    // offset + k + 1. With offset 15, label(0) is "16".
    std::string label(int k) { return ls->de__level_number[std::size_t(k)]->text; }
    bool open_level(int k) { return ls->de_scene_level[std::size_t(k)]->interactable; }
    // The tests compare this with curlevelSprite: entry 1 marks the current level, entry 0 the
    // others.
    engine::TextureId look(int k) {
        return ls->de_scene_level[std::size_t(k)]->game_object().get<engine::Image>()->sprite;
    }
    // Compared with sceneButtonSelect, where entry 1 is the chosen location and entry 0 an
    // unchosen one.
    engine::TextureId highlight(int location) {
        return ls->SelectedSprite[std::size_t(location)]->sprite;
    }
    // The stored page is the zero-based offset of its first level, not a page count: 15 means
    // levels 16 to 30.
    int page(const char* scene) { return prefs().get_int(keys::level_page(scene)); }
    // Levels 1..n of `scene` completed in order, as the mission outcome records them.
    void complete(const char* scene, int n) {
        // level_open is keyed by the zero-based place of the level it opens, so finishing level n
        // opens level n + 1. complete(scene, 2) writes keys 1 and 2; with key 0, which opening the
        // panel sets, the mask starts 111.
        for (int level = 1; level <= n; ++level)
            prefs().set_int(keys::level_open(scene, level), 1);
        // The last completed level is also the zero-based place of the next one, which gets the
        // current look: 5 puts it on button 5, level 6.
        prefs().set_int(keys::last_level(scene), n);
    }
    // Which of the 15 buttons are pressable, as a string of 1s and 0s; every shut one shows its
    // lock mark, and no open one does.
    std::string open_mask() {
        std::string m;
        for (int k = 0; k < 15; ++k) {
            m += open_level(k) ? '1' : '0';
            // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot
            // be used in a function returning a string.
            EXPECT_EQ(ls->levelLocks[std::size_t(k)]->active_self(), !open_level(k)) << k;
        }
        return m;
    }
};

TEST(SelectionOpening, FreshInstallShowsIndustrialFromLevelOneWithOnlyLevelOneOpen) {
    SelectionFixture f;
    f.open();
    // Fatal on a wrong size, so the loop below cannot index past the end.
    ASSERT_EQ(f.ls->scene.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.prefs().get_int(keys::scene_unlock(i)), 1) << i;
        EXPECT_TRUE(f.ls->scene[std::size_t(i)]->interactable) << i;
        EXPECT_FALSE(f.ls->locked[std::size_t(i)]->active_self()) << i;
        EXPECT_EQ(f.highlight(i), f.ls->sceneButtonSelect[i == 0 ? 1 : 0]) << i;
    }
    EXPECT_EQ(Level_Selection::loadedLevelName, "My_Scene_Industrial");
    EXPECT_EQ(Level_Selection::levelno, 0);
    EXPECT_EQ(f.prefs().get_int(keys::level_open("My_Scene_Industrial", 0)), 1);
    ASSERT_EQ(f.ls->de_scene_level.size(), 15u);
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(f.label(k), std::to_string(k + 1));
        // Object names number the places on the page. They match the labels only on the first
        // page; at offset 990 the button named "3" carries level 993.
        EXPECT_EQ(f.ls->de_scene_level[std::size_t(k)]->game_object().name, std::to_string(k + 1));
    }
    EXPECT_EQ(f.open_mask(), "100000000000000");
    EXPECT_EQ(f.look(0), f.ls->curlevelSprite[1]);
    EXPECT_EQ(f.ls->curlevelno, 0);
}

TEST(SelectionOpening, StoredLocationChoosesTheGridAndAnOutOfRangeOneFallsBackToTheFirst) {
    {
        SelectionFixture f;
        set(f.prefs(), keys::isScene_Selected, 5);
        f.complete("My_Scene_Aztec", 2);
        f.open();
        EXPECT_EQ(Level_Selection::loadedLevelName, "My_Scene_Aztec");
        EXPECT_EQ(f.highlight(5), f.ls->sceneButtonSelect[1]);
        EXPECT_EQ(f.highlight(0), f.ls->sceneButtonSelect[0]);
        EXPECT_EQ(f.open_mask(), "111000000000000");
    }
    {
        SelectionFixture f;
        set(f.prefs(), keys::isScene_Selected, 9);
        // Created before open() because the complaint about the stored 9, outside 0 to 5, is
        // logged while the panel opens.
        engine::LogCapture log;
        f.open();
        EXPECT_EQ(Level_Selection::loadedLevelName, "My_Scene_Industrial");
        EXPECT_TRUE(log.contains("isScene_Selected"));
        EXPECT_EQ(f.open_mask(), "100000000000000");
    }
}

TEST(SelectionLocations, EachLocationShowsItsOwnProgressAndKeepsItsOwnPage) {
    SelectionFixture f;
    f.complete("My_Scene_Dust", 5);
    f.prefs().set_int(keys::level_page("My_Scene_Industrial"), 15);
    f.open();
    EXPECT_EQ(f.label(0), "16");
    EXPECT_EQ(f.open_mask(), "000000000000000");  // nothing open past level 1 in Industrial

    f.t.sounds().clear();
    ASSERT_TRUE(f.t.tap("dust"));
    EXPECT_EQ(get(f.prefs(), keys::isScene_Selected), 1);
    EXPECT_EQ(Level_Selection::loadedLevelName, "My_Scene_Dust");
    EXPECT_EQ(Level_Selection::levelno, 0);
    EXPECT_EQ(f.highlight(1), f.ls->sceneButtonSelect[1]);
    EXPECT_EQ(f.highlight(0), f.ls->sceneButtonSelect[0]);
    EXPECT_EQ(f.label(0), "1");
    // Five completed levels give keys 1 to 5, plus key 0: six open buttons, the sixth being the
    // current one.
    EXPECT_EQ(f.open_mask(), "111111000000000");
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(f.look(k), f.ls->curlevelSprite[0]) << k;
    EXPECT_EQ(f.look(5), f.ls->curlevelSprite[1]);
    EXPECT_EQ(f.t.sounds().count("click"), 0);  // location buttons are silent

    // Dust's next page is its own; Industrial comes back where it was left.
    ASSERT_TRUE(f.t.tap("NextPage"));
    EXPECT_EQ(f.page("My_Scene_Dust"), 15);
    ASSERT_TRUE(f.t.tap("industrial"));
    EXPECT_EQ(Level_Selection::levelno, 15);
    EXPECT_EQ(f.label(0), "16");
    // Turning pages and switching location leave progress alone; only the page key moves.
    EXPECT_EQ(f.prefs().get_int(keys::last_level("My_Scene_Industrial")), 0);
    ASSERT_TRUE(f.t.tap("dust"));
    EXPECT_EQ(Level_Selection::levelno, 15);
    EXPECT_EQ(f.label(14), "30");
}

TEST(SelectionLocations, ReplayingAnEarlierLevelMovesTheCurrentLookBackAndKeepsLaterLevelsOpen) {
    SelectionFixture f;
    f.complete("My_Scene_Industrial", 7);
    // Open levels and the current look come from separate keys. Keys 0 to 7 keep eight buttons
    // open, while last_level 3 moves the look to button 3, level 4.
    f.prefs().set_int(keys::last_level("My_Scene_Industrial"), 3);  // level 3 replayed
    f.open();
    EXPECT_EQ(f.open_mask(), "111111110000000");
    EXPECT_EQ(f.look(3), f.ls->curlevelSprite[1]);
    for (int k : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_EQ(f.look(k), f.ls->curlevelSprite[0]) << k;
}

// The offset is clamped at both ends: 1005 is the last page, levels 1006 to 1020, and a press past
// either end leaves it where it was.
TEST(SelectionPaging, PagesStepByFifteenWithinZeroAndOneThousandFive) {
    struct Case {
        int from;
        bool next;
        int to;
        const char* first_label;
    };
    for (Case c :
         {Case{0, true, 15, "16"}, Case{990, true, 1005, "1006"}, Case{1005, true, 1005, "1006"},
          Case{15, false, 0, "1"}, Case{0, false, 0, "1"}, Case{1005, false, 990, "991"}}) {
        SelectionFixture f;
        f.prefs().set_int(keys::level_page("My_Scene_Industrial"), c.from);
        f.open();
        f.t.sounds().clear();
        ASSERT_TRUE(f.t.tap(c.next ? "NextPage" : "PreviousPage"));
        EXPECT_EQ(f.page("My_Scene_Industrial"), c.to) << c.from << (c.next ? " next" : " prev");
        EXPECT_EQ(Level_Selection::levelno, c.to);
        EXPECT_EQ(f.label(0), c.first_label);
        // The click sounds even when the page is already at its bound and does not move.
        EXPECT_EQ(f.t.sounds().count("click"), 1);
    }
}

TEST(SelectionPaging, ALastPageRelabelsWithEveryButtonDisabledUntilItsLevelsOpen) {
    SelectionFixture f;
    f.prefs().set_int(keys::level_page("My_Scene_Industrial"), 990);
    // Key 991 less offset 990 is button 1. Button 0 stays shut, so an open level does not open the
    // ones before it.
    f.prefs().set_int(keys::level_open("My_Scene_Industrial", 991), 1);  // level 992
    f.open();
    EXPECT_EQ(f.open_mask(), "010000000000000");
    ASSERT_TRUE(f.t.tap("NextPage"));
    EXPECT_EQ(f.label(14), "1020");
    EXPECT_EQ(f.open_mask(), "000000000000000");
}

TEST(SelectionLevels, ADisabledLevelCannotBePressed) {
    SelectionFixture f;
    f.open();
    // tap() returns true for a disabled button too, so the proof that nothing happened is in the
    // checks below.
    ASSERT_TRUE(f.t.tap("2"));
    // Longer than the four-second wait before the briefing, so a load wrongly started would have
    // had time to run.
    f.t.step_seconds(5);
    EXPECT_EQ(get(f.prefs(), keys::SelectLevel), 0);
    EXPECT_TRUE(f.analytics.events.empty());
    EXPECT_FALSE(f.ls->loading->active_self());
}

TEST(SelectionLevels, TheStoredLevelIsTheNumberOnTheButtonAndTheBriefingLoadsAfterFourSeconds) {
    SelectionFixture f;
    set(f.prefs(), keys::isScene_Selected, 3);
    f.prefs().set_int(keys::level_page("My_Scene_City"), 990);
    f.prefs().set_int(keys::level_open("My_Scene_City", 992), 1);  // level 993, third button
    // Opens the button named "4" as well, so that the later tap on it can be stopped only by the
    // loading cover and not by a lock.
    f.prefs().set_int(keys::level_open("My_Scene_City", 993), 1);
    f.t.world.register_scene(kBriefingScene, [](engine::Scene& s) { s.create("Briefing"); });
    f.open();
    f.t.sounds().clear();
    ASSERT_TRUE(f.t.tap("3"));
    // Offset 990 + place 2 + 1.
    EXPECT_EQ(get(f.prefs(), keys::SelectLevel), 993);
    ASSERT_EQ(f.analytics.events.size(), 1u);
    EXPECT_EQ(f.analytics.events[0], "My_Scene_City_993_Level_Objective_Loading!");
    EXPECT_TRUE(f.ls->loading->active_in_hierarchy());
    EXPECT_EQ(f.t.sounds().count("click"), 1);
    f.t.tap("4");  // under the loading cover: out of reach
    EXPECT_EQ(get(f.prefs(), keys::SelectLevel), 993);
    EXPECT_EQ(f.analytics.events.size(), 1u);
    // 3.8 and then 4.1 seconds in all, one on each side of the four-second wait.
    f.t.step_seconds(3.8);
    EXPECT_EQ(f.t.world.scene_name(), kMainMenuScene);
    f.t.step_seconds(0.3);
    EXPECT_EQ(f.t.world.scene_name(), kBriefingScene);
}

TEST(SelectionLevels, WithoutTheBriefingSceneTheLoadIsAnErrorAndTheMenuStays) {
    SelectionFixture f;
    f.open();
    engine::LogCapture log;
    ASSERT_TRUE(f.t.tap("1"));
    f.t.step_seconds(4.2);
    // The level is stored at the press, not when the scene loads, so it remains after the load
    // fails.
    EXPECT_EQ(get(f.prefs(), keys::SelectLevel), 1);
    EXPECT_EQ(f.t.world.scene_name(), kMainMenuScene);
    EXPECT_TRUE(log.contains("My_Level_Objective"));
}

TEST(SelectionLevels, AMalformedPressIsLoggedAndChangesNothing) {
    SelectionFixture f;
    f.open();
    engine::LogCapture log;
    // The argument is a zero-based place on the page, so "15" is just past the last button.
    for (const char* bad : {"", "x", "15", "-1"})
        f.ls->BtnLevelController(bad);
    // Place 0 is valid and open, yet the press is still refused: the level number is read from the
    // label, which must be numeric. This is the fifth logged refusal, after four in the loop.
    f.ls->de__level_number[0]->text = "one";
    f.ls->BtnLevelController("0");
    EXPECT_EQ(log.count("Selection: [level button]"), 5);
    EXPECT_EQ(get(f.prefs(), keys::SelectLevel), 0);
    EXPECT_TRUE(f.analytics.events.empty());
}

TEST(SelectionButtons, BackReturnsToTheMenuAndClicksOnlyWithSoundOn) {
    for (int sound : {1, 0}) {
        SelectionFixture f;
        set(f.prefs(), keys::sound, sound);
        f.open();
        f.t.sounds().clear();
        ASSERT_TRUE(f.t.tap("Back"));
        EXPECT_TRUE(f.menu->active_self());
        EXPECT_FALSE(f.ls->game_object().active_self());
        // `sound` doubles as the expected count: one click when on, none when off.
        EXPECT_EQ(f.t.sounds().count("click"), sound);
    }
}

TEST(SelectionButtons, SecondBackHidesTheLevelObjectAndTheOtherHandlersDoWhatTheySay) {
    SelectionFixture f;
    f.open();
    f.t.sounds().clear();
    // "Play" clicks but leaves the panel up; an unknown name does not even click, so the count
    // stays at 1.
    f.ls->BtnController("Play");
    EXPECT_EQ(f.t.sounds().count("click"), 1);
    EXPECT_TRUE(f.ls->game_object().active_self());
    f.ls->BtnController("Nowhere");
    EXPECT_EQ(f.t.sounds().count("click"), 1);

    set(f.prefs(), keys::isScene_Selected, 2);
    // Disables the button of the stored location, here 2, and leaves the other five pressable.
    f.ls->FindButtonClickedName();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.ls->scene[std::size_t(i)]->interactable, i != 2) << i;

    f.ls->btnBack();
    // Sounds were not cleared since "Play", so this is that click plus the one from btnBack().
    EXPECT_EQ(f.t.sounds().count("click"), 2);
    EXPECT_TRUE(f.menu->active_self());
    EXPECT_FALSE(f.ls->levelObj->active_self());
}

}  // namespace
