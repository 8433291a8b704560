// The analytics backend: a small client that logs events by name, can be switched off, and checks
// asynchronously that it can work. Knows nothing of the game; names arrive already shaped.
//
// FileAnalytics appends one JSON object a line, {"time_ms": ..., "name": "..."}, to
// analytics.jsonl in the data directory. Every line is flushed as it is written, so a crash loses
// nothing already sent; a file that cannot be written is one warning and dropped events.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Records one event. Main thread.
    virtual void log_event(std::string_view name) = 0;
    // While off, events are dropped without a word. On by default.
    virtual void set_collection_enabled(bool enabled) = 0;
    // Finds out in the background whether the service can work; `done` runs on the main thread.
    virtual void check_dependencies(std::function<void(bool available)> done) = 0;
};

// Hands a function to the main thread (the app passes one that calls World::post).
using MainThreadPoster = std::function<void(std::function<void()>)>;

class FileAnalytics final : public AnalyticsService {
public:
    inline static constexpr const char* kFileName = "analytics.jsonl";

    // `data_dir` is the user's data directory; it is not created here. `post_to_main` must be
    // callable from any thread and must outlive this object.
    FileAnalytics(std::filesystem::path data_dir, MainThreadPoster post_to_main);
    ~FileAnalytics() override;  // waits for checks still running
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    void log_event(std::string_view name) override;
    void set_collection_enabled(bool enabled) override { enabled_ = enabled; }
    // Available when the data directory exists and analytics.jsonl can be opened for appending.
    void check_dependencies(std::function<void(bool available)> done) override;

    bool collection_enabled() const { return enabled_; }
    const std::filesystem::path& file() const { return file_; }

private:
    struct Check {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    bool open_file();
    void fail(const char* reason);
    void join_finished_checks();

    std::filesystem::path data_dir_;
    std::filesystem::path file_;  // data_dir_ / kFileName
    MainThreadPoster post_to_main_;
    bool enabled_ = true;
    std::FILE* out_ = nullptr;  // open for appending once the first event is written
    bool failing_ = false;      // warned about the current failure; silent until a write works
    std::vector<std::unique_ptr<Check>> checks_;
};

}  // namespace platform
