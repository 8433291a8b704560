// The --input script: parsing with line numbers, taps by name, touches with phases.
#include <gtest/gtest.h>

#include "engine/input_script.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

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
    };
    for (const Case& c : cases) {
        ScriptError err;
        EXPECT_FALSE(parse_input_script(c.text, err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_FALSE(err.message.empty());
    }
}

struct Clicks : Component {
    std::vector<std::string> clicked;
};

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
    LogCapture logs;
    t.step_seconds(0.5);
    auto* clicks = t.scene().find("Clicks")->get<Clicks>();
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
            if (phases.empty() || phases.back() != touch->phase) phases.push_back(touch->phase);
            if (touch->phase == TouchPhase::began) landed = touch->position;
        }
    }
    EXPECT_EQ(landed, glm::vec2(150, 150));
    EXPECT_EQ(phases,
              (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::stationary, TouchPhase::moved,
                                       TouchPhase::stationary, TouchPhase::ended}));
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
