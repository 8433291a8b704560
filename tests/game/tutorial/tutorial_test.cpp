// The guided tutorial of "My_Scene_Training" as a player meets it: the steps and their waits,
// what a touch can and cannot teach, the way back to the menu, the shooting range by the
// training flag, and the range's targets.
#include <gtest/gtest.h>

#include <string>

#include "content/training_scene.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/effects/camera_shake_script.h"
#include "game/state/keys.h"
#include "game/tutorial/instruction_controller.h"
#include "game/tutorial/range_target.h"
#include "support/game_test_world.h"

namespace {

using game::InstructionController;
using testing_support::GameTestWorld;

constexpr const char* kControls[] = {"Move", "Rotate", "cronch", "jump", "shoot",  "reload",
                                     "pick", "switch", "zoom",   "run",  "grenade"};
constexpr const char* kPanels[] = {"MoveInstruction", "RotateInstruction", "CronchInstruction",
                                   "JumpInstruction", "ShootInstruction",  "ReloadInstruction",
                                   "PickInstruction", "SwitchInstruction", "ZoomInstruction",
                                   "RunInstruction",  "GrenadeInstruction"};
constexpr double kWaits[] = {3, 4, 2, 2, 3, 2, 2, 2, 2, 2, 2};

// The training scene built as the game builds it, entered with the training flag at `instr`.
struct Training {
    GameTestWorld tw;
    InstructionController* ic = nullptr;

