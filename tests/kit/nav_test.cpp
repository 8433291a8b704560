// The navigation mesh made from level boxes: ways around walls, none into a closed room, and
// agents that walk those ways without passing through the level.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <glm/gtc/type_ptr.hpp>

#include "engine/log.h"
#include "kit/collision.h"
#include "kit/level_collision.h"
#include "kit/nav/nav_agent.h"
#include "kit/nav/nav_bake.h"
#include "kit/nav/nav_mesh.h"
#include "kit/nav/nav_mesh_surface.h"
#include "support/test_world.h"

namespace {

using kit::Box;

Box wall(glm::vec3 lo, glm::vec3 hi) {
    Box b;
    b.min = lo;
    b.max = hi;
    b.layers = kit::kLevelLayer;
    return b;
}

// A yard with a wall across its middle (open at both ends) and a closed room in one corner.
std::vector<Box> yard() {
    return {
        wall({-20, 0, -20}, {20, 3, -19}),  // the yard's fence
        wall({-20, 0, 19}, {20, 3, 20}),
        wall({-20, 0, -20}, {-19, 3, 20}),
        wall({19, 0, -20}, {20, 3, 20}),
        wall({-8, 0, -0.5f}, {8, 3, 0.5f}),  // the wall across the middle
        wall({10, 0, 10}, {17, 3, 10.5f}),   // the closed room, 7 x 7
        wall({10, 0, 16.5f}, {17, 3, 17}),
        wall({10, 0, 10}, {10.5f, 3, 17}),
        wall({16.5f, 0, 10}, {17, 3, 17}),
    };
}

float length_of(glm::vec3 from, const std::vector<glm::vec3>& corners) {
    float d = 0;
    for (glm::vec3 c : corners) {
        d += glm::distance(from, c);
        from = c;
    }
    return d;
}

TEST(NavMesh, FindsAWayAroundAWall) {
    kit::NavMesh mesh;
    ASSERT_TRUE(mesh.build(yard()));
    EXPECT_GT(mesh.polygon_count(), 0);
    const glm::vec3 a{0, 0, -6}, b{0, 0, 6};
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(mesh.find_path(a, b, corners));
    EXPECT_GE(corners.size(), 3u);  // it has to turn round an end of the wall
    EXPECT_GT(length_of(a, corners), 2 * std::hypot(8.0f, 6.0f) - 1.0f);
    EXPECT_NEAR(corners.back().x, b.x, 0.3f);
    EXPECT_NEAR(corners.back().z, b.z, 0.3f);
    for (glm::vec3 c : corners)  // no corner inside the wall
        EXPECT_FALSE(c.x > -8 && c.x < 8 && c.z > -0.5f && c.z < 0.5f);
}

TEST(NavMesh, HasNoWayIntoAClosedRoomButOneInsideIt) {
    kit::NavMesh mesh;
    ASSERT_TRUE(mesh.build(yard()));
    std::vector<glm::vec3> corners;
    EXPECT_FALSE(mesh.find_path({0, 0, 6}, {13.5f, 0, 13.5f}, corners));
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(mesh.find_path({13.5f, 0, 13.5f}, {0, 0, 6}, corners));
    EXPECT_TRUE(mesh.find_path({12, 0, 12}, {15, 0, 15}, corners));
}

TEST(NavMesh, ThickBlocksAreSolidNotHollow) {
    kit::NavMesh mesh;
    ASSERT_TRUE(mesh.build({wall({-4, 0, -4}, {4, 3, 4})}));
    glm::vec3 on;
    // The middle of the block is far from any walkable point at ground level.
    ASSERT_TRUE(mesh.nearest({0, 0.0f, 0}, on, nullptr, {6, 1, 6}));
    EXPECT_GT(std::max(std::abs(on.x), std::abs(on.z)), 4.0f);
}

TEST(NavMesh, TopsOfLowCratesCanBeClimbedButNotTallOnes) {
    kit::NavMesh mesh;
    ASSERT_TRUE(mesh.build({wall({0, 0, 0}, {3, 0.3f, 3}), wall({6, 0, 0}, {9, 2.0f, 3})}));
    std::vector<glm::vec3> corners;
    EXPECT_TRUE(mesh.find_path({-3, 0, 1.5f}, {1.5f, 0.3f, 1.5f}, corners));
    EXPECT_FALSE(mesh.find_path({-3, 0, 1.5f}, {7.5f, 2.0f, 1.5f}, corners));
}

TEST(NavMesh, TheGroundCoversTheLevelsBoundsBeyondItsBoxes) {
    kit::NavMeshSettings open_ground;
    open_ground.has_bounds = true;
    open_ground.bounds_min = {-30, 0, -30};
    open_ground.bounds_max = {30, 3, 30};
    kit::NavMesh mesh;
    ASSERT_TRUE(mesh.build({wall({-1, 0, -1}, {1, 2, 1})}, open_ground));
    std::vector<glm::vec3> corners;
    EXPECT_TRUE(mesh.find_path({-25, 0, -25}, {25, 0, 25}, corners));
}

TEST(NavMesh, NothingToWalkOnIsAnErrorLine) {
    engine::LogCapture log;
    kit::NavMeshSettings no_ground;
    no_ground.ground_plane = false;
    kit::NavMesh mesh;
    EXPECT_FALSE(mesh.build({}, no_ground));
    EXPECT_FALSE(mesh.ready());
    EXPECT_TRUE(log.contains("Nav: [build]"));
    std::vector<glm::vec3> corners;
    EXPECT_FALSE(mesh.find_path({0, 0, 0}, {1, 0, 1}, corners));
}

TEST(NavMesh, SlidingAlongTheSurfaceNeverCrossesAWall) {
    kit::NavMesh mesh;
    ASSERT_TRUE(mesh.build(yard()));
    kit::NavPoly poly = 0;
    glm::vec3 at{0, 0, -3};
    for (int i = 0; i < 40; ++i)
        at = mesh.move_along(at, at + glm::vec3(0, 0, 0.5f), poly);
    EXPECT_LT(at.z, -0.5f);  // pressed against the wall, still on its side
}

// A location's baked mesh, loaded twice from the level file beside it: as the game's mesh, and
// for Detour alone on its own copy of the same tile (the same polygon numbers), to hold the
// mesh's answers against.
struct Location {
    std::filesystem::path file;
    kit::NavMesh mesh;
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> nav{dtAllocNavMesh(), dtFreeNavMesh};
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{dtAllocNavMeshQuery(),
                                                                     dtFreeNavMeshQuery};
    dtQueryFilter walkable;
    const dtMeshTile* tile = nullptr;

