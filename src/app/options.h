// The command line of `zonebreach`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace app {

struct Options {
    bool headless = false;
    std::optional<std::uint64_t> frames;  // end after this many frames
    std::uint64_t seed = 1;
    std::filesystem::path data_dir;  // empty: the user's data directory
    std::string scene;               // empty: the first scene of the game
    std::filesystem::path input;     // a script of timed input
    std::filesystem::path record;    // where the session's input is written as such a script
    glm::ivec2 size{1280, 720};
    std::filesystem::path screenshot;
    std::uint64_t screenshot_frame = 1;
    bool autoplay = false;              // a bot plays the mission with the player's own controls
    std::optional<std::int32_t> level;  // "SelectLevel" written before the first scene
    int fps_cap = 60;                   // window frames a second at most; 0: no cap and no vsync
    bool fps_cap_given = false;         // --fps-cap was given: it wins over the player's setting
    bool help = false;
};

enum class ParseResult { run, help, error };

// Reads argv. On a bad option or value fills `error` with one line for the user.
ParseResult parse_command_line(const std::vector<std::string>& args, Options& out,
                               std::string& error);
std::string usage();
// $XDG_DATA_HOME/zonebreach, else ~/.local/share/zonebreach, else ./zonebreach-data.
std::filesystem::path default_data_dir();

}  // namespace app
