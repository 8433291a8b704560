#include "kit/collision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using kit::Box;
using kit::CollisionWorld;

constexpr float kR = 0.35f, kH = 1.8f;

Box box(glm::vec3 min, glm::vec3 max, std::uint32_t layers = kit::kLevelLayer,
        engine::GameObject* owner = nullptr) {
    Box b;
    b.min = min;
    b.max = max;
    b.layers = layers;
    b.owner = owner;
    return b;
}

// The bits of a float, so that a not-a-number compares as the same when it is.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// A floor whose top is y = 0 and a wall across x = 2..3.
CollisionWorld walled() {
    CollisionWorld w;
    w.add_box(box({-50, -1, -50}, {50, 0, 50}));
    w.add_box(box({2, 0, -50}, {3, 3, 50}));
    return w;
}

TEST(CollisionTest, CapsuleSlidesAlongAWallInsteadOfStopping) {
    CollisionWorld w = walled();
    bool grounded = false;
    // Walk diagonally into the wall: x stops at its face, z keeps going.
    glm::vec3 p = w.move_capsule({1.5f, 0, 0}, kR, kH, {1.0f, 0, -1.0f}, grounded);
    EXPECT_NEAR(p.x, 2.0f - kR, 1e-3f);
    EXPECT_NEAR(p.z, -1.0f, 1e-4f);
    EXPECT_TRUE(grounded);
}

TEST(CollisionTest, ALongStepCannotPassThroughAWall) {
    CollisionWorld w = walled();
    bool grounded = false;
    glm::vec3 p = w.move_capsule({0, 0, 0}, kR, kH, {40.0f, 0, 0}, grounded);
    EXPECT_LE(p.x, 2.0f - kR + 1e-3f);
}

TEST(CollisionTest, StepsUpAKerbButNotAWallTopHigh) {
    struct Case {
        float step;
        bool climbs;
    } cases[] = {{0.2f, true}, {0.34f, true}, {0.6f, false}};
    for (const Case& c : cases) {
        CollisionWorld w;
        w.add_box(box({-50, -1, -50}, {50, 0, 50}));
        w.add_box(box({1, 0, -5}, {5, c.step, 5}));
        bool grounded = false;
        glm::vec3 p = w.move_capsule({0, 0, 0}, kR, kH, {1.5f, 0, 0}, grounded);
        if (c.climbs) {
            EXPECT_NEAR(p.x, 1.5f, 1e-4f) << c.step;
            EXPECT_NEAR(p.y, c.step, 1e-4f) << c.step;
            EXPECT_TRUE(grounded) << c.step;
        } else {
            EXPECT_NEAR(p.x, 1.0f - kR, 1e-3f) << c.step;
            EXPECT_NEAR(p.y, 0.0f, 1e-4f) << c.step;
        }
    }
}

TEST(CollisionTest, GroundedOnlyWhenStandingOnSomething) {
    CollisionWorld w = walled();
    bool grounded = true;
    glm::vec3 p = w.move_capsule({0, 1.0f, 0}, kR, kH, {0, -0.3f, 0}, grounded);
    EXPECT_FALSE(grounded);
    EXPECT_NEAR(p.y, 0.7f, 1e-4f);
    p = w.move_capsule(p, kR, kH, {0, -5.0f, 0}, grounded);  // lands, never sinks
    EXPECT_TRUE(grounded);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    // Standing still on the floor stays grounded; a capsule out over nothing is not.
    w.move_capsule(p, kR, kH, {0, 0, 0}, grounded);
    EXPECT_TRUE(grounded);
    w.move_capsule({100, 0, 0}, kR, kH, {0, 0, 0}, grounded);
    EXPECT_FALSE(grounded);
}

