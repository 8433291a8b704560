// What one frame draws, built by the engine and handed to the renderer. Headless runs keep it,
// so tests can read what a player would have seen without a GPU.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry.h"
#include "engine/textures.h"

namespace engine {

enum class MeshKind : std::uint8_t { box, plane, capsule, sphere };

// A camera's picture fills its viewport, or only the ellipse inscribed in it (a round radar).
enum class ViewShape : std::uint8_t { rect, round };

using DrawnObject = std::uint64_t;  // the id of the object a draw came from (0: none)

struct MeshDraw {
    MeshKind mesh = MeshKind::box;
    glm::mat4 model{
        1.0f};  // unit mesh (1 x 1 x 1 box, 1 x 1 plane, capsule 1 wide 2 tall) to world
    Colour colour{1.0f};
    TextureId texture = kNoTexture;
    float uv_scale = 1.0f;  // texture repeats per unit mesh
    std::uint32_t layer_bit = 1;
    bool unlit = false;  // muzzle flashes, markers
    // Level geometry that stays put: the renderer merges it into a few buffers and redraws
    // those until the static part of the list changes.
    bool static_geometry = false;
    DrawnObject object = 0;
};

struct CameraDraw {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    std::uint32_t culling_mask = 0xffffffffu;  // which layers it shows
    Rect viewport{0, 0, 1, 1};                 // fraction of the window, top-left origin
    Colour clear_colour{0.4f, 0.55f, 0.75f, 1.0f};
    bool clear_colour_buffer = true;
    int depth = 0;  // cameras draw in increasing depth
    ViewShape shape = ViewShape::rect;
    DrawnObject object = 0;  // the camera's object
};

// Whether `camera` draws `mesh` (when it lies in its view): the mesh's layer is in its mask.
inline bool shows(const CameraDraw& camera, const MeshDraw& mesh) {
    return (mesh.layer_bit & camera.culling_mask) != 0;
}

enum class TextAlign : std::uint8_t {
    top_left,
    top,
    top_right,
    left,
    centre,
    right,
    bottom_left,
    bottom,
    bottom_right
};

// A quad or a text on screen, in window pixels; drawn in list order, later on top.
struct ScreenDraw {
    enum class Kind : std::uint8_t { quad, text } kind = Kind::quad;
    Rect rect;
    Colour colour{1.0f};
    TextureId texture = kNoTexture;
    glm::vec4 uv{0, 0, 1, 1};       // u0, v0, u1, v1 (v0 the top row)
    float rotation_degrees = 0.0f;  // clockwise about `pivot`
    glm::vec2 pivot{0.0f};          // window pixels
    std::string text;               // kind text
    float font_px = 24.0f;
    TextAlign align = TextAlign::centre;
    bool bold = false;
    // A rim of `outline` round the letters, `outline_px` wide (kind text; none at alpha 0).
    Colour outline{0.0f, 0.0f, 0.0f, 0.0f};
    float outline_px = 0.0f;
    Rect clip{};  // window pixels outside which nothing of it shows; empty: the whole window
};

// The strings of one frame's texts, handed to the next frame's: once a HUD has been drawn, its
// texts longer than a string holds in place cost no allocation.
class TextBuffers {
public:
    // Keeps the strings of `screen` before it is cleared.
    void reclaim(std::vector<ScreenDraw>& screen) {
        for (auto it = screen.rbegin(); it != screen.rend() && spare_.size() < kMostKept; ++it)
            if (it->text.capacity() > std::string().capacity())
                spare_.push_back(std::move(it->text));
    }
    // `text` in a kept string, one that holds it where there is one: a HUD text that changes
    // (a count going from 9 to 10, a new pickup line) takes another frame's string, not new room.
    std::string take(std::string_view text) {
        std::string s;
        if (text.size() > std::string().capacity() && !spare_.empty()) {
            auto fits = std::find_if(spare_.rbegin(), spare_.rend(), [&](const std::string& k) {
                return k.capacity() >= text.size();
            });
            auto it = fits != spare_.rend() ? std::prev(fits.base()) : spare_.end() - 1;
            s = std::move(*it);
            spare_.erase(it);
        }
        s.assign(text);
        return s;
    }

private:
    static constexpr std::size_t kMostKept = 256;
    std::vector<std::string> spare_;
};

// One particle: a camera-facing square of `size` metres, unlit, blended over the world.
struct ParticleDraw {
    glm::vec3 position{0.0f};
    float size = 0.1f;
    Colour colour{1.0f};
    std::uint32_t layer_bit = 1;
};

struct DirectionalLight {
    glm::vec3 direction = glm::normalize(glm::vec3(-0.4f, -1.0f, -0.3f));
    Colour colour{1.0f};
    float ambient = 0.35f;
};

// Haze by distance from the camera: none before `start` metres, `colour` alone from `end` on.
// Worked out per vertex, so it costs the pixels nothing; `end` 0 is no fog.
struct DistanceFog {
    Colour colour{1.0f};
    float start = 0.0f, end = 0.0f;
};

struct FrameDraw {
    glm::ivec2 screen_size{1280, 720};
    std::vector<CameraDraw> cameras;
    std::vector<MeshDraw> meshes;
    DirectionalLight light;
    DistanceFog fog;
    std::vector<ScreenDraw> screen;  // UI, then on_gui drawing
    std::vector<ParticleDraw> particles;

    void clear() {
        cameras.clear();
        meshes.clear();
        screen.clear();
        particles.clear();
    }
};

// Draws frames. The window and the headless screenshot path share one implementation.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const FrameDraw& frame, const Textures& textures) = 0;
    // RGBA pixels of the last drawn frame, top row first. False when nothing can be read.
    virtual bool read_pixels(int& width, int& height, std::vector<std::uint8_t>& rgba) = 0;
};

}  // namespace engine
