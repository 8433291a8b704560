// The remote-configuration client against a real HTTP server on 127.0.0.1: new values and their
// saved copy, the saved copy after a failure, defaults on a first failure, a server too slow for
// the timeout or stretching its headers, bodies that are not an object, values left out (nested,
// beyond range), quitting during a fetch, and the settings file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "platform/remote_config.h"
#include "raw_server.h"
#include "support/test_world.h"

using platform::ConfigOrigin;
using platform::RemoteConfig;
using platform::RemoteConfigSettings;
using testing_support::RawServer;
using testing_support::TempDir;
using testing_support::TestWorld;
using namespace std::chrono_literals;

namespace {

// A loopback server whose answer the test sets: body, status and a delay before answering.
class ConfigServer {
public:
    ConfigServer() {
        server_.set_tcp_nodelay(true);
        server_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            std::string body;
            int status;
            std::chrono::milliseconds delay;
            {
                // The answer is copied under the lock and the lock dropped before the delay, so a
                // test can call answer() while a request is still sleeping; that request keeps the
                // values it copied.
                std::lock_guard lock(mutex_);
                body = body_;
                status = status_;
                delay = delay_;
            }
            // Sleeps in steps so stopping the server never waits for the whole delay.
            for (auto slept = 0ms; slept < delay && !stopping_; slept += 10ms)
                std::this_thread::sleep_for(10ms);
            // Counted after the delay, so requests() tells how many were answered, not how many
            // have arrived.
            ++requests_;
            res.status = status;
            res.set_content(body, "application/json");
        });
        // Binding on this thread sets port_ before anyone can ask for it. The loop below then
        // waits up to 200 * 10 ms = 2 s for the server to run, so a test can connect as soon as it
        // has the object.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 200 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(10ms);
    }
    ~ConfigServer() { stop(); }

    // May be called more than once: dead_port() calls it and the destructor calls it again, when
    // the thread is no longer joinable. The flag is set first so a handler in its delay wakes
    // within a step and does not hold up the join.
    void stop() {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    void answer(std::string body, int status = 200, std::chrono::milliseconds delay = 0ms) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
        delay_ = delay;
    }
    bool running() const { return server_.is_running(); }
    int port() const { return port_; }
    int requests() const { return requests_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::string body_ = "{}";
    int status_ = 200;
    std::chrono::milliseconds delay_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
};

// A port on 127.0.0.1 that nothing listens on: a server that was there and has gone.
int dead_port() {
    // The port comes from a real bind that is then given up, so a connection to it is refused at
    // once instead of running into a timeout.
    ConfigServer gone;
    int port = gone.port();
    gone.stop();
    return port;
}

// Reads in binary, so two copies can be compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts lines of exactly the warning level; the tests use it to hold a failed fetch to one
// warning, however many things went wrong.
int warnings(const engine::LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines())
        n += l.level == engine::LogLevel::warning;
    return n;
}

// One client of a data directory, reporting through a headless world's main thread.
struct Client {
    // Completions go through the world's queue and run when it is stepped, so the world has to
    // outlive the client. Build the client on the thread that steps the world, because that
    // thread's id is the one handlers are checked against.
    Client(TestWorld& t, const TempDir& dir, std::string url,
           std::chrono::milliseconds timeout = 2000ms)
        : world(t),
          config(
              dir.path(), [&t](std::function<void()> fn) { t.world.post(std::move(fn)); },
              RemoteConfigSettings{std::move(url), timeout}) {
        main_thread = std::this_thread::get_id();
        config.add_completion_handler([this](const platform::ConfigResponse& r) {
            origins.push_back(r.requestOrigin);
            // Once false this stays false, so a single handler call on another thread is still
            // seen after later calls on the right one.
            on_main_thread = on_main_thread && std::this_thread::get_id() == main_thread;
        });
    }