    explicit Location(std::filesystem::path level) : file(std::move(level)) {
        std::ifstream in(file, std::ios::binary);
        char header[16] = {};
        in.read(header, sizeof header);
        std::uint32_t source = 0;  // after the name and the baker's version, little-endian
        for (int i = 3; i >= 0; --i)
            source = (source << 8) | std::uint8_t(header[12 + i]);
        kit::NavBake bake;
        EXPECT_EQ(kit::read_nav_bake(file, source, bake), kit::NavBakeRead::ok) << file;
        EXPECT_TRUE(mesh.load(bake.data, {}, bake.polygons));
        auto* data = static_cast<unsigned char*>(dtAlloc(int(bake.data.size()), DT_ALLOC_PERM));
        std::memcpy(data, bake.data.data(), bake.data.size());
        EXPECT_TRUE(dtStatusSucceed(nav->init(data, int(bake.data.size()), DT_TILE_FREE_DATA)));
        EXPECT_TRUE(dtStatusSucceed(query->init(nav.get(), 64)));
        walkable.setIncludeFlags(1);
        walkable.setExcludeFlags(0);
        tile = static_cast<const dtNavMesh&>(*nav).getTile(0);
        EXPECT_TRUE(tile && tile->header) << file;
    }
    dtPolyRef ref(int polygon) const {
        return static_cast<const dtNavMesh&>(*nav).getPolyRefBase(tile) | dtPolyRef(polygon);
    }
    // Detour's own slide and the height on the polygon it ends on.
    glm::vec3 slide(glm::vec3 from, glm::vec3 to, dtPolyRef& poly) const {
        float out[3];
        dtPolyRef visited[16];
        int n = 0;
        if (dtStatusFailed(
                query->moveAlongSurface(poly, &from.x, &to.x, &walkable, out, visited, &n, 16)) ||
            n == 0) {
            poly = 0;
            return from;
        }
        poly = visited[n - 1];
        float h = out[1];
        if (dtStatusSucceed(query->getPolyHeight(poly, out, &h))) out[1] = h;
        return {out[0], out[1], out[2]};
    }
};

std::vector<std::filesystem::path> location_bakes() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZB_SOURCE_DIR "/assets/levels"))
        if (entry.path().extension() == ".nav") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files.size(), 6u);
    return files;
}

