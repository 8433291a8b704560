// The file analytics backend: one JSON line an event with the name exactly as sent, the
// collection switch, one warning for a file that cannot be written, and the readiness check
// reporting on the main thread through the world's post queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "platform/analytics.h"
#include "support/test_world.h"

using platform::FileAnalytics;
using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

// A file that cannot be opened gives an empty list, not an error.
std::vector<std::string> file_lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Throws on a line that is not valid JSON or has no name, so a damaged line fails the test instead
// of being passed over.
std::vector<std::string> event_names(const std::filesystem::path& file) {
    std::vector<std::string> out;
    for (const std::string& line : file_lines(file))
        out.push_back(nlohmann::json::parse(line).at("name").get<std::string>());
    return out;
}

// Wall-clock milliseconds since the epoch, to be compared with the time_ms written in each line.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Hands the backend a poster that goes through the world, and counts what reached the queue.
struct PostCounter {
    // Raised on the backend's check thread and read on the test thread, hence atomic.
    std::atomic<int> posted{0};
    // The returned function refers to this counter and to the world, so both must outlive the
    // backend that holds it.
    platform::MainThreadPoster poster(engine::World& world) {
        return [this, &world](std::function<void()> fn) {
            // Post first, count second: once wait_for sees the number, the callback is already in
            // the queue and the next step will run it. The other way round, a test could step too
            // early.
            world.post(std::move(fn));
            ++posted;
        };
    }
    // Polls up to 500 times at 10 ms, about 5 s, and then returns false, so a check that never
    // answers fails the test instead of hanging it.
    bool wait_for(int n) const {
        for (int i = 0; i < 500 && posted.load() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return posted.load() >= n;
    }
};

int warnings(const engine::LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines())
        n += l.level == engine::LogLevel::warning;
    return n;
}

}  // namespace

TEST(FileAnalyticsTest, EachEventIsOneJsonLineWithTheNameExactlyAsSent) {
    TempDir dir;
    TestWorld t;
    const std::vector<std::string> names = {
        "Game_Start_MainMenu",
        "level_started_LevelStarted_ My_Scene_Dust__3",
        "level_completed_My_Scene_Dust__21_LevelCompleted!_Next Scene Unlock",
        "Game_Playing_Time:_02:05",
        "say \"hi\" \\ back",
        "two\nlines\tand a tab",
        "Zone \xc3\xa9t\xc3\xa9",  // UTF-8
        "",
    };
    // Taken before and after the writes, these two readings enclose every time_ms in the file.
    const std::int64_t before = now_ms();
    {
        FileAnalytics analytics(dir.path(), [&](auto fn) { t.world.post(std::move(fn)); });
        EXPECT_TRUE(analytics.collection_enabled());  // on until someone switches it off
        for (const auto& n : names)
            analytics.log_event(n);
        // Flushed line by line: readable while the backend is still open.
        EXPECT_EQ(event_names(dir / "analytics.jsonl"), names);
    }
    const std::int64_t after = now_ms();

    const auto lines = file_lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), names.size());  // the newline and tab stayed escaped on one line
    for (const auto& line : lines) {
        auto j = nlohmann::json::parse(line);
        // Exactly two fields, time_ms and name; an extra one would fail here.
        EXPECT_EQ(j.size(), 2u) << line;
        ASSERT_TRUE(j.at("time_ms").is_number_integer()) << line;
        EXPECT_GE(j["time_ms"].get<std::int64_t>(), before);
        EXPECT_LE(j["time_ms"].get<std::int64_t>(), after);
        // Checked on the raw text, because the parsed object keeps its keys sorted and cannot show
        // which was written first.
        EXPECT_EQ(line.rfind("{\"time_ms\":", 0), 0u) << line;
    }
}

TEST(FileAnalyticsTest, ANameThatIsNotUtf8IsStillWritten) {
    TempDir dir;
    FileAnalytics analytics(dir.path(), [](auto fn) { fn(); });
    // The byte ff cannot occur in UTF-8. It is written as the replacement character U+FFFD, the
    // bytes ef bf bd, while the rest of the name is kept and the next event is unaffected.
    analytics.log_event("bad \xff byte");
    analytics.log_event("next");
    EXPECT_EQ(event_names(dir / "analytics.jsonl"),
              (std::vector<std::string>{"bad \xef\xbf\xbd byte", "next"}));
}

TEST(FileAnalyticsTest, ALaterRunAppendsAfterTheEarlierLines) {
    TempDir dir;
    {
        // The temporary backend is gone at the end of the statement, so the second run opens the
        // file anew and must add to it, not empty it.
        FileAnalytics(dir.path(), [](auto fn) { fn(); }).log_event("first run");
    }
    {
        FileAnalytics(dir.path(), [](auto fn) { fn(); }).log_event("second run");
    }
    EXPECT_EQ(event_names(dir / "analytics.jsonl"),
              (std::vector<std::string>{"first run", "second run"}));
}

