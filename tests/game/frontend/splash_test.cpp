// The boot splash: fetch at start-up, the loading bar and the menu on time, what each origin of
// the remote settings does to the stored game id, test mode, a fetch that completes after the
// menu has opened, the real client end to end, and the spinner of the loading panels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "content/splash_scene.h"
#include "content/ui_kit.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/loading.h"
#include "game/frontend/loading_splash.h"
#include "game/state/keys.h"
#include "platform/remote_config.h"
#include "support/fake_remote_config.h"
#include "support/test_world.h"

using game::LoadingSplash;
using platform::ConfigOrigin;
using testing_support::FakeRemoteConfig;
using testing_support::TempDir;
using testing_support::TestWorld;
using namespace std::chrono_literals;

namespace {

// The texts are compared with what the splash logs, so a change of wording there has to be made
// here too. None of the three contains another, so their counts cannot overlap.
const char* kDefaultLine = "No settings loaded this session; using default values.";
const char* kCachedLine =
    "No settings loaded this session; using cached values from a previous session.";
const char* kRemoteLine = "New settings loaded this session; update values accordingly.";

// The splash over a stand-in menu, so only the splash's own doings are seen; `config` is the
// remote-configuration service of its world (null: none).
struct SplashFixture {
    // The fixture keeps a bare pointer to the config, so tests declare the config first and it
    // outlives the world. The service is set before the splash loads because the fetch starts with
    // the scene.
    explicit SplashFixture(FakeRemoteConfig* config, content::SplashSettings settings = {}) {
        t.world.services().set<platform::RemoteConfigService>(config);
        t.world.register_scene(game::kMainMenuScene,
                               [](engine::Scene& s) { s.create("StandInMenu"); });
        // The builder captures this and writes splash when the scene loads, so the fixture must
        // stay where it was built. The settings are captured by value because the constructor's
        // parameter is gone once it returns.
        t.world.register_scene(content::kSplashScene, [this, settings](engine::Scene& s) {
            splash = &content::build_splash_scene(s, settings);
        });
        t.world.load_scene_now(content::kSplashScene);
    }
    engine::Prefs& prefs() { return t.world.prefs(); }
    std::string stored_id() { return game::get(prefs(), game::keys::OrvexId); }
    float bar() { return splash->loadingbar->fill_amount; }

    TestWorld t;
    // Good only while the splash scene is up: the menu replaces that scene and the LoadingSplash
    // goes with it, so neither this nor bar() may be used afterwards. The null is set before the
    // constructor's body runs, so it does not undo the builder's assignment.
    LoadingSplash* splash = nullptr;
};

}  // namespace

// The bar follows the elapsed share of loadingTime: 1.5 s of 3 s gives 0.5.
TEST(SplashTest, FetchesAtStartAndOpensTheMenuWhenTheBarIsFull) {
    FakeRemoteConfig config;
    SplashFixture f(&config, {.loadingTime = 3});
    EXPECT_EQ(config.handlers.size(), 1u);
    EXPECT_EQ(config.fetches, 1);
    EXPECT_FLOAT_EQ(f.bar(), 0.0f);

    f.t.step_seconds(1.5);
    EXPECT_NEAR(f.bar(), 0.5f, 0.01f);
    // Stops two frames of 1/60 s short of the end: 2.967 s of 3 s fills the bar to about 0.989
    // with the splash still showing. The two steps below complete the 3 s and bring the menu.
    f.t.step_seconds(1.5 - 2.0 / 60);
    EXPECT_EQ(f.t.world.scene_name(), content::kSplashScene);
    EXPECT_GT(f.bar(), 0.98f);
    f.t.step(2);
    EXPECT_EQ(f.t.world.scene_name(), game::kMainMenuScene);
    EXPECT_EQ(config.fetches, 1);  // once per run: the menu does not fetch again
}