    explicit Training(int instr = 0, bool with_menu = true) {
        game::set(tw.world.prefs(), game::keys::Instr, instr);
        // "Procced" goes to the menu; a bare stand-in keeps the flag as the tutorial left it.
        if (with_menu) tw.world.register_scene(game::kMainMenuScene, [](engine::Scene&) {});
        tw.load(game::kTrainingScene,
                [this](engine::Scene& s) { ic = &content::build_training_scene(s); });
    }
    bool shown(const std::string& name) {
        const engine::GameObject* o = tw.scene().find_any(name);
        return o && o->active_in_hierarchy();
    }
    double now() const { return tw.world.time().time(); }
    // A finger lands on the centre of `name` (shown or not) and lifts a frame later; more
    // fingers may already be down.
    void touch(const std::string& name, int finger = 1) {
        const engine::GameObject* o = tw.scene().find_any(name);
        ASSERT_NE(o, nullptr) << name;
        const glm::vec2 p = tw.world.canvas_to_screen(o->get<engine::UIElement>()->rect().centre());
        tw.world.inject_input([p, finger](engine::Input& in) { in.touch_down(finger, p); });
        tw.step();
        tw.world.inject_input([finger](engine::Input& in) { in.touch_up(finger, {0, 0}); });
        tw.step();
    }
    // Touches control k (0-based) and returns the game time until panel k+1 came up.
    double teach(std::size_t k) {
        const double t0 = now();
        touch(kControls[k]);
        const char* next = k + 1 < std::size(kPanels) ? kPanels[k + 1] : "ThanksPanel";
        if (!tw.step_until([&] { return shown(next); }, kWaits[k] + 1.0)) return -1;
        return now() - t0;
    }
};

TEST(Tutorial, StartsOnTheFirstStepWithOnlyTheMoveControl) {
    Training t(1);
    EXPECT_EQ(game::get(t.tw.world.prefs(), game::keys::Instr), 0);
    EXPECT_TRUE(t.shown("MoveInstruction"));
    EXPECT_TRUE(t.shown("Move"));
    for (std::size_t k = 1; k < std::size(kControls); ++k) {
        EXPECT_FALSE(t.shown(kControls[k])) << kControls[k];
        EXPECT_FALSE(t.shown(kPanels[k])) << kPanels[k];
    }
    EXPECT_FALSE(t.shown("ThanksPanel"));
    // The camera carries the shake its on-screen "Shake" button tries out.
    const engine::GameObject* eye = t.tw.scene().find_any("Main Camera");
    EXPECT_TRUE(eye && eye->get<game::CameraShakeScript>());
}

// Every step: the next instruction and control come up its wait after the touch, not before;
// the step's own panel goes and every control taught so far stays.
TEST(Tutorial, EachStepShowsTheNextControlItsWaitAfterTheTouch) {
    Training t;
    const double frame = t.tw.platform.frame_seconds();
    for (std::size_t k = 0; k < std::size(kControls); ++k) {
        const double took = t.teach(k);
        // The touch lands in the frame after the injection: up to two frames late, never early.
        EXPECT_GE(took, kWaits[k] - 1e-6) << kControls[k];
        EXPECT_LE(took, kWaits[k] + 3 * frame) << kControls[k];
        EXPECT_FALSE(t.shown(kPanels[k])) << kPanels[k];
        for (std::size_t j = 0; j <= k + 1 && j < std::size(kControls); ++j)
            EXPECT_TRUE(t.shown(kControls[j])) << kControls[j] << " after step " << k + 1;
    }
    // Finished: every control usable, the last instruction gone, the thank-you panel up.
    EXPECT_TRUE(t.shown("ThanksPanel"));
    EXPECT_TRUE(t.shown("Proceed"));
    t.tw.step_seconds(5);  // nothing pending hides a control again, or brings a panel back
    for (const char* p : kPanels)
        EXPECT_FALSE(t.shown(p)) << p;  // nothing pending hides a control again
    for (const char* c : kControls)
        EXPECT_TRUE(t.shown(c)) << c;
}

// What does not teach: a control still hidden, a finger that lands while another is down, a
// finger held on, and a touch on nothing the tutorial knows.
TEST(Tutorial, TouchesThatTeachNothing) {
    struct Case {
        const char* what;
        void (*act)(Training&);
    };
    const Case cases[] = {
        {"the hidden look control", [](Training& t) { t.touch("Rotate"); }},
        {"a second finger on Move",
         [](Training& t) {
             t.tw.world.inject_input([](engine::Input& in) { in.touch_down(7, {5, 5}); });
             t.tw.step();
             t.touch("Move", 8);
         }},
        {"a finger held on Move from before",
         [](Training& t) {
             const engine::GameObject* o = t.tw.scene().find_any("Move");
             const glm::vec2 p =
                 t.tw.world.canvas_to_screen(o->get<engine::UIElement>()->rect().centre());
             // Lands while Move is hidden, then Move comes up under the finger that stays.
             t.tw.world.inject_input([p](engine::Input& in) { in.touch_down(3, p); });
             t.ic->moveBtn->set_active(false);
             t.tw.step();
             t.ic->moveBtn->set_active(true);
             t.tw.step();
         }},
    };
    for (const Case& c : cases) {
        Training t;
        c.act(t);
        t.tw.step_seconds(5);
        EXPECT_TRUE(t.shown("MoveInstruction")) << c.what;
        EXPECT_FALSE(t.shown("RotateInstruction")) << c.what;
        EXPECT_FALSE(t.shown("Rotate")) << c.what;
    }
}

// A control touched again after the tutorial moved on runs its step again: the look
// instruction is back 3 s later, beside the current one.
TEST(Tutorial, TouchingMoveAgainShowsTheLookInstructionAgain) {
    Training t;
    ASSERT_GT(t.teach(0), 0);
    ASSERT_GT(t.teach(1), 0);
    ASSERT_TRUE(t.shown("CronchInstruction"));
    ASSERT_FALSE(t.shown("RotateInstruction"));
    const double t0 = t.now();
    t.touch("Move");
    ASSERT_TRUE(t.tw.step_until([&] { return t.shown("RotateInstruction"); }, 4));
    EXPECT_NEAR(t.now() - t0, 3.0, 3 * t.tw.platform.frame_seconds());
    EXPECT_TRUE(t.shown("CronchInstruction"));
    EXPECT_TRUE(t.shown("Rotate"));
}

// The waits are game time: frozen, the step does not come.
TEST(Tutorial, WaitsStopWhileTheGameIsFrozen) {
    Training t;
    t.touch("Move");
    t.tw.world.time().time_scale = 0.0f;
    t.tw.step_seconds(5);
    EXPECT_FALSE(t.shown("RotateInstruction"));
    t.tw.world.time().time_scale = 1.0f;
    EXPECT_TRUE(t.tw.step_until([&] { return t.shown("RotateInstruction"); }, 3.1));
}

TEST(Tutorial, ProceedLeavesTheTrainingFlagAtOneAndOpensTheMenu) {
    Training t;
    for (std::size_t k = 0; k < std::size(kControls); ++k)
        ASSERT_GT(t.teach(k), 0) << kControls[k];
    ASSERT_TRUE(t.tw.tap("Proceed"));
    t.tw.step();
    EXPECT_EQ(t.tw.world.scene_name(), game::kMainMenuScene);
    EXPECT_EQ(game::get(t.tw.world.prefs(), game::keys::Instr), 1);
}

// The range by the flag the opening screen left: shown with the player on its firing line
// for training, hidden (the player at the scene's own start) after the store.
TEST(ShootingRange, ShownAndThePlayerOnItsStartPointOnlyForTraining) {
    for (int instr : {0, 1, 2}) {
        Training t(instr);
        const engine::GameObject* range = t.tw.scene().find_any("ShootingRange");
        const engine::GameObject* point = t.tw.scene().find_any("PlayerPoint");
        const engine::GameObject* player = t.tw.scene().find_with_tag("Player");
        ASSERT_TRUE(range && point && player);
        const bool training = instr == 0;
        EXPECT_EQ(range->active_in_hierarchy(), training) << instr;
        EXPECT_EQ(t.shown("Target0"), training) << instr;
        const glm::vec3 at = player->transform.position();
        const glm::vec3 goal = training ? point->transform.position() : glm::vec3(-6, 0, 12);
        EXPECT_NEAR(at.x, goal.x, 0.05f) << instr;
        EXPECT_NEAR(at.z, goal.z, 0.05f) << instr;
        // The tutorial still runs either way and writes its own 0 after the range has decided.
        EXPECT_EQ(game::get(t.tw.world.prefs(), game::keys::Instr), 0) << instr;
    }
}

// A shot from the firing line straight ahead knocks the middle target flat; a few seconds
// later it stands again and takes shots again.
TEST(ShootingRange, ATargetFallsWhenShotAndStandsUpAgain) {
    Training t;
    auto* target = t.tw.scene().find_any("Target2")->get<game::RangeTarget>();
    ASSERT_NE(target, nullptr);
    t.ic->shootBtn->set_active(true);
    t.tw.step_seconds(1);  // the weapon comes to hand
    t.touch("shoot");
    ASSERT_TRUE(t.tw.step_until([&] { return target->tilt() == 1.0f; }, 1));
    EXPECT_FALSE(target->IsAlive());  // a flat target takes no more shots
    for (const char* other : {"Target0", "Target1", "Target3", "Target4"})
        EXPECT_TRUE(t.tw.scene().find_any(other)->get<game::RangeTarget>()->standing()) << other;
    t.tw.step_seconds(2);
    EXPECT_FALSE(target->standing());
    ASSERT_TRUE(t.tw.step_until([&] { return target->standing() && target->tilt() == 0.0f; }, 2));
    t.tw.step_seconds(0.5);
    t.touch("shoot");
    EXPECT_TRUE(t.tw.step_until([&] { return !target->standing(); }, 1));
}

}  // namespace