    // Fetches and steps frames until the completion has run (bounded by real time).
    std::optional<ConfigOrigin> fetch() {
        // Counting from the present size lets one client fetch several times. 1000 rounds of 5 ms
        // give about 5 s, more than the default timeout of 2 s, so a failing fetch still has time
        // to report; no completion by then gives nullopt, which equals no origin.
        std::size_t before = origins.size();
        config.fetch();
        for (int i = 0; i < 1000 && origins.size() == before; ++i) {
            world.step();
            if (origins.size() == before) std::this_thread::sleep_for(5ms);
        }
        if (origins.size() == before) return std::nullopt;
        return origins.back();
    }

    TestWorld& world;
    RemoteConfig config;
    std::vector<ConfigOrigin> origins;
    std::thread::id main_thread;
    bool on_main_thread = true;
};

}  // namespace

TEST(RemoteConfigTest, NewValuesArriveOnTheMainThreadAsTextAndAreSaved) {
    ConfigServer server;
    ASSERT_TRUE(server.running());
    // One value of each plain kind. All are read back as text, so 42 becomes "42" and true becomes
    // "true".
    server.answer(R"({"OrvexId": "5551234", "count": 42, "ratio": 1.5, "on": true, "none": ""})");
    TempDir dir;
    TestWorld t;
    engine::LogCapture log;
    Client c(t, dir, server.url());

    EXPECT_EQ(c.fetch(), ConfigOrigin::Remote);
    EXPECT_TRUE(c.on_main_thread);
    EXPECT_EQ(c.config.get_string("OrvexId"), "5551234");
    EXPECT_EQ(c.config.get_string("count"), "42");
    EXPECT_EQ(c.config.get_string("ratio"), "1.5");
    EXPECT_EQ(c.config.get_string("on"), "true");
    EXPECT_EQ(c.config.get_string("none", "fallback"), "");  // present but empty is a value
    EXPECT_EQ(c.config.get_string("absent", "fallback"), "fallback");
    EXPECT_EQ(warnings(log), 0);

    // The saved copy holds the same values, and no temporary file is left beside it.
    auto saved = nlohmann::json::parse(slurp(dir / RemoteConfig::kFileName));
    EXPECT_EQ(saved.at("OrvexId"), "5551234");
    // The number was sent as 42 but is saved as the text "42": the copy holds the converted
    // values, not the server's body.
    EXPECT_EQ(saved.at("count"), "42");
    EXPECT_FALSE(std::filesystem::exists(dir / "remote_config.json.tmp"));
}

TEST(RemoteConfigTest, AFailureAfterASuccessUsesTheSavedValues) {
    ConfigServer server;
    server.answer(R"({"OrvexId": "777"})");
    TempDir dir;
    TestWorld t;
    {
        // The client lives in its own scope, so the one built after it can have the values from
        // the data directory alone.
        Client c(t, dir, server.url());
        ASSERT_EQ(c.fetch(), ConfigOrigin::Remote);

        // Same session, the server now fails: the saved copy answers.
        server.answer("oops", 500);
        engine::LogCapture log;
        EXPECT_EQ(c.fetch(), ConfigOrigin::Cached);
        EXPECT_EQ(c.config.get_string("OrvexId"), "777");
        // The failed request and the use of the saved copy share one warning, which names the
        // status.
        EXPECT_EQ(warnings(log), 1);
        EXPECT_TRUE(log.contains("answered HTTP 500"));
    }
    // A later session whose server has gone.
    Client later(t, dir, "http://127.0.0.1:" + std::to_string(dead_port()) + "/config");
    engine::LogCapture log;
    EXPECT_EQ(later.fetch(), ConfigOrigin::Cached);
    EXPECT_EQ(later.config.get_string("OrvexId"), "777");
    EXPECT_EQ(warnings(log), 1);
    // The wording tells a copy left by another session from one fetched in this session.
    EXPECT_TRUE(log.contains("earlier session"));
}

