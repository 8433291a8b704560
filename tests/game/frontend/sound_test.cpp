// The music and sound switches of the menu's settings panel: first start of an installation,
// what each switch gates, and that the player's choice survives a restart.
#include <gtest/gtest.h>

#include "content/menu_scene.h"
#include "engine/scene.h"
#include "game/frontend/menu_controller.h"
#include "game/frontend/sound_controller.h"
#include "game/state/keys.h"
#include "support/test_world.h"

namespace {

using testing_support::TempDir;
using testing_support::TestWorld;
namespace keys = game::keys;

// A menu world that is built first and filled later: sc and mc stay null until open() has loaded
// the scene, so a test can seed the store or open a save file before the controllers read it.
struct Menu {
    TestWorld tw;
    game::SoundController* sc = nullptr;
    game::Menu_Controller* mc = nullptr;

    engine::Prefs& prefs() { return tw.world.prefs(); }
    int stored(game::IntKey k) { return game::get(prefs(), k); }
    void store(game::IntKey k, int v) { game::set(prefs(), k, v); }
    void open() {
        tw.load(game::kMainMenuScene, [this](engine::Scene& s) {
            mc = &content::build_menu_scene(s);
            sc = s.find_any("SoundController")->get<game::SoundController>();
        });
    }
    // Counts plays that were started, so a loop that is paused and resumed still counts once.
    int music_plays() { return tw.sounds().count("menu_music"); }
    bool music_playing() { return sc->Musix->is_playing(); }
    // A failed ASSERT here leaves just this helper; the calling test goes on.
    void open_settings() {
        ASSERT_TRUE(tw.tap("Setting"));
        ASSERT_NE(tw.scene().find("SettingPanel"), nullptr);
    }
};

// Nothing is stored beforehand, so the four values read below were put there by the start itself.
TEST(SoundSettings, FirstStartTurnsBothOnAndPlaysTheMenuMusic) {
    Menu m;
    m.open();
    EXPECT_EQ(m.stored(keys::sound), 1);
    EXPECT_EQ(m.stored(keys::music), 1);
    EXPECT_EQ(m.stored(keys::sound_first), 1);
    EXPECT_EQ(m.stored(keys::music_first), 1);
    EXPECT_TRUE(m.sc->sound->is_on());
    EXPECT_TRUE(m.sc->music->is_on());
    EXPECT_TRUE(m.music_playing());
    // An ASSERT, because front() below needs at least one sound in the list. It also relies on the
    // music being the first sound played.
    ASSERT_EQ(m.music_plays(), 1);
    EXPECT_TRUE(m.tw.sounds().played().front().loop);
    m.open_settings();  // the toggles show it when the panel opens
    EXPECT_NE(m.tw.scene().find("MusicToggleCheck"), nullptr);
    EXPECT_NE(m.tw.scene().find("SoundToggleCheck"), nullptr);
}

// What a later start shows for each stored choice; the store is left as it was.
TEST(SoundSettings, LaterStartsShowTheStoredChoiceAndWriteNothing) {
    struct Case {
        int sound, music;
    };
    // Each case gets a fresh world, so its play count starts from zero.
    for (Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
        Menu m;
        // With both first-start marks set, the start takes the stored choices instead of turning
        // both switches on.
        m.store(keys::sound_first, 1);
        m.store(keys::music_first, 1);
        m.store(keys::sound, c.sound);
        m.store(keys::music, c.music);
        m.prefs().flush();
        m.open();
        const std::string what =
            "sound " + std::to_string(c.sound) + " music " + std::to_string(c.music);
        EXPECT_EQ(m.sc->sound->is_on(), c.sound == 1) << what;
        EXPECT_EQ(m.sc->music->is_on(), c.music == 1) << what;
        // The stored 0 or 1 doubles as the expected count: with music off the loop is not started
        // at all, rather than started and then paused.
        EXPECT_EQ(m.music_plays(), c.music) << what;
        EXPECT_EQ(m.music_playing(), c.music == 1) << what;
        EXPECT_EQ(m.stored(keys::sound), c.sound) << what;
        EXPECT_EQ(m.stored(keys::music), c.music) << what;
    }
}

TEST(SoundSettings, MusicOffPausesAtOnceAndOnResumesTheSameLoop) {
    Menu m;
    m.open();
    m.open_settings();
    ASSERT_TRUE(m.tw.tap("MusicToggle"));
    EXPECT_FALSE(m.sc->music->is_on());
    EXPECT_EQ(m.stored(keys::music), 0);
    EXPECT_FALSE(m.music_playing());
    // Paused, not stopped: that is what lets the second tap go on with the same play.
    EXPECT_TRUE(m.sc->Musix->is_paused());
    ASSERT_TRUE(m.tw.tap("MusicToggle"));
    EXPECT_EQ(m.stored(keys::music), 1);
    EXPECT_TRUE(m.music_playing());
    EXPECT_EQ(m.music_plays(), 1);  // resumed, not started over
}

TEST(SoundSettings, SoundOffSilencesEveryMenuButtonButTheyStillWork) {
    Menu m;
    m.open();
    m.open_settings();
    ASSERT_TRUE(m.tw.tap("SoundToggle"));  // this click still sounds: the switch was on
    EXPECT_EQ(m.stored(keys::sound), 0);
    // Taken after the switch went off, so the click of that tap is already in the count and the
    // silent taps that follow must leave it unchanged.
    const int clicks = m.tw.sounds().count("click");
    ASSERT_TRUE(m.tw.tap("SettingClose"));
    EXPECT_EQ(m.tw.scene().find("SettingPanel"), nullptr);
    ASSERT_TRUE(m.tw.tap("Rate"));
    EXPECT_EQ(m.tw.platform.opened_urls().size(), 1u);
    ASSERT_TRUE(m.tw.tap("Exit"));
    EXPECT_EQ(m.tw.sounds().count("click"), clicks);
    EXPECT_TRUE(m.music_playing());  // the sound switch leaves the music alone

    ASSERT_TRUE(m.tw.tap("ExitBack"));
    m.open_settings();
    ASSERT_TRUE(m.tw.tap("SoundToggle"));
    EXPECT_EQ(m.stored(keys::sound), 1);
    ASSERT_TRUE(m.tw.tap("SettingClose"));
    // The one new click is SettingClose. ExitBack, Setting and the tap that turned the sound on
    // again were pressed while the switch was still off.
    EXPECT_EQ(m.tw.sounds().count("click"), clicks + 1);
}

TEST(SoundSettings, BothOffSurviveARestartOfTheApplication) {
    TempDir dir;
    {
        Menu m;
        // The file has to be open before the scene loads, or the controllers would start from a
        // store without the saved choices.
        m.prefs().open(dir / "save.db");
        m.open();
        m.open_settings();
        ASSERT_TRUE(m.tw.tap("MusicToggle"));
        ASSERT_TRUE(m.tw.tap("SoundToggle"));
        m.tw.world.save_now();
        m.prefs().close();
    }
    // The second world shares nothing with the first but the file. The first-start marks must be
    // in it as well, otherwise this start would turn both switches on again.
    Menu again;
    again.prefs().open(dir / "save.db");
    again.open();
    EXPECT_EQ(again.stored(keys::sound), 0);
    EXPECT_EQ(again.stored(keys::music), 0);
    EXPECT_FALSE(again.sc->sound->is_on());
    EXPECT_FALSE(again.sc->music->is_on());
    EXPECT_EQ(again.music_plays(), 0);
}

}  // namespace