std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// The height a walker is put at is Detour's own, to the bit, on every location: over level
// polygons and sloped ones, inside, on corners and edges, and just off them.
TEST(NavMesh, HeightIsDetoursOwnToTheBitOnEveryLocation) {
    int over = 0, off = 0;
    std::mt19937 random(7);
    for (const auto& file : location_bakes()) {
        const Location at(file);
        ASSERT_TRUE(at.tile);
        for (int i = 0; i < at.tile->header->polyCount; ++i) {
            const dtPoly& poly = at.tile->polys[i];
            std::vector<glm::vec3> corners, points;
            glm::vec3 centre(0.0f), lo(1e30f), hi(-1e30f);
            for (std::size_t v = 0; v < poly.vertCount; ++v) {
                const float* c = &at.tile->verts[std::size_t(poly.verts[v]) * 3];
                corners.emplace_back(c[0], c[1], c[2]);
                centre += corners.back() / float(poly.vertCount);
                lo = glm::min(lo, corners.back());
                hi = glm::max(hi, corners.back());
            }
            for (std::size_t v = 0; v < corners.size(); ++v) {
                const glm::vec3 a = corners[v], b = corners[(v + 1) % corners.size()];
                points.push_back(a);
                points.push_back((a + b) * 0.5f);
                for (float k : {0.5f, 0.999f, 1.0f, 1.001f, 1.5f})
                    points.push_back(centre + (a - centre) * k);
            }
            points.push_back(centre);
            std::uniform_real_distribution<float> x(lo.x - 0.5f, hi.x + 0.5f),
                z(lo.z - 0.5f, hi.z + 0.5f);
            for (int n = 0; n < 40; ++n)
                points.emplace_back(x(random), centre.y + 0.3f, z(random));
            for (const glm::vec3 p : points) {
                float want = 0.0f;
                const bool on = dtStatusSucceed(at.query->getPolyHeight(at.ref(i), &p.x, &want));
                const std::optional<float> got = at.mesh.height(at.ref(i), p);
                ASSERT_EQ(got.has_value(), on) << file << " polygon " << i;
                if (!on) {
                    ++off;
                    continue;
                }
                ++over;
                ASSERT_EQ(bits(*got), bits(want))
                    << file << " polygon " << i << " at " << p.x << ", " << p.z;
            }
        }
    }
    EXPECT_GT(over, 10000);
    EXPECT_GT(off, 10000);
}

// Walkers sliding over every location in steps short and long, along and across polygons and
// into the mesh's edges, end every step where Detour's own slide puts them, to the bit, on the
// same polygon.
TEST(NavMesh, SlidingIsDetoursOwnToTheBitOnEveryLocation) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f), length(0.0f, 1.0f);
    int steps = 0, crossings = 0;
    for (const auto& file : location_bakes()) {
        const Location at(file);
        ASSERT_TRUE(at.tile);
        for (int i = 0; i < at.tile->header->polyCount; ++i) {
            glm::vec3 p(0.0f);
            const dtPoly& poly = at.tile->polys[i];
            for (std::size_t v = 0; v < poly.vertCount; ++v)
                p += glm::make_vec3(&at.tile->verts[std::size_t(poly.verts[v]) * 3]) /
                     float(poly.vertCount);
            kit::NavPoly mine = at.ref(i);
            dtPolyRef theirs = at.ref(i);
            float heading = turn(random);
            for (int n = 0; n < 30; ++n, ++steps) {
                if (n % 5 == 0) heading = turn(random);
                // Mostly a frame's walk or run, now and then a long stride, now and then none.
                const float l = n % 7 == 3 ? 0.0f : std::pow(length(random), 3.0f) * 2.0f;
                const glm::vec3 to = p + l * glm::vec3(std::sin(heading), 0.0f, std::cos(heading));
                const glm::vec3 want = at.slide(p, to, theirs);
                const kit::NavPoly before = mine;
                const glm::vec3 got = at.mesh.move_along(p, to, mine);
                ASSERT_EQ(mine, kit::NavPoly(theirs)) << file << " polygon " << i << " step " << n;
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(bits(got[c]), bits(want[c]))
                        << file << " polygon " << i << " step " << n << " axis " << c;
                crossings += mine != before;
                p = got;
                if (mine == 0) break;
            }
        }
    }
    EXPECT_GT(steps, 20000);
    EXPECT_GT(crossings, 2000);
}

// An agent on the scene's mesh, built from the scene's collision world when the scene loads.
TEST(NavAgent, WalksAroundTheWallToItsDestination) {
    testing_support::TestWorld t;
    kit::NavAgent* agent = nullptr;
    t.load("Yard", [&](engine::Scene& s) {
        auto& level = kit::LevelCollision::ensure(s);
        for (const Box& b : yard())
            level.world.add_box(b);
        s.create("Navigation").add<kit::NavMeshSurface>();
        engine::GameObject& walker = s.create("Walker");
        walker.transform.set_local_position({0, 0, -6});
        agent = &walker.add<kit::NavAgent>();
        agent->speed = 5.0f;
    });
    ASSERT_TRUE(kit::NavMeshSurface::find(t.scene())->ready());
    ASSERT_TRUE(agent->set_destination({0, 0, 6}));
    float min_abs_x_crossing = 100;
    for (int i = 0; i < 60 * 8 && !agent->arrived(); ++i) {
        t.step();
        const glm::vec3 p = agent->transform().position();
        if (std::abs(p.z) < 0.5f) min_abs_x_crossing = std::min(min_abs_x_crossing, std::abs(p.x));
    }
    EXPECT_TRUE(agent->arrived());
    EXPECT_LT(glm::distance(agent->transform().position(), glm::vec3(0, 0, 6)), 0.5f);
    EXPECT_GT(min_abs_x_crossing, 8.0f);  // crossed the middle line beyond an end of the wall
    EXPECT_FALSE(agent->set_destination({13.5f, 0, 13.5f}));  // the closed room
    const glm::vec3 before = agent->transform().position();
    t.step(30);
    EXPECT_EQ(agent->transform().position(), before);
}

}  // namespace
