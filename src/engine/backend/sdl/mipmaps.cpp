#include "engine/backend/sdl/mipmaps.h"

#include <algorithm>

namespace engine {

MipLevel half_level(const std::uint8_t* rgba, int width, int height) {
    MipLevel out;
    out.width = std::max(width / 2, 1);
    out.height = std::max(height / 2, 1);
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    // A side of 1 has no second texel to take; an odd side leaves its last row or column out,
    // as the level's size does.
    const int dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    auto at = [&](int x, int y, int c) {
        return unsigned(rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + c]);
    };
    std::uint8_t* o = out.rgba.data();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sx = x * 2, sy = y * 2;
            for (int c = 0; c < 4; ++c)
                *o++ = std::uint8_t((at(sx, sy, c) + at(sx + dx, sy, c) + at(sx, sy + dy, c) +
                                     at(sx + dx, sy + dy, c) + 2) /
                                    4);
        }
    return out;
}

}  // namespace engine
