#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mutex;  // background threads may log too
std::vector<LogCapture*> g_captures;
bool g_quiet = false;
}  // namespace

const char* to_string(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return "info";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
    }
    return "?";
}

void log::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(g_mutex);
    if (!g_quiet)
        std::fprintf(stderr, "[%s] %.*s\n", to_string(level), int(text.size()), text.data());
    for (LogCapture* c : g_captures)
        c->lines_.push_back({level, std::string(text)});
}

void log::set_quiet(bool quiet) {
    std::lock_guard lock(g_mutex);
    g_quiet = quiet;
}

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    std::erase(g_captures, this);
}

bool LogCapture::contains(std::string_view fragment) const {
    return count(fragment) > 0;
}

int LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(g_mutex);
    return int(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    }));
}

}  // namespace engine
