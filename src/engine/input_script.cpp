/*
 * Turns timed text commands into input for the game and writes live input back as the same kind of
 * text. The parser checks the text line by line and yields a list of commands ordered by time. The
 * player walks that list once, feeding what is due into the world's `Input` and holding the lifts
 * of taps and single presses until the next feed. The recorder goes the other way: it is told the
 * frame and scale first, then writes a line for what it hears. Both sides share the name tables
 * and the convention that positions are divided by the UI scale when written and multiplied by it
 * when played, so a change to one side's format needs the same change in the other.
 */
#include "engine/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/world.h"

namespace engine {

namespace {

// Splits on runs of spaces, tabs and carriage returns, so files with Windows line endings parse
// the same. The words are views into `line` and are valid only while the script text lives;
// whatever must outlast parsing has to be copied, as the tap name is.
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

// Succeeds only if the number takes up the whole word: "1.5" passes, while "1.5x", "+1" and an
// empty word fail. `out` may already have been written when this returns false, as with "1.5x", so
// callers must not use it then.
template <typename T>
bool parse_number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Fingers from scripts stay clear of taps' own ids.
constexpr int kTapTouchBase = 1000;

// The index is the button number `Input` uses (0 left, 1 middle, 2 right). The parser turns a name
// into its index and the recorder an index into its name, so the order matters.
constexpr std::string_view kMouseButtonNames[] = {"left", "middle", "right"};

// The two words that spell an app event in a script. One table serves both parsing and recording,
// which keeps the two in step.
struct AppEventName {
    std::string_view first, second;
    AppEvent event;
};
constexpr AppEventName kAppEventNames[] = {{"focus", "lost", AppEvent::focus_lost},
                                           {"focus", "gained", AppEvent::focus_gained},
                                           {"app", "background", AppEvent::background},
                                           {"app", "foreground", AppEvent::foreground}};

// "down", "up" or nothing after a key or pad button: held, released, or pressed for one frame.
bool press_kind(const std::vector<std::string_view>& w, std::size_t at, ScriptCommand::Kind press,
                ScriptCommand::Kind down, ScriptCommand::Kind up, ScriptCommand::Kind& out) {
    // `at` is the index just past the button's name. For "key w" there are 4 words and `at` is 4,
    // so it is a press; "key w down" has one more word, which picks the kind.
    if (w.size() == at) {
        out = press;
        return true;
    }
    if (w.size() != at + 1) return false;
    if (w[at] == "down")
        out = down;
    else if (w[at] == "up")
        out = up;
    else
        return false;
    return true;
}

// The finite check is needed because number parsing accepts "inf" and "nan", which would otherwise
// pass as positions.
bool parse_position(std::string_view x, std::string_view y, glm::vec2& out) {
    return parse_number(x, out.x) && parse_number(y, out.y) && std::isfinite(out.x) &&
           std::isfinite(out.y);
}

}  // namespace

// Each line is cut at its comment, split into words, checked and turned into one command. The word
// count is checked before a word is read by index, so keep that order when adding a verb.
std::optional<std::vector<ScriptCommand>> parse_input_script(std::string_view text,
                                                             ScriptError& error) {
    std::vector<ScriptCommand> out;
    int line_no = 0;
    double last_time = 0.0;
    // Captures `line_no` by reference, so the error carries the line being read at the time. It
    // returns `nullopt`, which lets each check fail in a single return statement.
    auto fail = [&](std::string message) {
        error = {line_no, std::move(message)};
        return std::nullopt;
    };
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++line_no;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline leaves an empty view, which ends the loop.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // A '#' starts a comment anywhere on the line, even inside a word, so an element whose
        // name contains one can't be tapped from a script. Neither can one with a space in its
        // name, since words split there.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::vector<std::string_view> w = split_words(line);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = line_no;
        // Three words are the least a command needs, as in "at 9.0 quit"; this makes `w[2]` below
        // valid for every verb.
        if (w.size() < 3 || w[0] != "at") return fail("expected \"at SECONDS COMMAND ...\"");
        if (!parse_number(w[1], c.time) || !std::isfinite(c.time) || c.time < 0)
            return fail(fmt::format("\"{}\" is not a time in seconds", w[1]));
        // Equal times are allowed and keep their order in the file. The player stops at the first
        // command that is not yet due, so a later line with an earlier time would be held up
        // behind it.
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
            // Four words always succeed as a plain press, so a failure here means there is a fifth
            // word and `w[4]` can be quoted in the message.
            if (!press_kind(w, 4, ScriptCommand::Kind::key_press, ScriptCommand::Kind::key_down,
                            ScriptCommand::Kind::key_up, c.kind))
                return fail("key takes down or up, not \"" + std::string(w[4]) + "\"");
        } else if (verb == "mouse") {
            if (w.size() < 4) return fail("mouse takes move or a button");
            const auto* button =
                std::find(std::begin(kMouseButtonNames), std::end(kMouseButtonNames), w[3]);
            if (w[3] == "move") {
                if (w.size() != 8 || !parse_position(w[4], w[5], c.position) ||
                    !parse_position(w[6], w[7], c.delta))
                    return fail("mouse move takes x y and the motion dx dy");
                c.kind = ScriptCommand::Kind::mouse_move;
            } else if (button != std::end(kMouseButtonNames)) {
                // `finger` doubles as the mouse button number for mouse commands.
                c.finger = int(button - std::begin(kMouseButtonNames));
                if (w.size() != 7 || (w[4] != "down" && w[4] != "up"))
                    return fail("mouse " + std::string(w[3]) + " takes down or up, then x y");
                if (!parse_position(w[5], w[6], c.position))
                    return fail("mouse position must be two numbers");
                c.kind = w[4] == "down" ? ScriptCommand::Kind::mouse_down
                                        : ScriptCommand::Kind::mouse_up;
            } else {
                return fail("mouse takes move, left, middle or right, not \"" + std::string(w[3]) +
                            "\"");
            }
        } else if (verb == "wheel") {
            if (w.size() != 4 || !parse_number(w[3], c.value) || !std::isfinite(c.value))
                return fail("wheel takes one number");
            c.kind = ScriptCommand::Kind::wheel;
        } else if (verb == "focus" || verb == "app") {
            const auto* e = std::find_if(
                std::begin(kAppEventNames), std::end(kAppEventNames), [&](const AppEventName& n) {
                    // The size test comes before `w[3]` is read, so a bare "focus" finds no match
                    // and gets the usage message instead of reading past the end.
                    return n.first == verb && w.size() == 4 && n.second == w[3];
                });
            if (e == std::end(kAppEventNames))
                return fail(verb == "focus" ? "focus takes lost or gained"
                                            : "app takes background or foreground");
            c.kind = ScriptCommand::Kind::app;
            c.app = e->event;
        } else if (verb == "pad") {
            if (w.size() < 4) return fail("pad takes attach, detach, a button or an axis");
            if (w[3] == "attach" || w[3] == "detach") {
                if (w.size() != 4) return fail("pad " + std::string(w[3]) + " takes nothing");
                c.kind = w[3] == "attach" ? ScriptCommand::Kind::pad_attach
                                          : ScriptCommand::Kind::pad_detach;
            } else if (pad_button_from_name(w[3], c.pad_button)) {
                if (!press_kind(w, 4, ScriptCommand::Kind::pad_press, ScriptCommand::Kind::pad_down,
                                ScriptCommand::Kind::pad_up, c.kind))
                    return fail("pad " + std::string(w[3]) + " takes down, up or nothing");
            } else if (pad_axis_from_name(w[3], c.pad_axis)) {
                // Triggers rest at 0 and go one way, sticks go both ways: "pad leftx -0.5" is
                // accepted, the same value on a trigger is refused.
                const float low =
                    c.pad_axis == PadAxis::left_trigger || c.pad_axis == PadAxis::right_trigger
                        ? 0.0f
                        : -1.0f;
                // Written as negated comparisons so that "nan" is refused too: it compares false
                // with everything, and `value < low` would let it through.
                if (w.size() != 5 || !parse_number(w[4], c.value) || !(c.value >= low) ||
                    !(c.value <= 1.0f))
                    return fail("pad " + std::string(w[3]) + " takes a value from " +
                                (low == 0.0f ? "0" : "-1") + " to 1");
                c.kind = ScriptCommand::Kind::pad_axis;
            } else {
                return fail("unknown pad button or axis \"" + std::string(w[3]) + "\"");
            }
        } else if (verb == "touch") {
            if (w.size() < 5) return fail("touch takes a finger and down, move or up");
            // Fingers run from 0 to 999. Taps use ids above `kTapTouchBase` and the mouse's touch
            // is -1, so a script finger can't collide with either.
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

// The commands must be in time order, as the parser returns them; `feed` relies on it.
InputScriptPlayer::InputScriptPlayer(std::vector<ScriptCommand> commands)
    : commands_(std::move(commands)) {}

// Meant to run once per frame: a tap or press made in one call is lifted at the start of the next,
// so two calls in a frame would cut it short. One call plays everything that has come due, so
// after a long frame several commands land together.
void InputScriptPlayer::feed(World& world, double unscaled_time) {
    Input& in = world.input();
    // Lifts go before new commands, so pressing the same key in two successive frames gives two
    // separate presses rather than a second press on a held key.
    for (const Release& r : releases_) {
        switch (r.of) {
            case Release::Of::touch:
                in.touch_up(r.id, r.pos);
                break;
            case Release::Of::key:
                in.key_event(r.key, false);
                break;
            case Release::Of::pad:
                in.pad_button_event(r.pad, false);
                break;
        }
    }
    // Emptied before the commands run, because they add the lifts for the next call.
    releases_.clear();
    // Recorded times are rounded to six decimals and can land just after their frame. With a step
    // of 1/60, frame 1 is at 0.0166667 but is written as 0.016667, about 0.33 microseconds late;
    // without the margin it would play a frame later.
    constexpr double kEpsilon = 1e-6;
    while (next_ < commands_.size() && commands_[next_].time <= unscaled_time + kEpsilon) {
        // `next_` moves on before the command runs, so a tap that is skipped is not tried again.
        const ScriptCommand& c = commands_[next_++];
        const float s = world.ui_scale();
        switch (c.kind) {
            case ScriptCommand::Kind::tap: {
                // Looked up when the tap is due, not when the script is parsed, since the element
                // may only exist by then. A missing one is logged and the script goes on.
                UIElement* e = world.ui().find_element(c.name);
                if (!e) {
                    log::warning(
                        "Input script: [line {}] no active element named \"{}\" to tap; skipped",
                        c.line, c.name);
                    break;
                }
                // The element's centre goes through the canvas conversion, so it is not multiplied
                // by `s` as script positions are.
                glm::vec2 p = world.canvas_to_screen(e->rect().centre());
                int id = kTapTouchBase + c.line;
                in.touch_down(id, p);
                // Only the fields that `of` selects are read at the lift; the key and pad button
                // here are fillers.
                releases_.push_back({Release::Of::touch, id, p, Key::back, PadButton::a});
                break;
            }
            case ScriptCommand::Kind::key_press:
                in.key_event(c.key, true);
                releases_.push_back({Release::Of::key, 0, {}, c.key, PadButton::a});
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
                // The script gives no position for a lift, so the finger lifts where it last was.
                // A finger that isn't down is ignored.
                if (const Touch* t = in.touch(c.finger)) in.touch_up(c.finger, t->position);
                break;
            case ScriptCommand::Kind::mouse_move:
                in.mouse_move(c.position * s, c.delta * s);
                break;
            case ScriptCommand::Kind::mouse_down:
            case ScriptCommand::Kind::mouse_up:
                in.mouse_press(c.finger, c.kind == ScriptCommand::Kind::mouse_down, c.position * s);
                break;
            case ScriptCommand::Kind::wheel:
                in.mouse_scroll(c.value);
                break;
            case ScriptCommand::Kind::app:
                in.app_event(c.app);
                break;
            case ScriptCommand::Kind::pad_attach:
                in.pad_attach();
                break;
            case ScriptCommand::Kind::pad_detach:
                in.pad_detach();
                break;
            case ScriptCommand::Kind::pad_press:
                in.pad_button_event(c.pad_button, true);
                releases_.push_back({Release::Of::pad, 0, {}, Key::back, c.pad_button});
                break;
            case ScriptCommand::Kind::pad_down:
            case ScriptCommand::Kind::pad_up:
                in.pad_button_event(c.pad_button, c.kind == ScriptCommand::Kind::pad_down);
                break;
            case ScriptCommand::Kind::pad_axis:
                in.pad_axis_event(c.pad_axis, c.value);
                break;
            case ScriptCommand::Kind::quit:
                world.request_quit();
                break;
        }
    }
}

// Call before the frame's events arrive, as their lines use this time and scale. A scale of zero
// or less becomes 1, because positions are divided by it.
void InputScriptRecorder::begin_frame(std::uint64_t frame, float ui_scale) {
    frame_ = frame;
    scale_ = ui_scale > 0.0f ? ui_scale : 1.0f;
}

void InputScriptRecorder::line(const std::string& text) {
    // Six decimals put the line within a microsecond of its frame, which the player allows.
    char at[48];
    // The time comes from the frame number, not a clock: frame 90 with a step of 1/60 is written
    // as "at 1.500000". Frame numbers must not go down, or the parser would refuse the recording.
    std::snprintf(at, sizeof at, "at %.6f ", double(frame_) * step_);
    *out_ << at << text << '\n';
}

// Maps the touch ids it hears to small script finger numbers, and keeps an entry from landing to
// lift with the position last written.
void InputScriptRecorder::on_touch(int id, TouchPhase phase, glm::vec2 pos) {
    if (id == kMouseTouchId) return;  // the mouse's own lines make it again
    const glm::vec2 ref = pos / scale_;
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [id](const Finger& f) { return f.id == id; });
    char text[96];
    if (phase == TouchPhase::began) {
        if (it == fingers_.end()) {
            // The smallest free number: the mouse, taps and fingers all become script fingers.
            int finger = 0;
            // With fingers 0 and 2 in use, a new touch gets 1. Reusing freed numbers keeps them
            // low, within the range the parser accepts.
            while (std::any_of(fingers_.begin(), fingers_.end(),
                               [&](const Finger& f) { return f.finger == finger; }))
                ++finger;
            it = fingers_.insert(fingers_.end(), {id, finger, ref});
        }
        it->pos = ref;
        // Nine significant digits are enough for a float to read back exactly.
        std::snprintf(text, sizeof text, "touch %d down %.9g %.9g", it->finger, double(ref.x),
                      double(ref.y));
        line(text);
        return;
    }
    if (it == fingers_.end()) return;  // landed before the recording began
    // A move to the position already written adds no line.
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
        // Frees the finger number for the next touch. `it` is invalid after this, so it has to
        // stay the last step.
        fingers_.erase(it);
    }
}