TEST(CollisionTest, CeilingStopsARise) {
    CollisionWorld w = walled();
    w.add_box(box({-5, 2.5f, -5}, {5, 3, 5}));
    bool grounded = false;
    glm::vec3 p = w.move_capsule({0, 0, 0}, kR, kH, {0, 2.0f, 0}, grounded);
    EXPECT_NEAR(p.y, 2.5f - kH, 1e-4f);
    EXPECT_TRUE(w.capsule_blocked({0, 0, 0}, kR, 2.6f));
    EXPECT_FALSE(w.capsule_blocked({0, 0, 0}, kR, 2.4f));
}

TEST(CollisionTest, RayHitsTheNearestBoxOnItsLayers) {
    CollisionWorld w;
    auto* near_owner = reinterpret_cast<engine::GameObject*>(0x10);
    auto* far_owner = reinterpret_cast<engine::GameObject*>(0x20);
    const int far_box = w.add_box(box({-1, -1, -21}, {1, 1, -19}, kit::kCharacterLayer, far_owner));
    const int near_box =
        w.add_box(box({-1, -1, -11}, {1, 1, -9}, kit::kCharacterLayer, near_owner));
    kit::RayHit hit;
    ASSERT_TRUE(w.raycast({0, 0, 0}, {0, 0, -1}, 100, hit));
    EXPECT_EQ(hit.box, near_box);
    EXPECT_EQ(hit.owner, near_owner);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    EXPECT_EQ(hit.normal, glm::vec3(0, 0, 1));

    // The near one ignored (the shooter's own box), or out of range, or disabled.
    ASSERT_TRUE(w.raycast({0, 0, 0}, {0, 0, -1}, 100, hit, kit::kAllLayers, near_owner));
    EXPECT_EQ(hit.box, far_box);
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, -1}, 8.5f, hit));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, -1}, 100, hit, kit::kLevelLayer));
    w.set_box_enabled(near_box, false);
    ASSERT_TRUE(w.raycast({0, 0, 0}, {0, 0, -1}, 100, hit));
    EXPECT_EQ(hit.box, far_box);
    // A box behind the origin is never hit.
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

// Among boxes of the level and characters mixed, a ray on the level alone still meets the
// nearest level box, ties going to the one added first, and a box on both layers counts.
TEST(CollisionTest, LevelRaysAmongCharacterBoxesTieToTheFirstAdded) {
    CollisionWorld w;
    w.add_box(box({-1, -1, -6}, {1, 1, -5}, kit::kCharacterLayer));
    const int first = w.add_box(box({-1, -1, -11}, {1, 1, -10}));
    w.add_box(box({-1, -1, -8}, {1, 1, -7}, kit::kCharacterLayer));
    w.add_box(box({-2, -2, -11}, {2, 2, -10}));  // same face, added later
    const int both =
        w.add_box(box({5, -1, -1}, {6, 1, 1}, kit::kLevelLayer | kit::kCharacterLayer));
    kit::RayHit hit;
    ASSERT_TRUE(w.raycast({0, 0, 0}, {0, 0, -1}, 100, hit, kit::kLevelLayer));
    EXPECT_EQ(hit.box, first);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    ASSERT_TRUE(w.raycast({0, 0, 0}, {1, 0, 0}, 100, hit, kit::kLevelLayer));
    EXPECT_EQ(hit.box, both);
    EXPECT_FALSE(w.line_of_sight({0, 0, 0}, {8, 0, 0}));
    EXPECT_TRUE(w.line_of_sight({0, 0, 0}, {0, 0, -9}));  // characters do not hide
}

// The upright bounds of a turned, scaled and moved box are exactly (to the bit) those of its
// eight corners carried through the matrix one by one.
TEST(CollisionTest, WorldBoundsAreThoseOfTheEightCornersToTheBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int n = 0; n < 500; ++n) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(u(rng), u(rng), u(rng)) * 20.0f);
        m = glm::rotate(m, u(rng), glm::normalize(glm::vec3(u(rng), u(rng), u(rng)) + 0.01f));
        m = glm::scale(m, glm::vec3(u(rng), u(rng), u(rng)));
        const glm::vec3 lo(u(rng), u(rng), u(rng));
        const glm::vec3 hi = lo + glm::abs(glm::vec3(u(rng), u(rng), u(rng)));
        glm::vec3 a(std::numeric_limits<float>::max()), b(-std::numeric_limits<float>::max());
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 c =
                glm::vec3(m * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y,
                                        (i & 4) ? hi.z : lo.z, 1.0f));
            a = glm::min(a, c);
            b = glm::max(b, c);
        }
        const Box got = kit::world_bounds(m, lo, hi);
        ASSERT_EQ(got.min, a) << n;
        ASSERT_EQ(got.max, b) << n;
    }
}

