#include "platform/analytics.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace platform {

namespace {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Opening for appending creates the file when it is missing, which is what the first event would
// do anyway, so the check tests exactly what writing needs.
bool can_append(const std::filesystem::path& dir, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return false;
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

FileAnalytics::FileAnalytics(std::filesystem::path data_dir, MainThreadPoster post_to_main)
    : data_dir_(std::move(data_dir)),
      file_(data_dir_ / kFileName),
      post_to_main_(std::move(post_to_main)) {
    assert(post_to_main_ && "FileAnalytics needs a way to reach the main thread");
}

FileAnalytics::~FileAnalytics() {
    for (auto& c : checks_)
        if (c->thread.joinable()) c->thread.join();
    if (out_) std::fclose(out_);
}

bool FileAnalytics::open_file() {
    if (out_) return true;
    errno = 0;
    out_ = std::fopen(file_.c_str(), "a");
    if (!out_) {
        fail(errno ? std::strerror(errno) : "cannot open the file");
        return false;
    }
    return true;
}

void FileAnalytics::fail(const char* reason) {
    if (out_) {
        std::fclose(out_);
        out_ = nullptr;
    }
    if (failing_) return;  // one line for the whole outage, not one per event
    failing_ = true;
    engine::log::warning("Analytics backend: [write] cannot append to {}: {}; events are dropped",
                         file_.string(), reason);
}

void FileAnalytics::log_event(std::string_view name) {
    if (!enabled_) return;
    if (!open_file()) return;
    nlohmann::ordered_json event;
    event["time_ms"] = now_ms();
    event["name"] = std::string(name);
    // Bytes that are not UTF-8 become U+FFFD instead of failing the whole event.
    std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) {
        fail(errno ? std::strerror(errno) : "write failed");
        return;
    }
    failing_ = false;
}

void FileAnalytics::join_finished_checks() {
    std::erase_if(checks_, [](const std::unique_ptr<Check>& c) {
        if (!c->finished.load()) return false;
        c->thread.join();
        return true;
    });
}

void FileAnalytics::check_dependencies(std::function<void(bool available)> done) {
    join_finished_checks();
    auto check = std::make_unique<Check>();
    Check* raw = check.get();
    // The thread gets copies of everything it needs, so it never touches this object's members
    // while the main thread uses them; the destructor joins it before the copies could dangle.
    raw->thread = std::thread([raw, dir = data_dir_, file = file_, post = post_to_main_,
                               done = std::move(done)]() mutable {
        bool available = can_append(dir, file);
        post([done = std::move(done), available] {
            if (done) done(available);
        });
        raw->finished.store(true);
    });
    checks_.push_back(std::move(check));
}

}  // namespace platform