TEST(FileAnalyticsTest, EventsWhileCollectionIsOffAreDroppedSilently) {
    TempDir dir;
    engine::LogCapture log;
    FileAnalytics analytics(dir.path(), [](auto fn) { fn(); });
    analytics.log_event("kept 1");
    analytics.set_collection_enabled(false);
    analytics.log_event("dropped");
    analytics.set_collection_enabled(true);
    // Events sent while the switch was off are not held back for later: only the two kept ones
    // appear, and nothing is logged.
    analytics.log_event("kept 2");
    EXPECT_EQ(event_names(dir / "analytics.jsonl"), (std::vector<std::string>{"kept 1", "kept 2"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST(FileAnalyticsTest, AnUnwritableFileIsOneWarningForManyEvents) {
    TempDir dir;
    // A regular file in the directory's place makes opening anything beneath it fail with "Not a
    // directory", whatever the user's permissions.
    const auto not_a_dir = dir / "data";
    std::ofstream(not_a_dir) << "a regular file where the data directory should be";
    engine::LogCapture log;
    FileAnalytics analytics(not_a_dir, [](auto fn) { fn(); });
    for (int i = 0; i < 50; ++i)
        analytics.log_event("event " + std::to_string(i));

    // Fifty events fail but only the first is reported; the rest are dropped without a line each.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::warning);
    EXPECT_EQ(log.lines()[0].text, "Analytics backend: [write] cannot append to " +
                                       (not_a_dir / "analytics.jsonl").string() +
                                       ": Not a directory; events are dropped");
}

// A failed write does not shut the backend down: a later event tries the file again. The backend
// does not create the directory itself, and the two lost events are not written afterwards.
TEST(FileAnalyticsTest, WritingResumesWhenTheDirectoryAppears) {
    TempDir dir;
    const auto data = dir / "later";
    engine::LogCapture log;
    FileAnalytics analytics(data, [](auto fn) { fn(); });
    analytics.log_event("lost 1");
    analytics.log_event("lost 2");
    EXPECT_EQ(warnings(log), 1);

    std::filesystem::create_directory(data);
    analytics.log_event("written");
    EXPECT_EQ(event_names(data / "analytics.jsonl"), (std::vector<std::string>{"written"}));
    EXPECT_EQ(warnings(log), 1);
}

// The check runs on its own thread; its answer waits in the world's queue for the next frame and
// then runs on the main thread.
class AnalyticsCheckTest : public ::testing::Test {
protected:
    // Each test keeps its backend as a local, so it is destroyed before these members, which its
    // poster refers to.
    TempDir dir;
    TestWorld t;
    PostCounter counter;

    struct Answer {
        // Empty until the callback has run, which tells "no answer yet" apart from an answer of
        // false.
        std::optional<bool> available;
        std::thread::id thread;
    };
    // The callback writes through a reference, so the Answer must live until the step that runs
    // it.
    void check(FileAnalytics& analytics, Answer& answer) {
        analytics.check_dependencies([&answer](bool available) {
            answer.available = available;
            answer.thread = std::this_thread::get_id();
        });
    }
};

TEST_F(AnalyticsCheckTest, ReportsOnTheMainThreadAtTheNextFrame) {
    struct Case {
        const char* what;
        std::function<std::filesystem::path(const TempDir&)> data_dir;
        bool available;
    };
    const Case cases[] = {
        {"writable directory", [](const TempDir& d) { return d.path(); }, true},
        {"missing directory", [](const TempDir& d) { return d / "missing"; }, false},
        {"regular file",
         [](const TempDir& d) {
             std::ofstream(d / "file") << "x";
             return d / "file";
         },
         false},
    };
    int posts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileAnalytics analytics(c.data_dir(dir), counter.poster(t.world));
        Answer answer;
        check(analytics, answer);
        // The counter runs on across the cases, so they wait for 1, 2 and 3 posts in turn.
        ASSERT_TRUE(counter.wait_for(++posts));
        EXPECT_FALSE(answer.available.has_value());  // posted, not yet run
        t.step();
        ASSERT_TRUE(answer.available.has_value());
        EXPECT_EQ(*answer.available, c.available);
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
    }
}

TEST_F(AnalyticsCheckTest, AnswersArriveAfterTheBackendIsGone) {
    // Declared outside the block because the queued callbacks write to them after the backend has
    // gone.
    Answer first, second;
    {
        FileAnalytics analytics(dir.path(), counter.poster(t.world));
        check(analytics, first);
        check(analytics, second);
    }  // joins both checks
    // No waiting needed: the destructor has joined both check threads, so both posts are already
    // made.
    EXPECT_EQ(counter.posted.load(), 2);
    t.step();
    EXPECT_EQ(first.available, std::optional<bool>(true));
    EXPECT_EQ(second.available, std::optional<bool>(true));
}

TEST_F(AnalyticsCheckTest, RepeatedChecksEachAnswerOnce) {
    FileAnalytics analytics(dir.path(), counter.poster(t.world));
    int answers = 0;
    for (int i = 0; i < 20; ++i) {
        // Adds 1 only for an answer of true, so a total of 20 means every round succeeded. A
        // missing answer would lower the total and a repeated one would raise it.
        analytics.check_dependencies([&](bool available) { answers += available; });
        ASSERT_TRUE(counter.wait_for(i + 1));
        t.step();
    }
    EXPECT_EQ(answers, 20);
}
