// The mission briefing: the level tier table (fixed rows, the bounds of the drawn rows, levels
// beyond the table keeping the last values), the objective typed letter by letter with the start
// button only after the last one, and the start sequence up to the mission scene.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "content/briefing_scene.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "support/game_test_world.h"

using game::Game_Controller;
using game::LevelObjective;
using testing_support::GameTestWorld;

namespace {

const std::string kPlain = "You have entered in dangerous zone, Kill all enemies!";
const std::string kBoss = "You have entered in dangerous zone, Kill all enemies and a Boss!";

// The briefing of one level of "My_Scene_Dust", over a stand-in mission scene. `earlier` sets
// what the screens before it in this run left in the cross-scene values.
struct BriefingFixture {
    explicit BriefingFixture(int level, int sound = 1, std::uint64_t seed = 1,
                             const std::function<void()>& earlier = {})
        : t(engine::HeadlessOptions{}, seed) {
        if (earlier) earlier();
        game::Level_Selection::loadedLevelName = "My_Scene_Dust";
        game::set(t.world.prefs(), game::keys::SelectLevel, level);
        game::set(t.world.prefs(), game::keys::sound, sound);
        t.world.register_scene("My_Scene_Dust",
                               [](engine::Scene& s) { s.create("StandInMission"); });
        t.load(game::kBriefingScene,
               [this](engine::Scene& s) { lo = &content::build_briefing(s); });
    }
    bool play_shown() {
        engine::GameObject* b = t.scene().find_any("PlayBtn");
        return b && b->active_in_hierarchy();
    }
    std::string typed() { return lo->objectiveText->text; }
    // Runs the typing to its end: 1 s, a pause a letter and one frame more.
    void type_all() {
        t.step_seconds(1.0 + 0.2 * double(lo->currentWord.size()));
        t.step(2);
    }

    GameTestWorld t;
    LevelObjective* lo = nullptr;
};

}  // namespace

TEST(BriefingTiers, FixedRowsAndTheObjectiveOfEachLevel) {
    const struct {
        int level, enemies;
        float seconds;
        const std::string& objective;
    } cases[] = {{1, 2, 180, kPlain}, {2, 3, 180, kPlain}, {3, 3, 180, kBoss}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.level);
        BriefingFixture f(k.level, 1, 1, [] {
            LevelObjective::levelEnemies = -1;
            Game_Controller::timeCount = -1;
        });
        EXPECT_EQ(LevelObjective::levelEnemies, k.enemies);
        EXPECT_FLOAT_EQ(Game_Controller::timeCount, k.seconds);
        EXPECT_EQ(f.lo->currentWord, k.objective);
    }
}

TEST(BriefingTiers, DrawnRowsStayWithinTheirBoundsAndReachBothEnds) {
    const struct {
        std::vector<int> levels;
        int lo, hi;  // inclusive
        float seconds;
    } rows[] = {{{4, 6, 7, 8, 9}, 4, 5, 300}, {{5, 10}, 0, 5, 300},
                {{11, 20, 30}, 5, 6, 300},    {{31, 40, 50}, 6, 7, 360},
                {{51, 77, 100}, 7, 9, 420},   {{101, 500, 1000}, 10, 14, 500}};
    for (const auto& row : rows) {
        for (int level : row.levels) {
            SCOPED_TRACE(level);
            std::set<int> seen;
            for (std::uint64_t seed = 1; seed <= 300; ++seed) {
                engine::Random random(seed);
                LevelObjective lo;
                ASSERT_TRUE(lo.ApplyLevelTier(level, random));
                seen.insert(LevelObjective::levelEnemies);
                EXPECT_FLOAT_EQ(Game_Controller::timeCount, row.seconds);
                // The count comes from the bounds left in the fields.
                EXPECT_GE(LevelObjective::levelEnemies, lo.minimumEnemies);
                EXPECT_TRUE(LevelObjective::levelEnemies < lo.maximumEnemies ||
                            lo.minimumEnemies >= lo.maximumEnemies);
            }
            EXPECT_EQ(*seen.begin(), row.lo);
            EXPECT_EQ(*seen.rbegin(), row.hi);
        }
    }
}

TEST(BriefingTiers, LevelsFiveAndTenDrawTheirBoundsFirst) {
    std::set<int> mins, maxs;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        engine::Random random(seed);
        LevelObjective lo;
        lo.ApplyLevelTier(seed % 2 ? 5 : 10, random);
        mins.insert(lo.minimumEnemies);
        maxs.insert(lo.maximumEnemies);
    }
    EXPECT_EQ(mins, (std::set<int>{0, 1}));
    EXPECT_EQ(maxs, (std::set<int>{4, 5, 6}));
}

