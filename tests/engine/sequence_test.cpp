// Sequences and delayed calls: game-time waits, pauses, ownership and nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Runs coroutine sequences and delayed calls on a world stepped by hand and checks when each part
// of them executes. The fixture loads a scene with a single owner component; a test starts work on
// it, or on a second owner, moves time on with the step calls and reads the order of events from
// the shared log. Nothing after a first wait runs unless the world is stepped, so each check
// describes the moment between two steps.
struct Host : Component {};

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.world.register_scene("Other", [](Scene&) {});
        t.load("S", [](Scene& s) { s.create("Host").add<Host>(); });
        host = t.scene().find("Host")->get<Host>();
    }
    double now() const { return t.world.time().time(); }
    TestWorld t;
    // Owned by scene "S", so the pointer is good only while that scene is loaded.
    Host* host = nullptr;
    std::vector<std::string> log;
};

// The lambdas take the log as a parameter and capture nothing: the lambda object is gone once the
// start statement ends, while the coroutine frame keeps its parameters across waits.
TEST_F(SequenceTest, RunsAtOnceToFirstWaitThenResumesWhenGameTimeHasPassed) {
    host->start_sequence([](std::vector<std::string>& log) -> Sequence {
        log.push_back("begin");
        co_await wait_seconds(1.0);
        log.push_back("after 1");
        co_await next_frame();
        log.push_back("next frame");
    }(log));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    // 59/60 s is about 0.983 s, still short of the wait.
    t.step(59);
    EXPECT_EQ(log.size(), 1u);
    t.step();  // 60 steps of 1/60 s make one second
    EXPECT_EQ(log.back(), "after 1");
    t.step();
    EXPECT_EQ(log.back(), "next frame");
    EXPECT_EQ(t.scene().scheduler().running(), 0u);
}

// Both waits use up 0.25 s together. The 5 s at scale zero then finish only the real-time one,
// leaving the game-time one 0.25 s to go: 0.2 s is not enough, the last 0.05 s is.
TEST_F(SequenceTest, GameTimeWaitsFreezeAtTimeScaleZeroAndRealTimeWaitsGoOn) {
    host->start_sequence([](std::vector<std::string>& log) -> Sequence {
        co_await wait_seconds(0.5);
        log.push_back("game");
    }(log));
    host->start_sequence([](std::vector<std::string>& log) -> Sequence {
        co_await wait_real_seconds(0.5);
        log.push_back("real");
    }(log));
    t.step_seconds(0.25);
    t.world.time().time_scale = 0.0f;
    t.step_seconds(5.0);
    EXPECT_EQ(log, (std::vector<std::string>{"real"}));
    t.world.time().time_scale = 1.0f;
    t.step_seconds(0.2);
    EXPECT_EQ(log.size(), 1u);
    t.step_seconds(0.05);
    EXPECT_EQ(log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(SequenceTest, DelayedCallFollowsGameTimeAndRunsOnce) {
    int calls = 0;
    host->invoke(2.0, [&] { ++calls; });
    t.world.time().time_scale = 0.0f;
    t.step_seconds(3.0);
    EXPECT_EQ(calls, 0);
    t.world.time().time_scale = 1.0f;
    // The frozen 3 s counted for nothing, so the whole delay is still to run.
    t.step_seconds(2.0);
    EXPECT_EQ(calls, 1);
    // Waits out a second full delay, which would show a call that repeats.
    t.step_seconds(2.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(SequenceTest, DroppedWithTheirOwner) {
    GameObject& other = t.scene().create("Other");
    auto& h = other.add<Host>();
    h.start_sequence([](std::vector<std::string>& log) -> Sequence {
        co_await wait_seconds(1.0);
        log.push_back("should not run");
    }(log));
    h.invoke(1.0, [&] { log.push_back("should not run either"); });
    t.scene().destroy(other);
    t.step_seconds(2.0);
    EXPECT_TRUE(log.empty());
    // Sequences and delayed calls are counted apart, so both counts must fall to zero.
    EXPECT_EQ(t.scene().scheduler().running(), 0u);
    EXPECT_EQ(t.scene().scheduler().pending_invokes(), 0u);
}

TEST_F(SequenceTest, DroppedWithTheirScene) {
    host->start_sequence([](std::vector<std::string>& log) -> Sequence {
        co_await wait_seconds(1.0);
        log.push_back("should not run");
    }(log));
    host->invoke(1.0, [&] { log.push_back("should not run either"); });
    t.world.load_scene("Other");
    // The step lets the scene change happen; host must not be used from here on.
    t.step();
    EXPECT_EQ(t.world.scene_name(), "Other");
    t.step_seconds(2.0);
    EXPECT_TRUE(log.empty());
}

// Destroying the owner does not cut the body short: it runs on to its next wait, logging
// "destroyed", and is never resumed from there. After the destroy call the body no longer touches
// h.
TEST_F(SequenceTest, OwnerDestroyedFromInsideItsOwnSequence) {
    GameObject& other = t.scene().create("Other");
    auto& h = other.add<Host>();
    h.start_sequence([](Host& h, std::vector<std::string>& log) -> Sequence {
        co_await wait_seconds(0.1);
        h.scene().destroy(h.game_object());
        log.push_back("destroyed");
        co_await wait_seconds(0.1);
        log.push_back("should not run");
    }(h, log));
    t.step_seconds(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));
}

TEST_F(SequenceTest, SequenceStartedFromInsideAnotherRunsOnItsOwn) {
    host->start_sequence([](Host& h, std::vector<std::string>& log) -> Sequence {
        co_await wait_seconds(0.5);
        h.start_sequence([](std::vector<std::string>& log) -> Sequence {
            log.push_back("inner begin");
            co_await wait_seconds(1.0);
            log.push_back("inner end");
        }(log));
        log.push_back("outer goes on");
        co_await wait_seconds(0.25);
        log.push_back("outer end");
    }(*host, log));
    t.step_seconds(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"inner begin", "outer goes on"}));
    t.step_seconds(0.25);
    EXPECT_EQ(log.back(), "outer end");
    t.step_seconds(0.75);
    EXPECT_EQ(log.back(), "inner end");
}

TEST_F(SequenceTest, AwaitingAnotherSequenceWaitsForItsEnd) {
    auto inner = [](std::vector<std::string>& log) -> Sequence {
        log.push_back("inner begin");
        co_await wait_seconds(1.0);
        log.push_back("inner end");
    };
    // The inner lambda is passed by value, so the outer coroutine's frame holds its own copy.
    host->start_sequence([](auto inner, std::vector<std::string>& log) -> Sequence {
        co_await inner(log);
        log.push_back("outer after inner");
    }(inner, log));
    EXPECT_EQ(log, (std::vector<std::string>{"inner begin"}));
    t.step_seconds(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"inner begin", "inner end", "outer after inner"}));
}

}  // namespace

namespace {

// A wait of 0.02 s is longer than one frame of 1/60 s, so rounding each up would cost two frames.
// The sum, 26 x 0.02 = 0.52 s, comes out only if the time left over from one wait counts towards
// the next. The tolerance is one frame, as a body resumes only on a step.
TEST_F(SequenceTest, ShortWaitsInARowAddUpToTheirSumNotToWholeFrames) {
    double ended = 0;
    host->start_sequence([](double& ended, World& w) -> Sequence {
        for (int i = 0; i < 26; ++i)
            co_await wait_seconds(0.02);
        ended = w.time().time();
    }(ended, t.world));
    t.step_seconds(1.0);
    EXPECT_NEAR(ended, 0.52, 1.0 / 60 + 1e-9);  // not 26 x 2 frames = 0.87 s
}

}  // namespace