TEST(SplashTest, EachOriginLogsItsLineAndOnlyRemoteStoresTheGameId) {
    const struct {
        ConfigOrigin origin;
        const char* line;  // null: no line at all
        std::string stored;
    } cases[] = {{ConfigOrigin::Default, kDefaultLine, "4242"},
                 {ConfigOrigin::Cached, kCachedLine, "4242"},
                 {ConfigOrigin::Remote, kRemoteLine, "5550001"},
                 {static_cast<ConfigOrigin>(7), nullptr, "4242"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.origin));
        FakeRemoteConfig config;
        config.values = {{"OrvexId", "5550001"}, {"Other", "x"}};
        SplashFixture f(&config);
        game::set(f.prefs(), game::keys::OrvexId, "4242");
        // Starts after the splash was built, so what is counted comes from the completion alone.
        engine::LogCapture log;
        config.complete(k.origin);
        EXPECT_EQ(f.stored_id(), k.stored);
        // The case's own line must appear once and the other two not at all. For the unknown
        // origin 7 the line is null; the && then stops before a string is built from it, and 0 is
        // expected for all three.
        for (const char* line : {kDefaultLine, kCachedLine, kRemoteLine})
            EXPECT_EQ(log.count(line), k.line && std::string(line) == k.line ? 1 : 0) << line;
        // OrvexId1 holds what this run took from the fetch, not what the store holds: it stays
        // empty for the other origins although 4242 is stored.
        EXPECT_EQ(f.splash->OrvexId1, k.origin == ConfigOrigin::Remote ? "5550001" : "");
    }
}

// A missing key is not treated like a malformed id: the empty id replaces 4242, where a malformed
// one would leave it in place.
TEST(SplashTest, RemoteSettingsWithoutTheKeyStoreTheEmptyId) {
    FakeRemoteConfig config;
    config.values = {{"Other", "x"}};
    SplashFixture f(&config);
    game::set(f.prefs(), game::keys::OrvexId, "4242");
    config.complete(ConfigOrigin::Remote);
    EXPECT_EQ(f.stored_id(), "");
}

TEST(SplashTest, AFetchedIdThatIsNotLettersAndDigitsIsRefusedAndTheStoredOneStays) {
    // The longest id still taken; one more digit makes the first length that is refused.
    const std::string longest(LoadingSplash::kMaxOrvexIdLength, '7');
    const struct {
        std::string fetched;
        bool taken;
    } cases[] = {{"5550001", true},
                 {"AbC123", true},
                 {longest, true},
                 {longest + "7", false},
                 {"5550001\n[error] Ads: fake line", false},
                 {"555\x1b[2J0001", false},
                 {"555 0001", false},
                 {"5550001\xc3\xa9", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fetched);
        FakeRemoteConfig config;
        config.values = {{"OrvexId", k.fetched}};
        SplashFixture f(&config);
        game::set(f.prefs(), game::keys::OrvexId, "4242");
        engine::LogCapture log;
        config.complete(ConfigOrigin::Remote);
        EXPECT_EQ(f.stored_id(), k.taken ? k.fetched : "4242");
        // The limit is spelled out as 64 here, while the ids above are built from
        // kMaxOrvexIdLength, so changing the constant means looking at this text too.
        EXPECT_EQ(log.count("is not an id of at most 64 letters and digits"), k.taken ? 0 : 1);
        // A refused id may hold a line break or an escape byte, and neither may reach a log line.
        // The cast matters where char is signed: a byte such as 0xc3 would be negative there and
        // fail the comparison.
        for (const auto& line : log.lines())
            for (char c : line.text)
                EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line.text;
    }
}

TEST(SplashTest, TestModeStoresTheTestIdWhateverTheRemoteSettingsHold) {
    // With the key present the test id wins over the fetched one; without it the test id is stored
    // where the empty id would otherwise go.
    for (bool has_key : {true, false}) {
        SCOPED_TRACE(has_key);
        FakeRemoteConfig config;
        if (has_key) config.values = {{"OrvexId", "5550001"}};
        SplashFixture f(&config, {.isTest = true});
        config.complete(ConfigOrigin::Remote);
        EXPECT_EQ(f.stored_id(), LoadingSplash::kTestOrvexId);
        EXPECT_EQ(f.splash->OrvexId1, LoadingSplash::kTestOrvexId);
    }
    // Test mode changes only what new settings store: other origins still store nothing.
    FakeRemoteConfig config;
    SplashFixture f(&config, {.isTest = true});
    game::set(f.prefs(), game::keys::OrvexId, "4242");
    config.complete(ConfigOrigin::Cached);
    EXPECT_EQ(f.stored_id(), "4242");
}

// The handler outlives the splash that registered it, so it has to do its work without that
// object. The test therefore checks the store and the log and leaves f.splash alone, which no
// longer points at anything.
TEST(SplashTest, SettingsArrivingAfterTheMenuOpenedStillReachTheStore) {
    for (bool isTest : {false, true}) {
        SCOPED_TRACE(isTest);
        FakeRemoteConfig config;
        config.values = {{"OrvexId", "5550002"}};
        SplashFixture f(&config, {.loadingTime = 2, .isTest = isTest});
        game::set(f.prefs(), game::keys::OrvexId, "4242");
        // Half a second past the loading time of 2 s, so the scene change is over before the
        // settings arrive.
        f.t.step_seconds(2.5);
        ASSERT_EQ(f.t.world.scene_name(), game::kMainMenuScene);
        ASSERT_EQ(f.t.scene().find("LoadingSplash"), nullptr);  // the splash is gone

        engine::LogCapture log;
        config.complete(ConfigOrigin::Remote);
        EXPECT_EQ(f.stored_id(), isTest ? LoadingSplash::kTestOrvexId : "5550002");
        EXPECT_EQ(log.count(kRemoteLine), 1);
        f.t.step();
        EXPECT_EQ(f.t.world.scene_name(), game::kMainMenuScene);  // and nothing else happens
    }
}