TEST(RemoteConfigTest, AFirstFailureGivesDefaultsAndSavesNothing) {
    ConfigServer server;
    const struct {
        const char* what;
        int status;
        bool gone;
    } cases[] = {{"server error", 500, false}, {"not found", 404, false}, {"no server", 0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The failing answers carry a well-formed value on purpose: if the body of an error were
        // taken, the checks below would find "1" instead of "none". The status 0 of the last case
        // is not sent, as its address points to a dead port.
        server.answer(R"({"OrvexId": "1"})", k.status);
        TempDir dir;
        TestWorld t;
        engine::LogCapture log;
        std::string url =
            k.gone ? "http://127.0.0.1:" + std::to_string(dead_port()) + "/config" : server.url();
        Client c(t, dir, url);
        EXPECT_EQ(c.fetch(), ConfigOrigin::Default);
        EXPECT_EQ(c.config.get_string("OrvexId", "none"), "none");
        EXPECT_FALSE(std::filesystem::exists(dir / RemoteConfig::kFileName));
        EXPECT_EQ(warnings(log), 1);
        EXPECT_TRUE(log.contains("using default values"));
    }
}

TEST(RemoteConfigTest, ABodyThatIsNotAnObjectOfValuesIsOneWarningAndAFailedFetch) {
    ConfigServer server;
    // All of these come with status 200, so the body alone makes the fetch fail. The object
    // followed by "trailing" must be refused whole, not read up to its closing brace, and the
    // array holding 1e999 must bring the complaint about the object without a second one about the
    // number's range.
    const char* bodies[] = {
        "not json at all", "", "[1, 2, 3]", "\"just text\"", R"({"OrvexId": "1"} trailing)",
        "[1e999]"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        server.answer(body);
        TestWorld t;
        {  // nothing saved before: defaults
            TempDir dir;
            engine::LogCapture log;
            Client c(t, dir, server.url());
            EXPECT_EQ(c.fetch(), ConfigOrigin::Default);
            EXPECT_EQ(warnings(log), 1);
            EXPECT_EQ(log.count("is not a JSON object of values"), 1);
            EXPECT_FALSE(std::filesystem::exists(dir / RemoteConfig::kFileName));
        }
        {  // an earlier copy: it answers, untouched
            TempDir dir;
            const std::string earlier = R"({"OrvexId": "42"})";
            // The temporary stream closes at the end of the statement, so the file is complete on
            // disk before the client is made.
            std::ofstream(dir / RemoteConfig::kFileName) << earlier;
            engine::LogCapture log;
            Client c(t, dir, server.url());
            EXPECT_EQ(c.fetch(), ConfigOrigin::Cached);
            EXPECT_EQ(c.config.get_string("OrvexId"), "42");
            EXPECT_EQ(warnings(log), 1);
            // Compared as raw text, so even rewriting the same value in another layout would fail.
            EXPECT_EQ(slurp(dir / RemoteConfig::kFileName), earlier);
        }
    }
}

TEST(RemoteConfigTest, ValuesOfNoConcernAreLeftOutWhateverTheyHold) {
    ConfigServer server;
    // The second body has three numbers beyond range, one of them nested, and still gives a single
    // warning. In the third the bad number comes first, so the value after it must still be taken;
    // 1e308 fits a double, whose largest value is about 1.8e308, and 1e-999 only underflows
    // towards zero, so neither may be reported.
    const struct {
        const char* body;
        int warnings;  // a number beyond range is said, once; a nested value is no one's business
    } cases[] = {
        {R"({"OrvexId": "5551234", "ads": {"banner": [1, {"a": null}]}, "list": [], "gone": null})",
         0},
        {R"({"OrvexId": "5551234", "huge": 1e999, "tiny": -2E+400, "deep": {"x": [1e999]}})", 1},
        {R"({"huge": 1e999, "OrvexId": "5551234", "fine": 1e308, "small": 1e-999})", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.body);
        server.answer(k.body);
        TempDir dir;
        TestWorld t;
        engine::LogCapture log;
        Client c(t, dir, server.url());
        EXPECT_EQ(c.fetch(), ConfigOrigin::Remote);
        EXPECT_EQ(c.config.get_string("OrvexId"), "5551234");
        // One list serves all the bodies: a key that a body does not have reads as absent just
        // like one that was left out.
        for (const char* key : {"ads", "list", "gone", "huge", "tiny", "deep"})
            EXPECT_EQ(c.config.get_string(key, "absent"), "absent") << key;
        EXPECT_EQ(warnings(log), k.warnings);
        if (k.warnings) {
            EXPECT_TRUE(log.contains("beyond the range of a double; left out"));
        }
        // The saved copy holds what was taken, and reads back after a failure.
        auto saved = nlohmann::json::parse(slurp(dir / RemoteConfig::kFileName));
        EXPECT_EQ(saved.at("OrvexId"), "5551234");
        // Leaving the number out of the copy as well keeps the file readable by a strict parser,
        // such as the one used here.
        EXPECT_FALSE(saved.contains("huge"));
    }
}

TEST(RemoteConfigTest, ASavedCopyWithANumberBeyondRangeStillAnswersAfterAFailure) {
    TempDir dir;
    // Written by hand, because the client leaves such a number out of what it saves. The value
    // beside it must survive, so the copy may not be rejected as a whole.
    std::ofstream(dir / RemoteConfig::kFileName) << R"({"OrvexId": "42", "x": 1e999})";
    TestWorld t;
    engine::LogCapture log;
    Client c(t, dir, "http://127.0.0.1:" + std::to_string(dead_port()) + "/config");
    EXPECT_EQ(c.fetch(), ConfigOrigin::Cached);
    EXPECT_EQ(c.config.get_string("OrvexId"), "42");
    // One warning in all, although the fetch failed and the copy holds a number that cannot be
    // taken.
    EXPECT_EQ(warnings(log), 1);
    EXPECT_TRUE(log.contains("beyond the range"));
}

TEST(RemoteConfigTest, AServerTooSlowOrStretchingItsAnswerIsCutOffInTime) {
    // `logged` tells the reasons apart: the silent server and the dripping one must run into the
    // timeout, while the fast endless headers must be stopped by the count of lines.
    const struct {
        const char* what;
        RawServer::Answer answer;
        const char* logged;
    } cases[] = {
        {"answers after the timeout",
         [](int fd, const std::atomic<bool>& stopping) {
             // 3 s is past both the 400 ms timeout and the 2 s checked below, so a client that
             // waited for this answer would fail the test.
             RawServer::nap(3000ms, stopping);
             RawServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
         },
         "no whole answer within 400 ms"},
        {"endless header lines",
         [](int fd, const std::atomic<bool>& stopping) {
             RawServer::send_all(fd, "HTTP/1.1 200 OK\r\n");
             while (!stopping && RawServer::send_all(fd, "X-More: yes\r\n")) {
             }
         },
         "more than 100 header lines"},
        {"headers a byte at a time",
         [](int fd, const std::atomic<bool>& stopping) {
             // 17 + 8 + 200 = 225 bytes at 20 ms each last 4.5 s or more. Each gap is far below
             // 400 ms, so a timeout counted afresh for each read would not fire.
             for (char ch : std::string("HTTP/1.1 200 OK\r\nX-Slow: ") + std::string(200, 'a')) {
                 if (stopping || !RawServer::send_all(fd, std::string_view(&ch, 1))) return;
                 RawServer::nap(20ms, stopping);
             }
         },
         "no whole answer within 400 ms"},
    };
    // Each server is met twice, since the way a fetch fails must not change what follows: the
    // saved copy if there is one, defaults if not.
    for (const auto& k : cases)
        for (bool saved : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (saved ? ", a saved copy" : ", nothing saved"));
            RawServer server(k.answer);
            TempDir dir;
            if (saved) std::ofstream(dir / RemoteConfig::kFileName) << R"({"OrvexId": "42"})";
            TestWorld t;
            engine::LogCapture log;
            Client c(t, dir, server.url(), 400ms);
            auto began = std::chrono::steady_clock::now();
            EXPECT_EQ(c.fetch(), saved ? ConfigOrigin::Cached : ConfigOrigin::Default);
            EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
            // Without a fallback argument, a missing value reads as the empty string.
            EXPECT_EQ(c.config.get_string("OrvexId"), saved ? "42" : "");
            EXPECT_EQ(warnings(log), 1);
            EXPECT_TRUE(log.contains(k.logged));
            // A failed fetch neither creates the saved copy nor removes it.
            EXPECT_EQ(std::filesystem::exists(dir / RemoteConfig::kFileName), saved);
        }
}

