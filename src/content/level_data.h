// A location's level data as the mission scene reads it from assets/levels/<scene>.json: the
// static geometry, sky and light, the four spawn sets, the enemy and boss templates, the boss's
// arrival effect and warning, the music and the "go" cue. Loading checks everything and either
// gives a complete LevelData or one error line that names the file, the place and the fault.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio_device.h"
#include "engine/geometry.h"

namespace engine {
class Textures;
}

namespace content {

// The fewest routes a spawn set may hold: the largest enemy count a level can draw (14) for the
// sets the level table picks, one for the set it never picks.
inline constexpr std::array<std::size_t, 4> kMinRoutes = {14, 14, 14, 1};
// Boss points: the boss call draws point 0 to 2 of sets 0 to 2 (set 0's list also places the
// arrival effect); set 3 is never drawn but must name a place.
inline constexpr std::array<std::size_t, 4> kMinBossPoints = {3, 3, 3, 1};
inline constexpr std::size_t kTemplates = 3;  // enemy templates and boss templates alike

struct LevelBox {
    std::string name;
    glm::vec3 position{0.0f};  // centre
    glm::vec3 size{1.0f};      // full extents, all > 0
    engine::Colour colour{1.0f};
    std::string texture;  // one of level_texture_names(), or empty for plain colour
    float uv_scale = 1.0f;
    bool solid = true;  // collides and blocks sight and shots
    bool glow = false;  // gives light rather than taking it: a lamp's head, drawn unlit

    glm::vec3 min() const { return position - size * 0.5f; }
    glm::vec3 max() const { return position + size * 0.5f; }
};

struct Placement {
    glm::vec3 position{0.0f};  // feet on the ground
    float yaw = 0.0f;          // heading in degrees: 0 faces -z, 90 faces +x (turns right)
};

struct SpawnSet {
    Placement player_start;
    std::vector<Placement> boss_points;
    std::vector<std::vector<glm::vec3>> routes;  // patrol routes, 2+ waypoints each
};

struct Skin {
    engine::Colour colour{1.0f};
    std::string texture;  // empty: plain colour
};

struct CharacterTemplate {
    std::string name;
    std::vector<Skin> skins;  // one is drawn for each enemy made from it
    float hit_points = 100.0f;
    float accuracy = 0.5f;  // 0..1, the chance a shot at close range hits
    float speed = 3.0f;     // metres a second when running
    float scale = 1.0f;     // body size against a regular soldier
};

struct BossArrival {
    engine::Colour colour{1.0f};
    float radius = 2.0f;
    float height = 6.0f;
    float seconds = 2.0f;  // how long the column of light stands
};

struct BossWarning {
    std::string text;
    engine::Colour colour{1.0f};
    float blink_seconds = 0.4f;  // half a blink period
};

struct PickupItem {
    enum class Kind { ammo, health } kind = Kind::ammo;
    glm::vec3 position{0.0f};  // on the ground
    int amount = 0;            // ammo: rounds for the gun in hand (0: a magazine); health: points
};

// A climbable ledge: walking into `approach` switches `climb` on; inside `climb`, jump with
// forward held lifts the player onto `top`, on the ledge.
struct Ledge {
    struct Volume {
        glm::vec3 position{0.0f};  // centre
        glm::vec3 size{1.0f};      // full extents, all > 0
    };
    std::string name;
    glm::vec3 top{0.0f};  // where the feet land: walkable, with room for a body
    Volume climb, approach;
};

struct Note {
    float hz = 0.0f;  // 0: a rest
    float beats = 1.0f;
};

enum class Wave { sine, square, triangle, saw };

struct Tune {
    float tempo = 120.0f;  // beats a minute
    Wave wave = Wave::square;
    float volume = 0.3f;
    std::vector<Note> melody;  // at least one note
    std::vector<Note> bass;    // optional; loops under the melody for the melody's length
};

struct Light {
    engine::Colour colour{1.0f};
    glm::vec3 direction{-0.4f, -1.0f, -0.3f};  // normalised, pointing down
    float ambient = 0.35f;
};

// Haze that swallows what is far: nothing before `start` metres, the fog's colour alone from `end`.
struct Fog {
    engine::Colour colour{1.0f};
    float start = 0.0f, end = 0.0f;  // end 0: no fog
};

// The quiet loop under a location: what it is made of, and how loud.
struct Ambience {
    enum class Bed { machinery, village, wind, traffic, blizzard, jungle } bed = Bed::wind;
    float volume = 0.0f;  // 0: silence
};

struct LevelData {
    std::string scene;
    std::string file;            // the name errors use
    std::filesystem::path path;  // the file it was read from; empty when it came from elsewhere
    glm::vec3 bounds_min{0.0f}, bounds_max{0.0f};
    engine::Colour sky{1.0f};
    Light light;
    Fog fog;
    Ambience ambience;
    Tune music;
    Tune go_cue;
    BossArrival boss_arrival;
    BossWarning boss_warning;
    std::vector<CharacterTemplate> enemy_templates;  // exactly kTemplates
    std::vector<CharacterTemplate> boss_templates;   // exactly kTemplates
    std::vector<PickupItem> pickups;                 // optional
    float pickup_respawn_seconds = 0.0f;  // a taken pickup lies there again after this; 0: never
    std::array<SpawnSet, 4> spawn_sets;
    std::vector<LevelBox> boxes;  // the file's boxes, then the boxes its props are made of
    std::size_t prop_boxes = 0;   // how many of the last boxes come from props
    std::vector<Ledge> ledges;    // optional

    // Highest solid top under (x, z) at or below `y` + a step, or nullopt over nothing.
    std::optional<float> ground_under(glm::vec3 p) const;
    // A body 0.3 m wide and 1.8 m tall standing at `p` is clear of every solid box.
    bool body_clear(glm::vec3 p) const;
};

// Reads and checks `text` as the level data of `scene`; `file` names it in the error.
// On a fault returns nullopt and sets `error` to one line: file, place and fault.
std::optional<LevelData> parse_level_data(std::string_view text, const std::string& scene,
                                          const std::string& file, std::string& error);
std::optional<LevelData> load_level_data(const std::filesystem::path& path,
                                         const std::string& scene, std::string& error);

// Where level files live: LaunchOptions::level_file (content/launch_options.h).

// The textures boxes and skins may name; made in code, registered once a world.
const std::vector<std::string>& level_texture_names();
void register_level_textures(engine::Textures& textures);

// A tune rendered to a clip named `name`; a looping tune ends where it can start again.
std::shared_ptr<const engine::AudioClip> render_tune(const Tune& tune, const std::string& name);

}  // namespace content
