#include "engine/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/log.h"
#include "engine/world.h"

namespace engine {

namespace {

std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

template <typename T>
bool parse_number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Fingers from scripts stay clear of taps' own ids.
constexpr int kTapTouchBase = 1000;

}  // namespace

std::optional<std::vector<ScriptCommand>> parse_input_script(std::string_view text,
                                                             ScriptError& error) {
    std::vector<ScriptCommand> out;
    int line_no = 0;
    double last_time = 0.0;
    auto fail = [&](std::string message) {
        error = {line_no, std::move(message)};
        return std::nullopt;
    };
    while (!text.empty()) {
        ++line_no;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::vector<std::string_view> w = split_words(line);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = line_no;
        if (w.size() < 3 || w[0] != "at") return fail("expected \"at SECONDS COMMAND ...\"");
        if (!parse_number(w[1], c.time) || !std::isfinite(c.time) || c.time < 0)
            return fail("\"" + std::string(w[1]) + "\" is not a time in seconds");
        if (c.time < last_time) return fail("times must not go backwards");
        last_time = c.time;
        std::string_view verb = w[2];
        if (verb == "tap") {
            if (w.size() != 4) return fail("tap takes one element name");
            c.kind = ScriptCommand::Kind::tap;
            c.name = std::string(w[3]);
        } else if (verb == "key") {
            if (w.size() != 4 && w.size() != 5)
                return fail("key takes a key name and maybe down or up");
            if (!key_from_name(w[3], c.key))
                return fail("unknown key \"" + std::string(w[3]) + "\"");
            c.kind = ScriptCommand::Kind::key_press;
            if (w.size() == 5) {
                if (w[4] == "down")
                    c.kind = ScriptCommand::Kind::key_down;
                else if (w[4] == "up")
                    c.kind = ScriptCommand::Kind::key_up;
                else
                    return fail("key takes down or up, not \"" + std::string(w[4]) + "\"");
            }
        } else if (verb == "touch") {
            if (w.size() < 5) return fail("touch takes a finger and down, move or up");
            if (!parse_number(w[3], c.finger) || c.finger < 0 || c.finger >= kTapTouchBase)
                return fail("\"" + std::string(w[3]) + "\" is not a finger number");
            std::string_view phase = w[4];
            if (phase == "up") {
                if (w.size() != 5) return fail("touch up takes no position");
                c.kind = ScriptCommand::Kind::touch_up;
            } else if (phase == "down" || phase == "move") {
                if (w.size() != 7) return fail("touch " + std::string(phase) + " takes x and y");
                if (!parse_number(w[5], c.position.x) || !parse_number(w[6], c.position.y))
                    return fail("touch position must be two numbers");
                c.kind = phase == "down" ? ScriptCommand::Kind::touch_down
                                         : ScriptCommand::Kind::touch_move;
            } else {
                return fail("touch takes down, move or up, not \"" + std::string(phase) + "\"");
            }
        } else if (verb == "quit") {
            if (w.size() != 3) return fail("quit takes nothing");
            c.kind = ScriptCommand::Kind::quit;
        } else {
            return fail("unknown command \"" + std::string(verb) + "\"");
        }
        out.push_back(std::move(c));
    }
    return out;
}

InputScriptPlayer::InputScriptPlayer(std::vector<ScriptCommand> commands)
    : commands_(std::move(commands)) {}

void InputScriptPlayer::feed(World& world, double unscaled_time) {
    Input& in = world.input();
    for (const Release& r : releases_) {
        if (r.touch)
            in.touch_up(r.id, r.pos);
        else
            in.key_event(r.key, false);
    }
    releases_.clear();
    constexpr double kEpsilon = 1e-6;
    while (next_ < commands_.size() && commands_[next_].time <= unscaled_time + kEpsilon) {
        const ScriptCommand& c = commands_[next_++];
        const float s = world.ui_scale();
        switch (c.kind) {
            case ScriptCommand::Kind::tap: {
                UIElement* e = world.ui().find_element(c.name);
                if (!e) {
                    log::warning(
                        "Input script: [line {}] no active element named \"{}\" to tap; skipped",
                        c.line, c.name);
                    break;
                }
                glm::vec2 p = world.canvas_to_screen(e->rect().centre());
                int id = kTapTouchBase + c.line;
                in.touch_down(id, p);
                releases_.push_back({true, id, p, Key::back});
                break;
            }
            case ScriptCommand::Kind::key_press:
                in.key_event(c.key, true);
                releases_.push_back({false, 0, {}, c.key});
                break;
            case ScriptCommand::Kind::key_down:
                in.key_event(c.key, true);
                break;
            case ScriptCommand::Kind::key_up:
                in.key_event(c.key, false);
                break;
            case ScriptCommand::Kind::touch_down:
                in.touch_down(c.finger, c.position * s);
                break;
            case ScriptCommand::Kind::touch_move:
                in.touch_move(c.finger, c.position * s);
                break;
            case ScriptCommand::Kind::touch_up:
                if (const Touch* t = in.touch(c.finger)) in.touch_up(c.finger, t->position);
                break;
            case ScriptCommand::Kind::quit:
                world.request_quit();
                break;
        }
    }
}

void InputScriptRecorder::begin_frame(std::uint64_t frame, float ui_scale) {
    frame_ = frame;
    scale_ = ui_scale > 0.0f ? ui_scale : 1.0f;
}

void InputScriptRecorder::line(const char* text) {
    // Six decimals put the line within a microsecond of its frame, which the player allows.
    char at[48];
    std::snprintf(at, sizeof at, "at %.6f ", double(frame_) * step_);
    *out_ << at << text << '\n';
}

void InputScriptRecorder::on_touch(int id, TouchPhase phase, glm::vec2 pos) {
    const glm::vec2 ref = pos / scale_;
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [id](const Finger& f) { return f.id == id; });
    char text[96];
    if (phase == TouchPhase::began) {
        if (it == fingers_.end()) {
            // The smallest free number: the mouse, taps and fingers all become script fingers.
            int finger = 0;
            while (std::any_of(fingers_.begin(), fingers_.end(),
                               [&](const Finger& f) { return f.finger == finger; }))
                ++finger;
            it = fingers_.insert(fingers_.end(), {id, finger, ref});
        }
        it->pos = ref;
        std::snprintf(text, sizeof text, "touch %d down %.9g %.9g", it->finger, double(ref.x),
                      double(ref.y));
        line(text);
        return;
    }
    if (it == fingers_.end()) return;  // landed before the recording began
    if (ref != it->pos) {
        // A script's lift happens where the finger last was: a lift elsewhere moves first.
        it->pos = ref;
        std::snprintf(text, sizeof text, "touch %d move %.9g %.9g", it->finger, double(ref.x),
                      double(ref.y));
        line(text);
    }
    if (phase == TouchPhase::ended) {
        std::snprintf(text, sizeof text, "touch %d up", it->finger);
        line(text);
        fingers_.erase(it);
    }
}

void InputScriptRecorder::on_key(Key k, bool down) {
    const std::string text = "key " + std::string(key_name(k)) + (down ? " down" : " up");
    line(text.c_str());
}

void InputScriptRecorder::quit() {
    line("quit");
    out_->flush();
}

}  // namespace engine
