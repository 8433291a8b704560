// The light baked into merged level geometry: tiles fine enough for it to vary across a floor,
// shade where boxes crowd a surface, and lamp light on what faces a glowing box.
#include "engine/backend/sdl/static_light.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using engine::MeshDraw;
using engine::StaticLight;

MeshDraw box(glm::vec3 centre, glm::vec3 size, bool glows = false) {
    MeshDraw m;
    m.model = glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
    m.colour = glows ? engine::Colour{1.0f, 0.8f, 0.5f, 1.0f} : engine::Colour{1.0f};
    m.unlit = glows;
    m.static_geometry = true;
    return m;
}

// A floor whose top is y 0, a wall standing on it along x at z -5, a lamp head 3 m up.
std::vector<MeshDraw> yard() {
    return {box({0, -0.5f, 0}, {40, 1, 40}), box({0, 2, -5}, {10, 4, 1}),
            box({10, 3, 10}, {0.4f, 0.2f, 0.4f}, true)};
}

// Each tile corner of the yard floor's 40 m top with the light the bake gives it, the triangle
// of `top` (first indices into `indices`) it lies in and its weights there:
// `check(p, expected, t, u, v)`.
template <typename Check>
void at_every_corner(const StaticLight& light, const std::vector<engine::StaticVertex>& vertices,
                     const std::vector<std::uint32_t>& indices, const std::vector<std::size_t>& top,
                     Check check) {
    constexpr int kFine = 27;  // ceil(40 / kTile)
    for (int zi = 0; zi <= kFine; ++zi)
        for (int xi = 0; xi <= kFine; ++xi) {
            const glm::vec3 p{-20.0f + 40.0f * float(xi) / kFine, 0.0f,
                              -20.0f + 40.0f * float(zi) / kFine};
            const glm::vec3 expected =
                glm::vec3(1.0f - light.occlusion(p, {0, 1, 0}, 0)) + light.glow(p, {0, 1, 0});
            bool found = false;
            for (std::size_t t : top) {
                const glm::vec3 a = vertices[indices[t]].position;
                const glm::vec3 b = vertices[indices[t + 1]].position;
                const glm::vec3 c = vertices[indices[t + 2]].position;
                // Barycentric weights in the ground plane.
                const glm::vec2 v0(b.x - a.x, b.z - a.z), v1(c.x - a.x, c.z - a.z),
                    v2(p.x - a.x, p.z - a.z);
                const float det = v0.x * v1.y - v1.x * v0.y;
                const float u = (v2.x * v1.y - v1.x * v2.y) / det;
                const float v = (v0.x * v2.y - v2.x * v0.y) / det;
                if (u < -1e-4f || v < -1e-4f || u + v > 1.0f + 1e-4f) continue;
                check(p, expected, t, u, v);
                if (::testing::Test::HasFatalFailure()) return;
                found = true;
                break;
            }
            ASSERT_TRUE(found) << "no hole at " << p.x << ", " << p.z;
        }
}

TEST(StaticLight, TheFootOfAWallAndTheGroundBesideItAreShadedOpenGroundIsNot) {
    const auto draws = yard();
    const StaticLight light(draws);
    const glm::vec3 up{0, 1, 0}, south{0, 0, 1};
    const float foot = light.occlusion({0, 0, -4.5f}, south, 1);
    const float beside = light.occlusion({0, 0, -4.2f}, up, 0);
    EXPECT_GT(foot, 0.2f);
    EXPECT_GT(beside, 0.2f);
    EXPECT_LT(light.occlusion({0, 3.5f, -4.5f}, south, 1), foot / 4) << "high on the wall";
    EXPECT_EQ(light.occlusion({0, 0, 8}, up, 0), 0.0f) << "open ground";
    EXPECT_EQ(light.occlusion({0, 0, -6}, up, 0), light.occlusion({0, 0, -4}, up, 0))
        << "both sides of the wall alike";
    EXPECT_LE(light.occlusion({5, 0, -4.5f}, up, 0), StaticLight::kDarkest);
    // A box does not shade itself: the wall's own top sees the sky.
    EXPECT_EQ(light.occlusion({0, 4, -5}, up, 1), 0.0f);
}

TEST(StaticLight, ALampLightsWhatFacesItWithinReach) {
    const auto draws = yard();
    const StaticLight light(draws);
    const glm::vec3 under = light.glow({10, 0, 10}, {0, 1, 0});
    EXPECT_GT(under.r, 0.1f);
    EXPECT_GT(under.r, under.b) << "in the lamp's own colour";
    EXPECT_EQ(light.glow({10, 0, 10}, {0, -1, 0}), glm::vec3(0.0f)) << "facing away";
    EXPECT_EQ(light.glow({-10, 0, -10}, {0, 1, 0}), glm::vec3(0.0f)) << "out of reach";
}

