// Turns UI strings into white-on-transparent images with SDL_ttf (the colour is applied when the
// image is drawn). Lines break at '\n' and, given a width, between words that would not fit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace engine {

struct TextImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first; rgb is white, alpha the glyph coverage
};

// `letters` (white, alpha the coverage) in `fill` with a rim of `rim` round them, `rim_px` wide:
// eight copies of the letters moved `rim_px` each way in the rim's colour, the letters over them,
// composited once here so the whole draws as one blended image. The image grows by `rim_px` on
// every side; its colours are straight (not premultiplied), as the screen blending expects.
TextImage with_rim(const TextImage& letters, Colour fill, Colour rim, int rim_px);

enum class LineAlign : std::uint8_t { left, centre, right };

class TextRaster {
public:
    // Opens SDL_ttf; the font file is read on first use. A missing font is one error line, after
    // which texts render as nothing.
    explicit TextRaster(std::string font_file);
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // False (with nothing in `out`) for an empty text or when no font can be had.
    // `wrap_width` <= 0 breaks only at '\n'. Lines are placed within the image by `align`.
    bool render(std::string_view text, int pixel_size, bool bold, int wrap_width, LineAlign align,
                TextImage& out);

    // Splits `text` into the lines render() draws; exposed so layout can be checked without pixels.
    std::vector<std::string> layout_lines(std::string_view text, int pixel_size, bool bold,
                                          int wrap_width);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
