// Timed input read from a file, played the same in the window and headless:
//     at 1.5 tap Play          # press and release the active UI element named Play
//     at 2.0 key back          # also: key home, key w ... (held with: key w down / key w up)
//     at 3.0 touch 0 down 640 360   # reference-resolution pixels; move / up follow
//     at 9.0 quit
// Times are unscaled seconds since start.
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
    enum class Kind { tap, key_press, key_down, key_up, touch_down, touch_move, touch_up, quit };
    double time = 0.0;
    Kind kind = Kind::tap;
    std::string name;  // tap
    Key key = Key::back;
    int finger = 0;
    glm::vec2 position{0.0f};  // reference pixels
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
        bool touch;
        int id;
        glm::vec2 pos;
        Key key;
    };
    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::vector<Release> releases_;  // taps and key presses lift in the next frame
};

// Writes the touches and keys it hears as a script the player above plays back: each line at
// its frame's time (frame N at N steps), touches in reference pixels, every touch on a finger
// number of its own. A replay with the same seed and save lands each line in the same frame.
class InputScriptRecorder final : public InputListener {
public:
    InputScriptRecorder(std::ostream& out, double step_seconds) : out_(&out), step_(step_seconds) {}
    // The frame whose input comes next, and how many window pixels a reference pixel is.
    void begin_frame(std::uint64_t frame, float ui_scale);
    void on_touch(int id, TouchPhase phase, glm::vec2 pos) override;
    void on_key(Key k, bool down) override;
    void quit();  // the last line: the replay ends in the frame the session ended
    bool good() const { return out_->good(); }

private:
    struct Finger {
        int id;
        int finger;
        glm::vec2 pos;  // reference pixels, as last written
    };
    void line(const char* text);
    std::ostream* out_;
    double step_;
    std::uint64_t frame_ = 0;
    float scale_ = 1.0f;
    std::vector<Finger> fingers_;
};

}  // namespace engine
