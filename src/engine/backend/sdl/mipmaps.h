// Mipmap levels made on the CPU: on software GL the driver's own mipmap generation compiles a
// blit shader the first time it runs, which cost the start about 85 ms for one 32x32 texture.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

// The level below an RGBA image of width x height: half each side (rounded down, at least 1),
// each texel the rounded mean of the up to 2x2 texels it covers.
MipLevel half_level(const std::uint8_t* rgba, int width, int height);

}  // namespace engine
