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
    StaticLight(draws).append(0, unit, vertices, indices);
    // Every face at most kTile across: the 40 m top alone is cut into 27 x 27 tiles.
    EXPECT_GE(indices.size(), std::size_t(27 * 27 * 6));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const auto& a = vertices[indices[i]];
        const auto& b = vertices[indices[i + 1]];
        const auto& c = vertices[indices[i + 2]];
        ASSERT_GT(glm::dot(glm::cross(b.position - a.position, c.position - a.position), a.normal),
                  0.0f)
            << "counter-clockwise seen from outside";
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

}  // namespace
