// The --input script: parsing with line numbers, taps by name, touches with phases, the mouse,
// focus and the pad, and recording what is fed back as a script.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/input_script.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Takes input scripts through parsing, playing and recording. parse_input_script gives either the
// commands or an error with its line; set_input_script hands the commands to a headless world,
// which the tests step while looking at the input state and the buttons. record() adds a listener
// that writes the input back as script text, and that text must replay to itself. The last test
// runs the whole game with a bad script. Script positions are in reference pixels, so a world of
// 1920 by 1080 sees them multiplied by 1.5.
TEST(InputScriptParse, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
    ScriptError err;
    auto cmds = parse_input_script(
        "# a comment\n"
        "at 1.5 tap Play   # press Play\n"
        "\n"
        "at 2 key back\n"
        "at 2.5 key w down\n"
        "at 3.0 touch 0 down 640 360\n"
        "at 3.1 touch 0 move 700.5 360\n"
        "at 3.2 touch 0 up\n"
        "at 4 quit\n",
        err);
    ASSERT_TRUE(cmds) << err.line << ": " << err.message;
    ASSERT_EQ(cmds->size(), 7u);
    EXPECT_EQ((*cmds)[0].kind, ScriptCommand::Kind::tap);
    EXPECT_EQ((*cmds)[0].name, "Play");
    EXPECT_DOUBLE_EQ((*cmds)[0].time, 1.5);
    EXPECT_EQ((*cmds)[1].key, Key::back);
    EXPECT_EQ((*cmds)[2].kind, ScriptCommand::Kind::key_down);
    EXPECT_EQ((*cmds)[4].position, glm::vec2(700.5f, 360));
    EXPECT_EQ((*cmds)[6].kind, ScriptCommand::Kind::quit);
    EXPECT_EQ((*cmds)[6].line, 9);
}

TEST(InputScriptParse, BadLineStopsWithItsLineNumber) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"at 1 tap Play\nat x tap Play\n", 2},
        {"at 1 tap\n", 1},
        {"at 1 tap Play\n\nat 2 jump\n", 3},
        {"at 1 key banana\n", 1},
        {"at 1 touch 0 down 640\n", 1},
        {"at 1 touch zero down 1 2\n", 1},
        {"at 1 touch 0 wiggle\n", 1},
        {"tap Play\n", 1},
        {"at -1 quit\n", 1},
        {"at 2 quit\nat 1 quit\n", 2},  // time going backwards
        {"at 1 key w sideways\n", 1},
        {"at 1 mouse move 1 2 3\n", 1},
        {"at 1 mouse thumb down 1 2\n", 1},
        {"at 1 mouse left click 1 2\n", 1},
        {"at 1 mouse left down 1\n", 1},
        {"at 1 wheel\n", 1},
        {"at 1 wheel inf\n", 1},
        {"at 1 focus away\n", 1},
        {"at 1 app lost\n", 1},
        {"at 1 pad\n", 1},
        {"at 1 pad z\n", 1},
        {"at 1 pad a sideways\n", 1},
        {"at 1 pad attach now\n", 1},
        {"at 1 pad leftx 1.5\n", 1},
        {"at 1 pad lefttrigger -0.5\n", 1},  // a trigger rests at 0
        {"at 1 pad leftx nan\n", 1},
    };
    for (const Case& c : cases) {
        ScriptError err;
        // A bad line leaves no commands at all, not even the good ones before it.
        EXPECT_FALSE(parse_input_script(c.text, err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_FALSE(err.message.empty());
    }
}

TEST(InputScriptParse, ReadsTheMouseTheWheelFocusAndThePad) {
    ScriptError err;
    auto cmds = parse_input_script(
        "at 1 mouse move 640 360 12 -3.5\n"
        "at 1 mouse right down 10 20\n"
        "at 1 mouse middle up 10 20\n"
        "at 1 wheel -1\n"
        "at 1 focus lost\n"
        "at 1 app foreground\n"
        "at 1 pad attach\n"
        "at 1 pad dpup\n"
        "at 1 pad rightshoulder up\n"
        "at 1 pad righttrigger 0.25\n"
        "at 1 pad lefty -1\n",
        err);
    ASSERT_TRUE(cmds) << err.line << ": " << err.message;
    ASSERT_EQ(cmds->size(), 11u);
    const auto& c = *cmds;
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::mouse_move);
    EXPECT_EQ(c[0].position, glm::vec2(640, 360));
    // The last two numbers are the movement, given apart from the position. They come as a pair: a
    // move with just one of them is among the bad lines above.
    EXPECT_EQ(c[0].delta, glm::vec2(12, -3.5f));
    EXPECT_EQ(c[1].kind, ScriptCommand::Kind::mouse_down);
    // For mouse commands finger holds the button: 1 is middle and 2 is right, unlike SDL, which
    // numbers middle 2 and right 3.
    EXPECT_EQ(c[1].finger, 2);
    EXPECT_EQ(c[2].kind, ScriptCommand::Kind::mouse_up);
    EXPECT_EQ(c[2].finger, 1);
    EXPECT_EQ(c[3].value, -1.0f);
    EXPECT_EQ(c[4].app, AppEvent::focus_lost);
    EXPECT_EQ(c[5].app, AppEvent::foreground);
    EXPECT_EQ(c[6].kind, ScriptCommand::Kind::pad_attach);
    // A pad button without a phase is a whole press, down and then up; with a phase it is just
    // that half.
    EXPECT_EQ(c[7].kind, ScriptCommand::Kind::pad_press);
    EXPECT_EQ(c[7].pad_button, PadButton::dpad_up);
    EXPECT_EQ(c[8].kind, ScriptCommand::Kind::pad_up);
    EXPECT_EQ(c[8].pad_button, PadButton::right_shoulder);
    EXPECT_EQ(c[9].pad_axis, PadAxis::right_trigger);
    EXPECT_EQ(c[9].value, 0.25f);
    EXPECT_EQ(c[10].pad_axis, PadAxis::left_y);
}