TEST(RemoteConfigTest, QuittingDuringAFetchReturnsAtOnceAndReportsNothing) {
    const struct {
        const char* what;
        RawServer::Answer answer;
    } cases[] = {
        {"accepts and sleeps",
         [](int, const std::atomic<bool>& stopping) { RawServer::nap(30s, stopping); }},
        {"half the headers, then sleeps",
         [](int fd, const std::atomic<bool>& stopping) {
             // Stops in the middle of a header name, so the client is caught while reading an
             // answer and not just while waiting for its first byte.
             RawServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Le");
             RawServer::nap(30s, stopping);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawServer server(k.answer);
        TempDir dir;
        TestWorld t;
        bool called = false;
        // Held by pointer so the test can destroy the client at a chosen moment and time that step
        // alone.
        auto config = std::make_unique<RemoteConfig>(
            dir.path(), [&t](std::function<void()> fn) { t.world.post(std::move(fn)); },
            RemoteConfigSettings{server.url(), 30000ms});
        config->add_completion_handler([&](const platform::ConfigResponse&) { called = true; });
        config->fetch();
        // Waits up to 200 * 5 ms = 1 s for the server to accept, so the client is destroyed with a
        // request under way. Without this the fetch might not have connected yet and the test
        // would prove less.
        for (int i = 0; i < 200 && server.connections() == 0; ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(server.connections(), 1);
        auto began = std::chrono::steady_clock::now();
        // The request's own timeout is 30 s, so returning within 2 s shows that destruction
        // interrupts it.
        config.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
        // Runs whatever was posted to the world's queue, so a completion that slipped through
        // would show in `called`.
        t.step(3);
        EXPECT_FALSE(called);
        EXPECT_FALSE(std::filesystem::exists(dir / RemoteConfig::kFileName));
    }
}

TEST(RemoteConfigTest, TheGameQuitsAtOnceWhileItsFetchWaitsOnASilentServer) {
    // Silent for as long as the timeout of 60 s in the settings file, so neither an answer nor the
    // timeout can explain an early exit.
    RawServer server([](int, const std::atomic<bool>& stopping) { RawServer::nap(60s, stopping); });
    TempDir dir;
    std::ofstream(dir / "settings.json")
        << R"({"remote_config": {"url": ")" << server.url() << R"(", "timeout_seconds": 60}})";
    // The game opens GL, whose libraries keep a few allocations to the end (see tests/).
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Copied because the setenv below may invalidate what getenv returned. Afterwards `asan` is
    // only tested for null, to choose between restoring the old value and removing the variable.
    const std::string kept = asan ? asan : "";
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::string out;
    auto began = std::chrono::steady_clock::now();
    int status =
        testing_support::run_game("--headless --frames 300 --data-dir " + dir.path().string(), out);
    auto took = std::chrono::steady_clock::now() - began;
    if (asan)
        ::setenv("ASAN_OPTIONS", kept.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(status, 0) << out;
    // The game may be gone before the server has taken its connection off the queue.
    for (int i = 0; i < 200 && server.connections() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.connections(), 1) << out;
    EXPECT_LT(took, 20s);  // the fetch alone would hold the game for 60 s
    // The fetch was cut off, so the game must not claim to have loaded settings from it.
    EXPECT_EQ(out.find("settings loaded this session"), std::string::npos) << out;
}

TEST(RemoteConfigTest, ADamagedSavedCopyAfterAFailureGivesDefaults) {
    TempDir dir;
    // Cut off after the colon, so the copy exists but does not parse. The fetch fails first and
    // the copy second, and one warning covers both.
    std::ofstream(dir / RemoteConfig::kFileName) << "{\"OrvexId\": ";
    TestWorld t;
    engine::LogCapture log;
    Client c(t, dir, "http://127.0.0.1:" + std::to_string(dead_port()) + "/config");
    EXPECT_EQ(c.fetch(), ConfigOrigin::Default);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_TRUE(log.contains("no use either"));
}

TEST(RemoteConfigTest, NoAddressReportsDefaultsAtTheNextFrameWithoutAWarning) {
    TempDir dir;
    // A usable copy is present and must still be ignored: having no address is not a failed fetch,
    // so it leads to defaults and not to the saved values.
    std::ofstream(dir / RemoteConfig::kFileName) << R"({"OrvexId": "42"})";
    TestWorld t;
    engine::LogCapture log;
    Client c(t, dir, "");
    // Calls the client's own fetch, not the helper, which would step the world and hide when the
    // handler ran.
    c.config.fetch();
    EXPECT_TRUE(c.origins.empty());  // handlers run on the main thread's queue, not inside fetch
    t.step();
    ASSERT_EQ(c.origins.size(), 1u);
    EXPECT_EQ(c.origins[0], ConfigOrigin::Default);
    EXPECT_EQ(c.config.get_string("OrvexId", "none"), "none");
    EXPECT_FALSE(c.config.fetching());
    EXPECT_EQ(warnings(log), 0);
}

TEST(RemoteConfigTest, AnAddressThatCannotBeFetchedIsAFailedFetchWithoutNetwork) {
    // In order: a scheme other than HTTP, no scheme, no host, a port above 65535, a user and
    // password, and a space in the path.
    for (const char* url : {"ftp://127.0.0.1/config", "127.0.0.1/config", "http:///config",
                            "http://127.0.0.1:99999/config", "http://user:pw@127.0.0.1/config",
                            "http://127.0.0.1/con fig"}) {
        SCOPED_TRACE(url);
        TempDir dir;
        TestWorld t;
        engine::LogCapture log;
        Client c(t, dir, url);
        EXPECT_EQ(c.fetch(), ConfigOrigin::Default);
        EXPECT_EQ(warnings(log), 1);
        // The tag shows the address itself was refused, where a failed connection would also end
        // in defaults.
        EXPECT_TRUE(log.contains("[address]"));
        EXPECT_FALSE(log.contains("pw@"));  // a password never reaches the log
    }
}

TEST(RemoteConfigTest, HttpsToAPlainServerFailsInsteadOfFallingBackToHttp) {
    ConfigServer server;
    // The server would gladly answer a plain request, so a fallback to HTTP would show as Remote
    // with the value "plain".
    server.answer(R"({"OrvexId": "plain"})");
    TempDir dir;
    TestWorld t;
    engine::LogCapture log;
    Client c(t, dir, "https://127.0.0.1:" + std::to_string(server.port()) + "/config");
    EXPECT_EQ(c.fetch(), ConfigOrigin::Default);
    EXPECT_EQ(c.config.get_string("OrvexId"), "");
    EXPECT_EQ(warnings(log), 1);
}

TEST(RemoteConfigTest, ASecondFetchWhileOneRunsReportsOnce) {
    ConfigServer server;
    // The 200 ms delay keeps the first fetch running while the second is asked for.
    server.answer(R"({"OrvexId": "9"})", 200, 200ms);
    TempDir dir;
    TestWorld t;
    Client c(t, dir, server.url());
    c.config.fetch();
    EXPECT_TRUE(c.config.fetching());
    // The helper calls fetch() again while the first is running; the call starts nothing new, and
    // the helper waits for the first one's completion.
    EXPECT_EQ(c.fetch(), ConfigOrigin::Remote);
    // Extra frames give a second completion the chance to appear before the counts are checked.
    t.step(5);
    EXPECT_EQ(c.origins.size(), 1u);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_FALSE(c.config.fetching());
}

TEST(RemoteConfigTest, DestroyingTheClientDuringAFetchDropsItsCompletion) {
    ConfigServer server;
    // The delay is ten times the client's timeout of 300 ms, so no values can arrive before the
    // client goes out of scope.
    server.answer(R"({"OrvexId": "9"})", 200, 3000ms);
    TempDir dir;
    TestWorld t;
    bool called = false;
    {
        RemoteConfig config(
            dir.path(), [&t](std::function<void()> fn) { t.world.post(std::move(fn)); },
            RemoteConfigSettings{server.url(), 300ms});
        config.add_completion_handler([&](const platform::ConfigResponse&) { called = true; });
        config.fetch();
    }  // joins the thread; its completion is queued for a client that is gone
    // Stepping after the client is destroyed would run a leftover completion, which must do
    // nothing: the handler is not called and the dead client is not touched.
    t.step(3);
    EXPECT_FALSE(called);
}

TEST(RemoteConfigSettingsTest, TheSettingsFileSetsAddressAndTimeoutOrChangesNothing) {
    const RemoteConfigSettings base{"http://keep.example/zb.json", 5000ms};
    // The file applies whole or not at all: a zero timeout also discards the valid address beside
    // it, and a number beyond range spoils the file even in an unrelated key, unlike in a server's
    // answer. A missing file or section is no error, an empty url is a valid setting, and 2.5
    // seconds become 2500 ms.
    const struct {
        const char* what;
        std::optional<std::string> file;  // none: no file at all
        bool ok;
        std::string url;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {"no file", std::nullopt, true, base.url, base.timeout},
        {"other sections only", R"({"ads": {"fail": true}})", true, base.url, base.timeout},
        {"both set",
         R"({"remote_config": {"url": "https://cfg.example/a", "timeout_seconds": 2.5}})", true,
         "https://cfg.example/a", 2500ms},
        {"url only", R"({"remote_config": {"url": ""}})", true, "", base.timeout},
        {"broken JSON", R"({"remote_config": )", false, base.url, base.timeout},
        {"not an object", "[1]", false, base.url, base.timeout},
        {"section not an object", R"({"remote_config": "x"})", false, base.url, base.timeout},
        {"url not text", R"({"remote_config": {"url": 7}})", false, base.url, base.timeout},
        {"timeout zero", R"({"remote_config": {"url": "http://a/b", "timeout_seconds": 0}})", false,
         base.url, base.timeout},
        {"timeout text", R"({"remote_config": {"timeout_seconds": "5"}})", false, base.url,
         base.timeout},
        {"timeout beyond range",
         R"({"remote_config": {"url": "http://a/b", "timeout_seconds": 1e999}})", false, base.url,
         base.timeout},
        {"a number beyond range elsewhere",
         R"({"remote_config": {"url": "http://a/b"}, "x": -1e999})", false, base.url, base.timeout},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        if (k.file) std::ofstream(dir / "settings.json") << *k.file;
        // Each case starts from a fresh copy of the base values, so whatever the file did not set
        // can be compared with them.
        RemoteConfigSettings s = base;
        engine::LogCapture log;
        EXPECT_EQ(platform::read_remote_config_settings(dir / "settings.json", s), k.ok);
        EXPECT_EQ(s.url, k.url);
        EXPECT_EQ(s.timeout, k.timeout);
        EXPECT_EQ(warnings(log), k.ok ? 0 : 1);
        if (!k.ok) {
            EXPECT_TRUE(log.contains("settings.json"));
        }
    }
}