TEST(StaticLight, FacesAreTiledKeepingTheirWindingAndTheBakeShowsInTheColours) {
    const auto draws = yard();
    const engine::MeshData unit = engine::make_unit_mesh(engine::MeshKind::box);
    std::vector<engine::StaticVertex> vertices;
    std::vector<std::uint32_t> indices;
    const StaticLight light(draws);
    light.append(0, unit, vertices, indices);
    // The 40 m top is cut into tiles of at most kTile only where its light varies (by the wall,
    // under the lamp): open ground is left in large tiles.
    std::vector<std::size_t> top;  // first index of each triangle of the top
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        if (vertices[indices[i]].normal.y > 0.5f) top.push_back(i);
    EXPECT_GT(top.size(), std::size_t(50));
    EXPECT_LT(top.size(), std::size_t(27 * 27 * 2 / 2));
    // Wherever the finest tiling would put a corner, the colour drawn is the light there.
    at_every_corner(light, vertices, indices, top,
                    [&](glm::vec3 p, glm::vec3 expected, std::size_t t, float u, float v) {
                        const glm::vec4 drawn = (1.0f - u - v) * vertices[indices[t]].colour +
                                                u * vertices[indices[t + 1]].colour +
                                                v * vertices[indices[t + 2]].colour;
                        ASSERT_NEAR(drawn.r, expected.r, 2.0f / 255.0f) << p.x << ", " << p.z;
                        ASSERT_NEAR(drawn.b, expected.b, 2.0f / 255.0f) << p.x << ", " << p.z;
                    });
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const auto& a = vertices[indices[i]];
        const auto& b = vertices[indices[i + 1]];
        const auto& c = vertices[indices[i + 2]];
        ASSERT_GT(glm::dot(glm::cross(b.position - a.position, c.position - a.position), a.normal),
                  0.0f)
            << "counter-clockwise seen from outside";
    }
    // Watertight: no vertex lies inside another triangle's edge, where the seam between
    // differently cut blocks would open single-pixel cracks.
    for (std::size_t t : top)
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 a = vertices[indices[t + std::size_t(k)]].position;
            const glm::vec3 b = vertices[indices[t + std::size_t(k + 1) % 3]].position;
            for (std::size_t u : top)
                for (int m = 0; m < 3; ++m) {
                    const glm::vec3 p = vertices[indices[u + std::size_t(m)]].position;
                    const float along = glm::dot(p - a, b - a) / glm::dot(b - a, b - a);
                    if (along <= 1e-4f || along >= 1.0f - 1e-4f) continue;
                    ASSERT_GT(glm::distance(a + along * (b - a), p), 1e-3f)
                        << "a vertex at " << p.x << ", " << p.z << " inside an edge";
                }
        }
    float darkest = 1.0f, brightest = 0.0f;
    for (const auto& v : vertices)
        if (v.normal.y > 0.5f) {
            darkest = std::min(darkest, v.colour.g);
            brightest = std::max(brightest, v.colour.r);
        }
    EXPECT_LT(darkest, 0.8f) << "by the wall";
    EXPECT_GT(brightest, 1.05f) << "under the lamp";

    vertices.clear();
    indices.clear();
    StaticLight(draws, false).append(0, unit, vertices, indices);
    for (const auto& v : vertices)
        ASSERT_EQ(v.colour, glm::vec4(1.0f)) << "unbaked";
}

// The triangles of `indices` facing up, as the first index of each.
std::vector<std::size_t> facing_up(const std::vector<engine::StaticVertex>& vertices,
                                   const std::vector<std::uint32_t>& indices) {
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        if (vertices[indices[i]].normal.y > 0.5f) top.push_back(i);
    return top;
}

TEST(StaticLight, AFloorWhoseLightVariesReadsItFromTheMapInAFewPieces) {
    const auto draws = yard();
    const engine::MeshData unit = engine::make_unit_mesh(engine::MeshKind::box);
    const StaticLight light(draws);
    engine::LightMap map;
    std::vector<engine::StaticVertex> vertices;
    std::vector<std::uint32_t> tiled, mapped;
    light.append(0, unit, vertices, tiled, &map, &mapped);
    EXPECT_TRUE(facing_up(vertices, tiled).empty()) << "the top is not tiled as well";
    const std::vector<std::size_t> top = facing_up(vertices, mapped);
    // 40 m in pieces of at most kPiece a side, two triangles each.
    EXPECT_EQ(top.size(), std::size_t(3 * 3 * 2));
    for (std::size_t t : top) {
        const glm::vec3 a = vertices[mapped[t]].position, b = vertices[mapped[t + 1]].position,
                        c = vertices[mapped[t + 2]].position;
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "counter-clockwise seen from above";
        ASSERT_LE(std::max(glm::distance(a, b), glm::distance(b, c)), StaticLight::kPiece * 1.5f);
    }
    // Wherever the tiles would put a corner, the light read from the map as the GPU filters it
    // is the light there.
    float darkest = 2.0f, brightest = 0.0f;
    at_every_corner(light, vertices, mapped, top,
                    [&](glm::vec3 p, glm::vec3 expected, std::size_t t, float u, float v) {
                        const glm::vec2 uv = (1.0f - u - v) * vertices[mapped[t]].light_uv +
                                             u * vertices[mapped[t + 1]].light_uv +
                                             v * vertices[mapped[t + 2]].light_uv;
                        const glm::vec3 drawn =
                            map.sample(uv) * glm::vec3(vertices[mapped[t]].colour);
                        ASSERT_NEAR(drawn.r, expected.r, 2.0f / 255.0f) << p.x << ", " << p.z;
                        ASSERT_NEAR(drawn.b, expected.b, 2.0f / 255.0f) << p.x << ", " << p.z;
                        darkest = std::min(darkest, drawn.g);
                        brightest = std::max(brightest, drawn.r);
                    });
    EXPECT_LT(darkest, 0.8f) << "by the wall";
    EXPECT_GT(brightest, 1.05f) << "under the lamp";

    // With the map full, or nothing baked to vary, the floor is tiled as before.
    for (const bool bake : {true, false}) {
        engine::LightMap full;
        int x = 0, y = 0;
        if (bake) {
            ASSERT_TRUE(full.place(engine::LightMap::kWidth, engine::LightMap::kHeight, x, y));
        }
        vertices.clear();
        tiled.clear();
        mapped.clear();
        StaticLight(draws, bake).append(0, unit, vertices, tiled, &full, &mapped);
        EXPECT_TRUE(mapped.empty()) << bake;
        EXPECT_FALSE(facing_up(vertices, tiled).empty()) << bake;
    }
}

}  // namespace