struct Clicks : Component {
    std::vector<std::string> clicked;
};

// The listeners hold a reference to the Clicks component, so it must stay in place as long as the
// buttons can be pressed. name is copied as a pointer to a string literal, which outlives the
// loop. The buttons are 200 wide and centred at -200 and 200, so they span -300 to -100 and 100 to
// 300, and a tap on one cannot reach the other.
void build_buttons(Scene& s) {
    GameObject& canvas = s.create("Canvas");
    canvas.add<Canvas>();
    auto& clicks = s.create("Clicks").add<Clicks>();
    for (const char* name : {"Play", "Quit"}) {
        GameObject& b = s.create(name, &canvas);
        b.add<Image>().place(Anchor::centre, {name[0] == 'P' ? -200.0f : 200.0f, 0}, {200, 80});
        b.add<Button>().add_listener([&clicks, name] { clicks.clicked.push_back(name); });
    }
}

TEST(InputScriptPlay, TapsPressNamedElementsAndUnknownNamesAreSkippedWithAWarning) {
    TestWorld t;
    t.load("S", build_buttons);
    ScriptError err;
    auto cmds = parse_input_script("at 0.1 tap Play\nat 0.2 tap Missing\nat 0.3 tap Quit\n", err);
    ASSERT_TRUE(cmds);
    t.world.set_input_script(*cmds);
    // Set up before the first step, because the unknown name is reported while the script plays;
    // parsing accepts it.
    LogCapture logs;
    t.step_seconds(0.5);
    auto* clicks = t.scene().find("Clicks")->get<Clicks>();
    // Quit comes after Missing in the script, so this also shows that the unknown name costs just
    // its own command.
    EXPECT_EQ(clicks->clicked, (std::vector<std::string>{"Play", "Quit"}));
    EXPECT_EQ(logs.count("no active element named \"Missing\""), 1);
    EXPECT_TRUE(t.world.input_script_finished());
}

TEST(InputScriptPlay, TouchesArriveInReferencePixelsWithTheirPhases) {
    TestWorld t(HeadlessOptions{{1920, 1080}});  // 1.5 window pixels a reference pixel
    t.load("S", build_buttons);
    ScriptError err;
    auto cmds = parse_input_script(
        "at 0.1 touch 0 down 100 100\nat 0.2 touch 0 move 120 100\nat 0.3 touch 0 up\n", err);
    ASSERT_TRUE(cmds);
    t.world.set_input_script(*cmds);
    std::vector<TouchPhase> phases;
    glm::vec2 landed{0};
    for (int i = 0; i < 30; ++i) {
        t.step();
        if (const Touch* touch = t.world.input().touch(0)) {
            // A phase is noted only when it changes, so a run of stationary frames counts once.
            if (phases.empty() || phases.back() != touch->phase) phases.push_back(touch->phase);
            if (touch->phase == TouchPhase::began) landed = touch->position;
        }
    }
    EXPECT_EQ(landed, glm::vec2(150, 150));
    // The finger rests between commands, which gives the two stationary entries. A lifted touch
    // can still be read in the frame it ends.
    EXPECT_EQ(phases,
              (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::stationary, TouchPhase::moved,
                                       TouchPhase::stationary, TouchPhase::ended}));
}

// Plays the commands for 60 frames and returns what the recorder wrote. each_frame, if given, is
// called after each step, while the ups and deltas of that frame can still be read.
std::string record(TestWorld& t, const std::vector<ScriptCommand>& cmds,
                   const std::function<void(const Input&)>& each_frame = {}) {
    std::ostringstream out;
    InputScriptRecorder recorder(out, kFixedStepSeconds);
    t.world.set_input_listener(&recorder);
    t.world.set_input_script(cmds);
    for (int i = 0; i < 60; ++i) {
        t.step();
        if (each_frame) each_frame(t.world.input());
    }
    // The recorder and its stream are locals, so the world must let go of them before they are
    // destroyed.
    t.world.set_input_listener(nullptr);
    return out.str();
}