TEST(CollisionTest, LineOfSightIsBlockedOnlyByTheLevel) {
    CollisionWorld w = walled();
    w.add_box(box({4, 0, -1}, {5, 2, 1}, kit::kCharacterLayer));  // a character does not hide
    EXPECT_FALSE(w.line_of_sight({0, 1.6f, 0}, {6, 1.6f, 0}));    // through the wall
    EXPECT_TRUE(w.line_of_sight({3.5f, 1.6f, 0}, {6, 1.6f, 0}));
    EXPECT_TRUE(w.line_of_sight({0, 1.6f, 0}, {0, 1.6f, -10}));  // along it
    EXPECT_TRUE(w.line_of_sight({0, 1.6f, 0}, {0, 1.6f, 0}));
    EXPECT_TRUE(w.line_of_sight({0, 3.5f, 0}, {6, 3.5f, 0}));  // over it
}

TEST(CollisionTest, GroundHeightIsTheHighestSurfaceBelow) {
    CollisionWorld w = walled();
    w.add_box(box({-1, 0, -1}, {1, 0.5f, 1}));
    EXPECT_FLOAT_EQ(w.ground_height({0, 2, 0}, -9), 0.5f);
    EXPECT_FLOAT_EQ(w.ground_height({0, 0.2f, 0}, -9), 0.0f);  // under the crate's top
    EXPECT_FLOAT_EQ(w.ground_height({10, 2, 0}, -9), 0.0f);
    EXPECT_FLOAT_EQ(w.ground_height({100, 2, 0}, -9), -9.0f);
}