void InputScriptRecorder::on_key(Key k, bool down) {
    line(fmt::format("key {} {}", key_name(k), down ? "down" : "up"));
}

// Floats below are written in their shortest form that reads back to the same float.
void InputScriptRecorder::on_mouse_button(int button, bool down, glm::vec2 pos) {
    // Other buttons have no word in the script, and the check also keeps the index inside the name
    // table.
    if (button < 0 || button > 2) return;
    const glm::vec2 ref = pos / scale_;
    line(fmt::format("mouse {} {} {} {}", kMouseButtonNames[button], down ? "down" : "up", ref.x,
                     ref.y));
}

void InputScriptRecorder::on_mouse_move(glm::vec2 pos, glm::vec2 rel) {
    // The motion is scaled like the position, since the player multiplies both: at a scale of 2, a
    // move of 10 window pixels is written as 5.
    const glm::vec2 ref = pos / scale_, d = rel / scale_;
    line(fmt::format("mouse move {} {} {} {}", ref.x, ref.y, d.x, d.y));
}

void InputScriptRecorder::on_wheel(float amount) {
    line(fmt::format("wheel {}", amount));
}

void InputScriptRecorder::on_app(AppEvent e) {
    for (const AppEventName& n : kAppEventNames)
        if (n.event == e) line(fmt::format("{} {}", n.first, n.second));
}

void InputScriptRecorder::on_pad_connected(bool connected) {
    line(connected ? "pad attach" : "pad detach");
}

void InputScriptRecorder::on_pad_button(PadButton b, bool down) {
    line(fmt::format("pad {} {}", pad_button_name(b), down ? "down" : "up"));
}

// The parser refuses values outside the axis' range, so `value` must already be within it when it
// gets here.
void InputScriptRecorder::on_pad_axis(PadAxis a, float value) {
    line(fmt::format("pad {} {}", pad_axis_name(a), value));
}

// Lines are not flushed as they are written, so this is what pushes the rest of the recording out
// to the stream's target.
void InputScriptRecorder::quit() {
    line("quit");
    out_->flush();
}

}  // namespace engine
