// Places to hide in a fight: points on the navigation mesh beside the level's boxes, each facing
// away from its box. A low box (a crate) hides a crouching soldier who rises to shoot over it; a
// tall one hides him standing, and he leans out at its corner to shoot. Made once per scene from
// the level's boxes and its mesh; choosing one asks for no memory.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Scene;
}

namespace kit {

class CollisionWorld;
class NavMesh;

struct CoverPoint {
    glm::vec3 position{0.0f};  // on the mesh, at the feet
    glm::vec3 away{0.0f};      // flat, out of the box
    bool low = false;          // hides only a crouching soldier
    glm::vec3 peek[2]{};       // beside the box's corners, to lean out and shoot
    bool has_peek[2]{false, false};
    const void* holder = nullptr;  // who has taken it
};

// What a soldier asks when he looks for cover from a threat.
struct CoverQuery {
    glm::vec3 self{0.0f};    // where he stands
    glm::vec3 threat{0.0f};  // the threat's eye
    float radius = 12.0f;    // furthest he runs for it
    float min_threat_distance = 5.0f;
    float stand_eye = 1.6f;   // his eye standing
    float crouch_eye = 0.9f;  // and crouching
    bool retreat = false;     // further from the threat is better (he is badly hurt)
    const void* who = nullptr;
};

class CoverPoints {
public:
    float min_low_height = 1.1f;   // a box lower than this hides nobody
    float min_tall_height = 1.8f;  // from this up it hides a standing soldier
    float spacing = 2.0f;          // metres between points along a face
    float clearance = 0.65f;       // from the face to the point

    // Replaces the points with those around the level boxes of `level` on `mesh`.
    void build(const CollisionWorld& level, const NavMesh& mesh);
    const std::vector<CoverPoint>& points() const { return points_; }
    bool built() const { return built_; }

    // Does the point hide someone there (crouching when it is low) from `threat`?
    bool hides(const CoverPoint& p, glm::vec3 threat, const CollisionWorld& level,
               const CoverQuery& q) const;
    // Can someone there shoot at `threat` (rising over low cover, or from a corner)? Returns
    // where he stands to shoot, or -1 (rising: 2; a corner: 0 or 1).
    int firing_spot(const CoverPoint& p, glm::vec3 threat, const CollisionWorld& level,
                    const CoverQuery& q) const;
    // The best free point for `q`, or -1: it hides him, he can fight from it (unless retreating),
    // it is near him and neither on top of the threat nor past it.
    int choose(const CoverQuery& q, const CollisionWorld& level) const;
    void take(int index, const void* who);
    void release(const void* who);  // every point `who` holds

    // The scene's points, built on first use from its level and mesh; null when the scene has
    // no level collision or no navigation mesh.
    static CoverPoints* of(engine::Scene& scene);

private:
    std::vector<CoverPoint> points_;
    bool built_ = false;
};

}  // namespace kit