TEST(SplashTest, WithoutAServiceTheMenuStillOpensOnTime) {
    // Created before the fixture, because the fixture's constructor already loads the splash and a
    // line logged there would otherwise be missed.
    engine::LogCapture log;
    SplashFixture f(nullptr, {.loadingTime = 1});
    game::set(f.prefs(), game::keys::OrvexId, "4242");
    f.t.step_seconds(1.1);
    EXPECT_EQ(f.t.world.scene_name(), game::kMainMenuScene);
    EXPECT_EQ(f.stored_id(), "4242");
    EXPECT_TRUE(log.contains("no remote configuration service"));
}

TEST(SplashTest, TheRealClientBringsTheServersIdIntoTheStore) {
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Get("/zb.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"OrvexId": "8080123", "Unrelated": 5})", "application/json");
    });
    // The system picks a free port, so runs side by side do not collide. Binding before the thread
    // starts makes the number known here for the address below.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    // Waits up to 200 times 10 ms, about 2 s, for the listener thread to come up.
    for (int i = 0; i < 200 && !server.is_running(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(server.is_running());

    TempDir dir;
    // The client reports through this world, and is installed before the splash, as in the app.
    TestWorld t;
    t.world.register_scene(game::kMainMenuScene, [](engine::Scene& s) { s.create("StandInMenu"); });
    // Declared after the directory and the world, so it is destroyed before both. Its callbacks go
    // through the world's post(), which is why the loop below has to keep stepping.
    platform::RemoteConfig config(
        dir.path(), [&t](std::function<void()> fn) { t.world.post(std::move(fn)); },
        {"http://127.0.0.1:" + std::to_string(port) + "/zb.json", 2000ms});
    t.world.services().set<platform::RemoteConfigService>(&config);
    t.load(content::kSplashScene, [](engine::Scene& s) { content::build_splash_scene(s); });
    // The reply crosses a real socket while step() advances simulated time, so each pass also
    // sleeps 5 ms of real time. The loop ends once an id is stored, or after 400 passes, at least
    // 2 s.
    for (int i = 0; i < 400 && game::get(t.world.prefs(), game::keys::OrvexId).empty(); ++i) {
        t.step();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(game::get(t.world.prefs(), game::keys::OrvexId), "8080123");
    EXPECT_TRUE(std::filesystem::exists(dir / platform::RemoteConfig::kFileName));
    // The client is destroyed before the world, so the world must let go of the pointer first.
    t.world.services().set<platform::RemoteConfigService>(nullptr);
    // Stopping makes listen_after_bind() return, which lets the join finish. The thread has to be
    // joined before it goes out of scope, since destroying a joinable std::thread ends the
    // program.
    server.stop();
    listener.join();
}

// The turn is counted in frames, not seconds: 90 frames give 90 degrees whether they last 3 s at
// 30 fps or 1.5 s at 60 fps. A turn scaled by frame time would give two different angles.
TEST(LoadingTest, TurnsOneDegreeClockwiseEachFrameWhateverTheFrameTime) {
    for (double fps : {30.0, 60.0}) {
        SCOPED_TRACE(fps);
        TestWorld t(engine::HeadlessOptions{.step_seconds = 1.0 / fps});
        game::Loading* spin = nullptr;
        t.load("Spin", [&](engine::Scene& s) {
            engine::GameObject& c = s.create("Canvas");
            c.add<engine::Canvas>();
            spin = content::ui::loading_spinner(s, c, "Spinner", 80).get<game::Loading>();
        });
        t.step(90);
        EXPECT_NEAR(spin->angle_degrees(), 90.0f, 0.05f);
        // The flat image is not drawn; the spinner draws it turned.
        const auto& draws = t.world.last_draw().screen;
        bool turned = false;
        for (const auto& d : draws)
            turned = turned || std::abs(d.rotation_degrees - 90.0f) < 0.05f;
        EXPECT_TRUE(turned);
    }
}
