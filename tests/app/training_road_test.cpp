// The training road as a scripted player drives the real executable: the menu's TRAINING, the
// eleven controls in teaching order, "Proceed" and the menu again, with the training flag in
// save.db checked along the way; and a control touched before its turn is not there to touch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_world.h"
#include "support/user_files.h"

namespace {

using testing_support::analytics_names;
using testing_support::run_game;
using testing_support::store_int;
using testing_support::stored_int;
using testing_support::TempDir;

// Seconds since start. The splash opens the menu after 3 s; TRAINING loads after 1.5 s; each
// control is tapped a little after its step's wait has shown it (3, 4, 2, 2, 3, 2, ... s).
constexpr const char* kRoad =
    "at 5.0 tap Training\n"
    "at 8.0 tap Move\n"
    "at 11.2 tap Rotate\n"
    "at 15.4 tap cronch\n"
    "at 17.6 tap jump\n"
    "at 19.8 tap shoot\n"
    "at 23.0 tap reload\n"
    "at 25.2 tap pick\n"
    "at 27.4 tap switch\n"
    "at 29.6 tap zoom\n"
    "at 31.8 tap run\n"
    "at 34.0 tap grenade\n"
    "at 36.4 tap Proceed\n"
    "at 38.0 tap Play         # the menu works as before: on to the store\n"
    "at 40.0 quit\n";

// Runs the road for `frames` (60 a second) into a fresh data directory whose store says the
// player last went on to the store (flag 1); returns the output.
struct Leg {
    TempDir dir;
    std::string out;
    int status = -1;
    explicit Leg(int frames, const std::string& script = kRoad) {
        store_int(dir / "save.db", "Instr", 1);
        std::ofstream(dir / "road.txt") << script;
        status = run_game("--headless --data-dir " + dir.path().string() + " --input " +
                              (dir / "road.txt").string() + " --frames " + std::to_string(frames),
                          out);
    }
    int instr() const { return stored_int(dir / "save.db", "Instr").value_or(-1); }
};

TEST(TrainingRoad, MenuTrainingTheElevenControlsProceedAndTheMenuAgain) {
    struct Stop {
        const char* where;
        int frames;
        int instr;  // in save.db when the run stops there
    };
    const Stop stops[] = {
        {"on the menu", 4 * 60, 0},
        {"in the tutorial, half way", 21 * 60, 0},
        {"back on the menu after Proceed", 37 * 60, 0},
        {"in the store after the menu's Play", 3000, 1},
    };
    for (const Stop& s : stops) {
        Leg leg(s.frames);
        ASSERT_EQ(leg.status, 0) << s.where << "\n" << leg.out;
        // Every tap found its control shown: each control was there in its turn, not earlier.
        EXPECT_EQ(leg.out.find("to tap; skipped"), std::string::npos) << s.where << leg.out;
        EXPECT_EQ(leg.instr(), s.instr) << s.where;
    }
    Leg whole(3000);
    std::vector<std::string> expected = {"Game_Start_MainMenu", "Game_Start_MainMenu",
                                         "Game_Weapons_Store"};
    expected.insert(expected.end(), 8, "Weapons_Store");
    EXPECT_EQ(analytics_names(whole.dir / "analytics.jsonl"), expected);
}

// Tapped before "Move" has taught it, the look control is hidden: the tap finds nothing, and
// the tutorial waits on its first step (so "Move" later still works).
TEST(TrainingRoad, AControlTouchedBeforeItsTurnIsNotThere) {
    Leg leg(14 * 60,
            "at 5.0 tap Training\n"
            "at 8.0 tap Rotate\n"
            "at 9.0 tap Move\n"
            "at 12.5 tap Rotate\n");
    ASSERT_EQ(leg.status, 0) << leg.out;
    EXPECT_NE(leg.out.find("\"Rotate\""), std::string::npos) << leg.out;
    const std::size_t skipped = leg.out.find("to tap; skipped");
    ASSERT_NE(skipped, std::string::npos) << leg.out;
    EXPECT_EQ(leg.out.find("to tap; skipped", skipped + 1), std::string::npos) << leg.out;
}

}  // namespace