TEST(BriefingTiers, LevelsBeyondTheTableKeepTheLastBriefingsValues) {
    for (int level : {1001, 5000, 0, -3}) {
        SCOPED_TRACE(level);
        for (auto [enemies, seconds] : {std::pair{0, 0.0f}, std::pair{12, 500.0f}}) {
            BriefingFixture f(level, 1, 1, [enemies, seconds] {
                LevelObjective::levelEnemies = enemies;
                Game_Controller::timeCount = seconds;
            });
            EXPECT_EQ(LevelObjective::levelEnemies, enemies);
            EXPECT_FLOAT_EQ(Game_Controller::timeCount, seconds);
            EXPECT_EQ(f.lo->currentWord, level % 3 == 0 ? kBoss : kPlain);
        }
    }
}

TEST(BriefingTyping, TypesLetterByLetterAndShowsStartOnlyAfterTheLastLetter) {
    BriefingFixture f(1, /*sound=*/0);
    ASSERT_EQ(kPlain.size(), 53u);
    EXPECT_FALSE(f.play_shown());
    f.t.step_seconds(59.0 / 60);
    EXPECT_EQ(f.typed(), "");
    f.t.step();
    EXPECT_EQ(f.typed(), "Y");

    // Frame by frame to the end: always a prefix, and the button only with the whole text.
    const int last_letter_frame = 60 + 52 * 12;           // 1 s, then 52 pauses of 0.2 s
    const int button_frame = last_letter_frame + 1 + 12;  // one frame, then one more pause
    int frame = 60;
    for (; frame < button_frame + 5; ++frame) {
        ASSERT_EQ(kPlain.rfind(f.typed(), 0), 0u) << frame;
        if (f.play_shown()) break;
        f.t.step();
    }
    EXPECT_EQ(f.typed(), kPlain);
    EXPECT_EQ(frame, button_frame);
    // Every letter ticked, spaces too, though button sounds are off.
    EXPECT_EQ(f.t.sounds().count("typing_tick"), 53);
    EXPECT_EQ(f.t.sounds().count("click"), 0);
}

TEST(BriefingStart, ShowsLoadingLogsTheLevelAndLoadsTheLocationAfterFiveAndAHalfSeconds) {
    for (int sound : {1, 0}) {
        SCOPED_TRACE(sound);
        BriefingFixture f(12, sound);
        testing_support::RecordingAnalytics& analytics = f.t.analytics;
        f.type_all();
        ASSERT_TRUE(f.play_shown());
        ASSERT_TRUE(f.t.tap("PlayBtn"));
        EXPECT_TRUE(f.t.scene().find("LoadingPanel"));
        EXPECT_EQ(f.t.sounds().count("click"), sound == 1 ? 1 : 0);

        // A second press while loading changes nothing.
        f.t.tap("PlayBtn");
        EXPECT_EQ(f.t.sounds().count("click"), sound == 1 ? 1 : 0);

        f.t.step_seconds(4.4);
        EXPECT_EQ(analytics.events.size(), 0u);
        f.t.step_seconds(0.2);
        EXPECT_EQ(analytics.events, (std::vector<std::string>{"My_Scene_Dust_12_Level_Loading!"}));
        f.t.step_seconds(0.8);
        EXPECT_EQ(f.t.world.scene_name(), game::kBriefingScene);
        f.t.step_seconds(0.3);
        EXPECT_EQ(f.t.world.scene_name(), "My_Scene_Dust");
        EXPECT_EQ(analytics.events.size(), 1u);
    }
}

TEST(BriefingStart, AnotherVisitDrawsAfreshAndTypesFromTheStart) {
    BriefingFixture f(1001);
    LevelObjective::levelEnemies = 0;
    game::set(f.t.world.prefs(), game::keys::SelectLevel, 31);
    f.t.step_seconds(3);
    engine::GameObject& screen = f.lo->game_object();
    screen.set_active(false);
    screen.set_active(true);
    EXPECT_FALSE(f.play_shown());
    EXPECT_EQ(f.typed(), "");
    EXPECT_TRUE(LevelObjective::levelEnemies == 6 || LevelObjective::levelEnemies == 7);
    EXPECT_FLOAT_EQ(Game_Controller::timeCount, 360.0f);
    f.t.sounds().clear();
    f.type_all();
    EXPECT_EQ(f.typed(), kPlain);                                      // 31 is no boss level
    EXPECT_EQ(f.t.sounds().count("typing_tick"), int(kPlain.size()));  // one typist, not two
    EXPECT_TRUE(f.play_shown());
}
