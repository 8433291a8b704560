/*
 * Checks the raw vertex and index data that make_unit_mesh returns, with no renderer involved. One
 * table gives each kind's expected bounds, and the first test runs every row at each detail level
 * through the same bounds, normal, UV and winding checks. The other tests compare detail levels
 * with each other and pin which way up a texture lies on the box and the plane.
 */
#include "engine/backend/sdl/meshes.h"

#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/epsilon.hpp>

namespace {

using engine::MeshKind;

struct MeshCase {
    MeshKind kind;
    const char* name;
    glm::vec3 min, max;
};

// The capsule is two units tall and one wide; the plane has no thickness, so its lowest and
// highest y are both 0.
const MeshCase kMeshes[] = {
    {MeshKind::box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshKind::plane, "plane", {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}},
    {MeshKind::capsule, "capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {MeshKind::sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
};

// The renderer culls back faces, so a triangle wound the wrong way would vanish on screen.
TEST(UnitMeshes, SizeNormalsAndOutwardWinding) {
    for (const MeshCase& c : kMeshes)
        for (int detail = 0; detail < engine::kRoundDetails; ++detail) {
            SCOPED_TRACE(c.name + std::string(" detail ") + std::to_string(detail));
            const engine::MeshData m = engine::make_unit_mesh(c.kind, detail);
            ASSERT_FALSE(m.indices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            glm::vec3 lo(1e9f), hi(-1e9f);
            for (const auto& v : m.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
                EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
                // The small slack lets rounding push a coordinate just past 0 or 1.
                EXPECT_GE(v.uv.x, -1e-5f);
                EXPECT_LE(v.uv.x, 1.0f + 1e-5f);
                EXPECT_GE(v.uv.y, -1e-5f);
                EXPECT_LE(v.uv.y, 1.0f + 1e-5f);
            }
            // The bounds are the same at every detail, so even the coarsest sphere needs vertices
            // at its extremes along each axis.
            EXPECT_TRUE(glm::all(glm::epsilonEqual(lo, c.min, 1e-4f)))
                << lo.x << " " << lo.y << " " << lo.z;
            EXPECT_TRUE(glm::all(glm::epsilonEqual(hi, c.max, 1e-4f)))
                << hi.x << " " << hi.y << " " << hi.z;

            int wrong = 0, degenerate = 0;
            for (std::size_t i = 0; i < m.indices.size(); i += 3) {
                ASSERT_LT(m.indices[i + 2], m.vertices.size());
                const auto& a = m.vertices[m.indices[i]];
                const auto& b = m.vertices[m.indices[i + 1]];
                const auto& d = m.vertices[m.indices[i + 2]];
                const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
                // The cross product's length is twice the triangle's area. Near zero it has no
                // usable direction, so such a triangle is counted apart instead of as wrongly
                // wound.
                if (glm::length(face) < 1e-7f) {
                    ++degenerate;
                    continue;
                }
                // Counter-clockwise seen from outside: the face normal agrees with the vertex
                // normals.
                if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++wrong;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(degenerate, 0);
        }
}

// Coarser details of a round mesh are cheaper and further from the true outline.
TEST(UnitMeshes, RoundDetailsTradeTrianglesForOutline) {
    for (MeshKind kind : {MeshKind::capsule, MeshKind::sphere})
        for (int detail = 1; detail < engine::kRoundDetails; ++detail) {
            EXPECT_LT(engine::make_unit_mesh(kind, detail).indices.size(),
                      engine::make_unit_mesh(kind, detail - 1).indices.size());
            EXPECT_GT(engine::round_detail_error(detail), engine::round_detail_error(detail - 1));
        }
    // A box has no curve to approximate, so the detail argument must leave its indices unchanged.
    EXPECT_EQ(engine::make_unit_mesh(MeshKind::box, 2).indices,
              engine::make_unit_mesh(MeshKind::box, 0).indices);
}

TEST(UnitMeshes, BoxAndPlaneTexturesStandUpright) {
    // The +Z face of the box and the plane: v = 0 (the texture's top row) on the far/upper edge.
    const engine::MeshData box = engine::make_unit_mesh(MeshKind::box);
    for (const auto& v : box.vertices) {
        if (v.normal != glm::vec3(0, 0, 1)) continue;
        EXPECT_FLOAT_EQ(v.uv.y, v.position.y > 0 ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(v.uv.x, v.position.x > 0 ? 1.0f : 0.0f);
    }
    const engine::MeshData plane = engine::make_unit_mesh(MeshKind::plane);
    ASSERT_EQ(plane.vertices.size(), 4u);
    // Seen from above with -Z at the top, z = -0.5 takes v = 0 and z = 0.5 takes v = 1.
    for (const auto& v : plane.vertices) {
        EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
        EXPECT_FLOAT_EQ(v.uv.y, v.position.z < 0 ? 0.0f : 1.0f);
    }
}

}  // namespace
