/*
 * Checks how half_level shrinks an RGBA image to the next mip level, using tiny images whose means
 * can be worked out by hand; grey expands both the input and the expected values, so whole byte
 * arrays are compared.
 */
#include "engine/backend/sdl/mipmaps.h"

#include <gtest/gtest.h>

namespace {

// One channel a texel is enough to read: all four are averaged the same way.
std::vector<std::uint8_t> grey(const std::vector<int>& values) {
    std::vector<std::uint8_t> rgba;
    for (int v : values)
        rgba.insert(rgba.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
    return rgba;
}

TEST(MipLevels, HalveEachSideAndAverageTheTexelsTheyCover) {
    struct Case {
        const char* what;
        int w, h;
        std::vector<int> in;
        int out_w, out_h;
        std::vector<int> out;
    };
    // Means round to the nearest value: (0 + 3 * 255) / 4 = 191.25 gives 191, while (200 + 255) /
    // 2 = 227.5 gives 228.
    const Case cases[] = {
        {"2x2 to its rounded mean", 2, 2, {0, 255, 255, 255}, 1, 1, {191}},
        {"4x2 in two blocks", 4, 2, {10, 20, 100, 100, 30, 40, 200, 0}, 2, 1, {25, 100}},
        {"an odd side drops its last column", 3, 2, {0, 100, 255, 0, 100, 255}, 1, 1, {50}},
        {"a side of one stays one", 4, 1, {0, 100, 200, 255}, 2, 1, {50, 228}},
        {"a column halves downwards", 1, 2, {40, 60}, 1, 1, {50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto in = grey(c.in);
        const engine::MipLevel level = engine::half_level(in.data(), c.w, c.h);
        EXPECT_EQ(level.width, c.out_w);
        EXPECT_EQ(level.height, c.out_h);
        EXPECT_EQ(level.rgba, grey(c.out));
    }
}

}  // namespace
