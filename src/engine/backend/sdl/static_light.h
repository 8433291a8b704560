// Level geometry as the renderer merges it, with its light worked out once: boxes and planes are
// cut into tiles, and each vertex is darkened where other geometry crowds it (the foot of a wall,
// the ground round a crate) and warmed by glowing boxes (lamps) near it. All of it happens when
// the level's static draws change, never in a frame.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/backend/sdl/meshes.h"
#include "engine/draw_list.h"

namespace engine {

// A vertex of merged level geometry: already in the world, with its draw's look baked in.
struct StaticVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;  // scaled by the draw's uv_scale
    glm::vec4 colour;
    float lit;
    glm::vec2 light_uv{0.0f};  // where a light-mapped face reads its light in the LightMap
};

// The light of the level's larger faces as a texture, one texel per tile corner, read bilinear:
// a face whose light varies then draws as a few large triangles rather than many small ones,
// which the software rasteriser pays for one by one. A texel holds the tint over kOne / 255, so
// that a face left as it is reads exactly 1 and the lamps may light it up to twice its colour.
struct LightMap {
    static constexpr int kWidth = 512, kHeight = 256;
    static constexpr int kOne = 128;
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4);
    int used_texels = 0;

    // A place for a block of `w` x `h` texels, false when the map is full.
    bool place(int w, int h, int& x, int& y);
    void set(int x, int y, glm::vec3 tint);
    // The tint the shader reads at `uv` (0..1 over the map), filtered as the GPU does.
    glm::vec3 sample(glm::vec2 uv) const;

private:
    int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;  // filled in rows, left to right
};

class StaticLight {
public:
    static constexpr float kTile = 1.5f;       // metres: the widest a baked tile gets
    static constexpr float kReach = 1.6f;      // metres: how far a box darkens what is near it
    static constexpr float kGlowReach = 7.0f;  // metres: how far a glowing box lights
    static constexpr float kDarkest = 0.55f;   // the most a crowded corner loses
    // A light-mapped face is cut into pieces no longer than this, so culling drops what is out
    // of view.
    static constexpr float kPiece = 16.0f;
    // A face whose tiles would need more triangles than this reads its light from the map; one
    // with fewer costs less drawn with its light per vertex (no second texture read a pixel).
    static constexpr std::size_t kMostTiledTriangles = 64;

    // Every box draw of `draws` crowds what is near it; unlit ones also glow. Without `bake`,
    // the geometry is only tiled and keeps its draws' colours.
    explicit StaticLight(const std::vector<MeshDraw>& draws, bool bake = true);

    // How much of the open sky a point of draw `self` with normal `n` has lost, 0..kDarkest.
    float occlusion(glm::vec3 p, glm::vec3 n, std::size_t self) const;
    // Light the glowing boxes throw on a point with normal `n` (added to 1 as a tint).
    glm::vec3 glow(glm::vec3 p, glm::vec3 n) const;

    // Draw `index` of the list, its vertices in the world and lit, appended to the buffers.
    // Given a `map`, faces whose light varies much get it there, their triangles appended to
    // `mapped` instead; with no room left in the map they are tiled as the rest.
    void append(std::size_t index, const MeshData& unit, std::vector<StaticVertex>& vertices,
                std::vector<std::uint32_t>& indices, LightMap* map = nullptr,
                std::vector<std::uint32_t>* mapped = nullptr) const;

private:
    struct Box {
        glm::vec3 low, high;
        glm::vec3 glow;  // colour it glows with; zero when it does not
    };
    static std::int64_t cell_key(int x, int z) {
        return (std::int64_t(x) << 32) ^ std::int64_t(std::uint32_t(z));
    }
    template <typename Visit>
    void near(glm::vec3 p, Visit visit) const;

    const std::vector<MeshDraw>& draws_;
    bool bake_;
    std::vector<Box> boxes_;              // one per draw; empty extents for the non-boxes
    std::vector<std::uint32_t> glowing_;  // draws that glow
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;  // crowding boxes by cell
};

}  // namespace engine
