// The level's solid shapes for movement, line of sight and shots: axis-aligned boxes, built once
// when a scene loads (walls, crates, floors). Queries are pure functions of the world, so the
// player's movement and the enemies' sight are easy to test.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "kit/damage.h"

namespace engine {
class GameObject;
}

namespace kit {

struct Box {
    glm::vec3 min{0.0f}, max{0.0f};
    engine::GameObject* owner = nullptr;  // what a shot hits (null: static level geometry)
    std::uint32_t layers = 1;             // kLevel, kCharacter, ...
    BodyPart part = BodyPart::body;       // a head box makes a head hit
};

inline constexpr std::uint32_t kLevelLayer = 1u << 0;      // walls, floors, crates
inline constexpr std::uint32_t kCharacterLayer = 1u << 1;  // enemies' hit boxes
inline constexpr std::uint32_t kPlayerLayer = 1u << 2;
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

struct RayHit {
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    int box = -1;  // index into boxes(), -1: nothing hit
    engine::GameObject* owner = nullptr;
};

// The upright box that holds the box lo..hi after `m` (turned, scaled, moved).
Box world_bounds(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi);

class CollisionWorld {
public:
    int add_box(const Box& b);                               // returns its index
    void move_box(int index, glm::vec3 min, glm::vec3 max);  // moving characters
    void set_box_enabled(int index, bool enabled);
    bool box_enabled(int index) const { return enabled_[std::size_t(index)]; }
    const std::vector<Box>& boxes() const { return boxes_; }
    void clear();

    // Nearest hit along the ray within max_distance among boxes on `layers`; `ignore` is skipped.
    bool raycast(glm::vec3 origin, glm::vec3 direction, float max_distance, RayHit& hit,
                 std::uint32_t layers = kAllLayers,
                 const engine::GameObject* ignore = nullptr) const;
    // True when nothing on the level layer stands between the two points.
    bool line_of_sight(glm::vec3 from, glm::vec3 to) const;
    // Moves an upright capsule (feet at `feet`) by `delta`, sliding along level boxes. The
    // capsule meets boxes as its upright bounding box, swept one axis at a time, so it slides
    // along walls and never tunnels however long the step. A blocked walk tries once more lifted
    // by `step_height` (kerbs, stairs). Returns the new feet position; `grounded` tells whether
    // it stands on something afterwards.
    glm::vec3 move_capsule(glm::vec3 feet, float radius, float height, glm::vec3 delta,
                           bool& grounded, float step_height = 0.35f) const;
    // Height of the highest level surface under (x, z) at or below at.y, or `fallback`.
    float ground_height(glm::vec3 at, float fallback = 0.0f) const;

    // True when an upright capsule at `feet` would overlap a level box (standing up from a crouch).
    bool capsule_blocked(glm::vec3 feet, float radius, float height) const;

    struct Ray;  // a query's ray as the boxes meet it (inside the collision code)

private:
    // How far of `amount` along `axis` a capsule-box may move before touching a level box.
    float sweep_axis(glm::vec3 feet, float radius, float height, int axis, float amount) const;
    glm::vec3 move_flat(glm::vec3 feet, float radius, float height, glm::vec2 xz) const;

    // Calls `visit(i)` for every level box a ray could meet (some others too), each once, in no
    // set order; stops early when `visit` returns true.
    template <class Visit>
    void level_boxes_along(const Ray& ray, float reach, Visit&& visit) const;
    // The same for the level boxes over a stretch of ground (x, z), `widen`ed for rounding; not
    // widened, a point's boxes come from one cell, in the order they were added.
    template <class Visit>
    void level_boxes_over(glm::vec2 lo, glm::vec2 hi, bool widen, Visit&& visit) const;
    template <class Visit>
    bool visit_cells(glm::vec2 lo, glm::vec2 hi, Visit& visit) const;  // true: stopped
    void next_query() const;
    void build_grid() const;
    int cell_x(float x) const;  // the grid's column (row) over a ground coordinate, clamped
    int cell_z(float z) const;

    std::vector<Box> boxes_;
    std::vector<bool> enabled_;
    std::vector<int> level_;   // the boxes on the level layer, in order: what walls and sight meet
    std::vector<int> others_;  // the rest (characters, the player), in order

    // The level boxes by square cells of the ground (x, z), so that a sight line meets only the
    // walls and crates near it rather than the whole level. Made again on the first query after
    // a level box was added or moved; queries come from the game's one thread.
    struct Grid {
        glm::vec2 origin{0.0f};
        float cell = 1.0f;
        int nx = 0, nz = 0;
        std::vector<int> first;  // per cell, where its boxes start in `items` (one more at the end)
        std::vector<int> items;  // box indices
    };
    mutable Grid grid_;
    mutable bool grid_stale_ = true;
    mutable std::vector<std::uint32_t> seen_;  // per box: the query that last met it
    mutable std::uint32_t query_ = 0;
};

}  // namespace kit
