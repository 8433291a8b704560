/*
 * Turns the argument list into an Options value in one left-to-right pass, and supplies the help
 * text and the fallback data directory. An option that takes a value pulls the following argument
 * through one shared helper and checks it before storing it, so a rejected value never reaches the
 * options. The first problem ends the pass with its message in the error string; options stored
 * before it stay stored. A repeated option keeps its last value.
 */
#include "app/options.h"

#include <charconv>
#include <cstdlib>

namespace app {

namespace {
constexpr int kMaxFpsCap = 1000;

// Succeeds only when the whole string is one number that fits T. from_chars stops at the first
// character it can't use, so "12x" reads as 12 with p left at the x, and the end check refuses it.
// Empty text, a leading space or plus sign and overflow fail too, as does a minus sign when T is
// unsigned.
template <typename T>
bool parse_number(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::string usage() {
    return "usage: zonebreach [options]\n"
           "  --headless               no window: fixed 1/60 s steps, input from --input only\n"
           "  --frames N               end after N frames\n"
           "  --seed N                 seed of the random generator (default 1)\n"
           "  --data-dir DIR           where save.db and the other user files live\n"
           "  --scene NAME             open this scene first\n"
           "  --input FILE             play a script of timed input (taps, keys, touches)\n"
           "  --record FILE            write the session's input as such a script\n"
           "  --size WxH               window or headless screen size (default 1280x720)\n"
           "  --screenshot FILE        write a PNG of one frame\n"
           "  --screenshot-frame N     which frame to write (default 1)\n"
           "  --autoplay               a bot plays the mission with the player's controls\n"
           "  --level N                play level N next (sets the saved level choice)\n"
           "  --fps-cap N              window frames a second at most, with vsync where the\n"
           "                           display has it (default: the settings' cap, 60; 0: no\n"
           "                           cap and no vsync); given, it wins over the settings\n"
           "  --help                   this list\n";
}

ParseResult parse_command_line(const std::vector<std::string>& args, Options& out,
                               std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the option's value, so the loop's own increment then steps past it, while a
        // stays bound to the option's name. The next argument is taken whatever it looks like,
        // which lets "--fps-cap -1" reach the range check. Null means the list ended and error is
        // already filled.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        // Help ends the pass at once: later arguments aren't looked at, but a mistake before it
        // has already been reported.
        if (a == "--help" || a == "-h") {
            out.help = true;
            return ParseResult::help;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--autoplay") {
            out.autoplay = true;
        } else if (a == "--frames" || a == "--seed" || a == "--screenshot-frame") {
            const std::string* v = value("a whole number");
            if (!v) return ParseResult::error;
            std::uint64_t n = 0;
            // Zero is accepted as a seed, but not as a frame count or a frame to capture.
            if (!parse_number(*v, n) || (a != "--seed" && n == 0)) {
                error = "option " + a + " needs a positive whole number, not \"" + *v + "\"";
                return ParseResult::error;
            }
            if (a == "--frames")
                out.frames = n;
            else if (a == "--seed")
                out.seed = n;
            else
                out.screenshot_frame = n;
        } else if (a == "--level") {
            const std::string* v = value("a level number");
            if (!v) return ParseResult::error;
            std::int32_t n = 0;
            if (!parse_number(*v, n) || n < 1) {
                error =
                    "option --level needs a level number from 1 to 2147483647, not \"" + *v + "\"";
                return ParseResult::error;
            }
            out.level = n;
        } else if (a == "--data-dir" || a == "--input" || a == "--record" || a == "--screenshot" ||
                   a == "--scene") {
            const std::string* v = value(a == "--scene" ? "a scene name" : "a path");
            if (!v) return ParseResult::error;
            // An empty data directory or scene in Options stands for the default, so an explicit
            // "" is refused rather than silently read as that.
            if (v->empty()) {
                error = "option " + a + " needs a value";
                return ParseResult::error;
            }
            if (a == "--data-dir")
                out.data_dir = *v;
            else if (a == "--input")
                out.input = *v;
            else if (a == "--record")
                out.record = *v;
            else if (a == "--screenshot")
                out.screenshot = *v;
            else
                out.scene = *v;
        } else if (a == "--fps-cap") {
            const std::string* v = value("a whole number");
            if (!v) return ParseResult::error;
            int n = 0;
            if (!parse_number(*v, n) || n < 0 || n > kMaxFpsCap) {
                error = "option --fps-cap needs a whole number from 0 to " +
                        std::to_string(kMaxFpsCap) + ", not \"" + *v + "\"";
                return ParseResult::error;
            }
            out.fps_cap = n;
            // Lets a reader of the options tell an explicit 60 from the default 60.
            out.fps_cap_given = true;
        } else if (a == "--size") {
            const std::string* v = value("WIDTHxHEIGHT");
            if (!v) return ParseResult::error;
            // "1280x720" splits at index 4 into 1280 and 720. In "1280x720x2" the second x stays
            // in the height text and makes its parse fail.
            std::size_t x = v->find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_number(v->substr(0, x), w) ||
                !parse_number(v->substr(x + 1), h) || w < 160 || h < 90 || w > 8192 || h > 8192) {
                error = "option --size needs WIDTHxHEIGHT between 160x90 and 8192x8192, not \"" +
                        *v + "\"";
                return ParseResult::error;
            }
            out.size = {w, h};
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return ParseResult::error;
        }
    }
    return ParseResult::run;
}

std::filesystem::path default_data_dir() {
    // A variable that is set but empty counts as unset; otherwise the path would come out
    // relative, as plain "zonebreach".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "zonebreach";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "zonebreach";
    return std::filesystem::current_path() / "zonebreach-data";
}

}  // namespace app
