// Timed input read from a file, played the same in the window and headless:
//     at 1.5 tap Play          # press and release the active UI element named Play
//     at 2.0 key back          # also: key home, key w ... (held with: key w down / key w up)
//     at 3.0 touch 0 down 640 360   # reference-resolution pixels; move / up follow
//     at 4.0 mouse move 640 360 12 -3   # the pointer at x y, moved by dx dy (mouse look)
//     at 4.1 mouse right down 640 360   # left, middle or right; down or up
//     at 4.2 wheel -1                   # the wheel turned (up is positive)
//     at 5.0 focus lost                 # also: focus gained, app background, app foreground
//     at 6.0 pad attach                 # a gamepad plugged in; pad detach unplugs it
//     at 6.1 pad a                      # a pad button pressed (held with: pad a down / pad a up)
//     at 6.2 pad leftx 0.75             # an axis: sticks -1 to 1 (y down), triggers 0 to 1
//     at 9.0 quit
// Times are unscaled seconds since start; positions and mouse motion are reference pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input.h"

namespace engine {

class World;

struct ScriptCommand {
    enum class Kind {
        tap,
        key_press,
        key_down,
        key_up,
        touch_down,
        touch_move,
        touch_up,
        mouse_move,
        mouse_down,
        mouse_up,
        wheel,
        app,
        pad_attach,
        pad_detach,
        pad_press,
        pad_down,
        pad_up,
        pad_axis,
        quit
    };
    double time = 0.0;
    Kind kind = Kind::tap;
    std::string name;  // tap
    Key key = Key::back;
    int finger = 0;            // a touch's finger, a mouse button (0 left, 1 middle, 2 right)
    glm::vec2 position{0.0f};  // reference pixels
    glm::vec2 delta{0.0f};     // mouse motion, reference pixels
    float value = 0.0f;        // wheel, pad axis
    AppEvent app = AppEvent::focus_lost;
    PadButton pad_button = PadButton::a;
    PadAxis pad_axis = PadAxis::left_x;
    int line = 0;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script; on the first bad line returns nothing and fills `error`.
std::optional<std::vector<ScriptCommand>> parse_input_script(std::string_view text,
                                                             ScriptError& error);

class InputScriptPlayer {
public:
    explicit InputScriptPlayer(std::vector<ScriptCommand> commands);
    // Feeds the commands that are due at `unscaled_time` into the world's input.
    void feed(World& world, double unscaled_time);
    bool finished() const { return next_ >= commands_.size() && releases_.empty(); }

private:
    struct Release {
        enum class Of { touch, key, pad } of;
        int id;
        glm::vec2 pos;
        Key key;
        PadButton pad;
    };
    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::vector<Release> releases_;  // taps and key presses lift in the next frame
};

// Writes what it hears as a script the player above plays back: each line at its frame's time
// (frame N at N steps), touches and the mouse in reference pixels, every touch on a finger number
// of its own, the pad and the app's focus as they came. A replay with the same seed and save
// lands each line in the same frame.
class InputScriptRecorder final : public InputListener {
public:
    InputScriptRecorder(std::ostream& out, double step_seconds) : out_(&out), step_(step_seconds) {}
    // The frame whose input comes next, and how many window pixels a reference pixel is.
    void begin_frame(std::uint64_t frame, float ui_scale);
    void on_touch(int id, TouchPhase phase, glm::vec2 pos) override;
    void on_key(Key k, bool down) override;
    void on_mouse_button(int button, bool down, glm::vec2 pos) override;
    void on_mouse_move(glm::vec2 pos, glm::vec2 rel) override;
    void on_wheel(float amount) override;
    void on_app(AppEvent e) override;
    void on_pad_connected(bool connected) override;
    void on_pad_button(PadButton b, bool down) override;
    void on_pad_axis(PadAxis a, float value) override;
    void quit();  // the last line: the replay ends in the frame the session ended
    bool good() const { return out_->good(); }

private:
    struct Finger {
        int id;
        int finger;
        glm::vec2 pos;  // reference pixels, as last written
    };
    void line(const std::string& text);
    std::ostream* out_;
    double step_;
    std::uint64_t frame_ = 0;
    float scale_ = 1.0f;
    std::vector<Finger> fingers_;
};

}  // namespace engine
