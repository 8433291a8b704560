#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mutex;  // background threads may log too
std::vector<LogCapture*> g_captures;
bool g_quiet = false;

// A line is one line: text from outside (a stored id, a file name, a server's answer) cannot
// start a fake line of its own or send the terminal an escape. Control bytes show as \xNN.
bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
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

void log::write(LogLevel level, std::string_view raw) {
    std::string cleaned;
    if (has_control(raw)) cleaned = escaped(raw);
    const std::string_view text = cleaned.empty() ? raw : std::string_view(cleaned);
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