// Queries over a crowded level meet its boxes by cells of the ground; a level with a box that
// is not all finite (far below and away, where nothing meets it) is met box by box. Both must
// agree to the bit: rays (the same box, distance, point and normal, ties to the first added) and
// sight lines long and short, along the axes and faces, from inside boxes and outside the level;
// capsule sweeps, blocked capsules and ground heights; after a box moved.
TEST(CollisionTest, QueriesByCellsMeetTheSameBoxesAsOneByOne) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto pick = [&](float lo, float hi) { return lo + (hi - lo) * u(rng); };
    auto grid_point = [&](float lo, float hi) { return std::floor(pick(lo, hi) * 2.0f) * 0.5f; };
    CollisionWorld cells, one_by_one;
    auto add = [&](glm::vec3 lo, glm::vec3 hi) {
        cells.add_box(box(lo, hi));
        return one_by_one.add_box(box(lo, hi));
    };
    add({-60, -1, -60}, {60, 0, 60});  // the ground under everything
    for (int i = 0; i < 300; ++i) {
        // Crates and walls on a half-metre grid, so that faces line up and rays run along them.
        const glm::vec3 lo(grid_point(-50, 50), grid_point(-0.5f, 2), grid_point(-50, 50));
        const glm::vec3 hi = lo + glm::vec3(grid_point(0.5f, i % 10 == 0 ? 30 : 4),
                                            grid_point(0.5f, 5), grid_point(0.5f, 4));
        add(lo, hi);
        if (i % 25 == 0) add(lo, hi + glm::vec3(0, 1, 0));  // the same faces again, added later
    }
    const int moved = add({0, 0, 0}, {1, 1, 1});
    const int off = add({5, 0, 5}, {6, 3, 6});
    cells.set_box_enabled(off, false);
    one_by_one.set_box_enabled(off, false);
    const float inf = std::numeric_limits<float>::infinity();
    one_by_one.add_box(box({-inf, -1000, -inf}, {-inf, -1000, -inf}));

    auto compare_ray = [&](glm::vec3 from, glm::vec3 dir, float reach, int n) {
        kit::RayHit a, b;
        const bool ha = cells.raycast(from, dir, reach, a, kit::kLevelLayer);
        ASSERT_EQ(ha, one_by_one.raycast(from, dir, reach, b, kit::kLevelLayer)) << n;
        if (ha) {
            ASSERT_EQ(a.box, b.box) << n;
            ASSERT_EQ(bits(a.distance), bits(b.distance)) << n;
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(bits(a.point[k]), bits(b.point[k])) << n;
                ASSERT_EQ(bits(a.normal[k]), bits(b.normal[k])) << n;
            }
        }
        const glm::vec3 to = from + dir * reach;
        ASSERT_EQ(cells.line_of_sight(from, to), one_by_one.line_of_sight(from, to)) << n;
    };
    auto compare_capsule = [&](glm::vec3 feet, glm::vec3 delta, float radius, int n) {
        bool ga = false, gb = false;
        const glm::vec3 a = cells.move_capsule(feet, radius, kH, delta, ga);
        const glm::vec3 b = one_by_one.move_capsule(feet, radius, kH, delta, gb);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(bits(a[k]), bits(b[k])) << n;
        ASSERT_EQ(ga, gb) << n;
        ASSERT_EQ(cells.capsule_blocked(feet, radius, kH),
                  one_by_one.capsule_blocked(feet, radius, kH))
            << n;
        ASSERT_EQ(bits(cells.ground_height(feet, -9)), bits(one_by_one.ground_height(feet, -9)))
            << n;
    };
    const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 4000; ++n) {
            glm::vec3 from(pick(-70, 70), pick(-1, 6), pick(-70, 70));
            glm::vec3 dir(pick(-1, 1), pick(-0.3f, 0.3f), pick(-1, 1));
            float reach = n % 7 == 0 ? 1000.0f : pick(0.01f, 40.0f);
            if (n % 5 == 1) {  // on the half-metre grid along an axis: along faces and edges
                from = {grid_point(-55, 55), grid_point(-1, 6), grid_point(-55, 55)};
                dir = axes[n % 6];
            }
            if (n % 11 == 2) from = {pick(-500, 500), pick(-1, 6), pick(-500, 500)};  // far out
            compare_ray(from, dir, reach, n);
            // Walks, runs, falls and jumps, up against faces as often as not.
            const glm::vec3 step = n % 3 == 0 ? dir * reach * 0.1f : dir * pick(0, 0.3f);
            compare_capsule(from, step, n % 13 == 0 ? 0.0f : kR, n);
        }
        compare_ray({nan, 1, 0}, {1, 0, 0}, 10, -2);  // rays that are not numbers
        compare_ray({0, 1, 0}, {nan, 0, 1}, 10, -3);
        compare_ray({3, 7, 3}, {1e-13f, -1, 1e-13f}, 1e30f, -4);  // straight down, as slabs take it
        compare_capsule({3, 1, 3}, {nan, 0, 1}, kR, -5);
        compare_capsule({3, 1, 3}, {0, 0, 1}, nan, -6);
        compare_capsule({3, 1, 3}, {0, -inf, 0}, kR, -7);
        // Moved into the middle of things, it is met there and no longer where it was.
        const glm::vec3 lo(pick(-10, 10), 0.5f, pick(-10, 10));
        cells.move_box(moved, lo, lo + glm::vec3(2));
        one_by_one.move_box(moved, lo, lo + glm::vec3(2));
        compare_ray(lo + glm::vec3(1, 1, 20), {0, 0, -1}, 30, -1);
        compare_capsule(lo + glm::vec3(1, 0, 3), {0, 0, -2}, kR, -1);
    }
}

}  // namespace