// What the player feeds reaches the input as a window would feed it, and the recording of it
// plays back to the same recording: the line written is the line that replays.
TEST(InputScriptPlay, MousePadAndFocusLinesReachTheInputAndRecordAsTheyReplay) {
    TestWorld t(HeadlessOptions{{1920, 1080}});
    t.load("S", build_buttons);
    ScriptError err;
    auto cmds = parse_input_script(
        "at 0.1 pad attach\n"
        "at 0.1 pad a\n"
        "at 0.1 pad leftx -0.7\n"
        "at 0.1 pad b down\n"
        "at 0.2 mouse left down 100 50\n"
        "at 0.2 mouse move 110 50 10 0\n"
        "at 0.2 wheel 2\n"
        "at 0.3 focus lost\n"
        "at 0.4 focus gained\n"
        "at 0.5 pad detach\n",
        err);
    ASSERT_TRUE(cmds) << err.message;
    // b_held_after and connected_at_end start as true although false is expected, so they pass
    // only once the callback has seen the change.
    struct Seen {
        int a_frames = 0, a_ups = 0;
        bool b_held_before_focus = false, b_held_after = true, b_up = false;
        glm::vec2 mouse_delta{0}, touch_at{0};
        float scroll = 0, leftx = 0;
        int backgrounds = 0, foregrounds = 0;
        bool connected_at_end = true;
    } seen;
    const std::string first = record(t, *cmds, [&](const Input& in) {
        seen.a_frames += in.pad_button(PadButton::a);
        seen.a_ups += in.pad_button_up(PadButton::a);
        // Keeps the last movement that was not zero; later frames without one would otherwise wipe
        // it.
        if (in.mouse_delta() != glm::vec2(0)) seen.mouse_delta = in.mouse_delta();
        if (const Touch* m = in.touch(kMouseTouchId)) seen.touch_at = m->position;
        seen.scroll += in.scroll();
        if (in.pad_axis(PadAxis::left_x) != 0) seen.leftx = in.pad_axis(PadAxis::left_x);
        if (in.went_to_background()) {
            ++seen.backgrounds;
            seen.b_held_after = in.pad_button(PadButton::b);
            seen.b_up = seen.b_up || in.pad_button_up(PadButton::b);
        } else if (seen.backgrounds == 0) {
            // Rewritten each frame until focus is lost, so it ends with the state of the last
            // frame before that.
            seen.b_held_before_focus = in.pad_button(PadButton::b);
        }
        seen.foregrounds += in.came_to_foreground();
        seen.connected_at_end = in.pad_connected();
    });
    EXPECT_EQ(seen.a_frames, 1);  // a press holds for one frame, then lifts
    EXPECT_EQ(seen.a_ups, 1);
    EXPECT_TRUE(seen.b_held_before_focus);
    EXPECT_FALSE(seen.b_held_after);  // focus lost lets go of the pad, without a release
    EXPECT_FALSE(seen.b_up);
    EXPECT_EQ(seen.mouse_delta, glm::vec2(15, 0));  // reference pixels to window pixels
    EXPECT_EQ(seen.touch_at, glm::vec2(165, 75));   // the left button drags the mouse's touch
    EXPECT_EQ(seen.scroll, 2.0f);
    EXPECT_EQ(seen.leftx, -0.7f);
    EXPECT_EQ(seen.backgrounds, 1);
    EXPECT_EQ(seen.foregrounds, 1);
    EXPECT_FALSE(seen.connected_at_end);

    // The recorder writes the script's own units: 100 50 again, not the 150 75 of the window. The
    // single pad a line becomes a down and an up one frame apart, at 0.1 and 0.1 + 1/60 =
    // 0.116667.
    for (const char* line :
         {"at 0.100000 pad attach\n", "at 0.100000 pad a down\n", "at 0.116667 pad a up\n",
          "at 0.100000 pad leftx -0.7\n", "at 0.200000 mouse left down 100 50\n",
          "at 0.200000 mouse move 110 50 10 0\n", "at 0.200000 wheel 2\n",
          "at 0.300000 focus lost\n", "at 0.400000 focus gained\n", "at 0.500000 pad detach\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line << first;
    EXPECT_EQ(first.find("touch"), std::string::npos) << first;  // the mouse is no finger

    auto again = parse_input_script(first, err);
    ASSERT_TRUE(again) << err.line << ": " << err.message;
    // A new world, so nothing still held or remembered from the first run can change the second
    // recording.
    TestWorld replay(HeadlessOptions{{1920, 1080}});
    replay.load("S", build_buttons);
    EXPECT_EQ(record(replay, *again), first);
}

TEST(InputScriptGame, BadScriptLineStopsTheGameBeforeTheFirstFrameWithStatus2) {
    testing_support::TempDir dir;
    {
        std::FILE* f = std::fopen((dir / "bad.txt").c_str(), "w");
        std::fputs("at 0.5 tap Play\nat 1 hop\n", f);
        std::fclose(f);
    }
    std::string out;
    int status = testing_support::run_game(
        "--headless --data-dir " + dir.path().string() + " --input " + (dir / "bad.txt").string(),
        out);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("[line 2]"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "save.db"));  // stopped before anything ran
}

}  // namespace
