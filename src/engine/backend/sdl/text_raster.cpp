/*
 * Lays out text, draws it with SDL_ttf into one white image and can composite a coloured rim round
 * the result. render() takes a cached font, has layout_lines() split the text, draws each line to
 * its own surface and merges their alpha into the output. with_rim() needs only such an image, no
 * font. The font cache and the two state flags are shared by all calls: when no font can be had,
 * layout gives no lines and render() returns false.
 */
#include "engine/backend/sdl/text_raster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/log.h"

namespace engine {

namespace {
// Beyond this a text is a bug (a size in the wrong unit), and TTF would build huge glyphs.
constexpr int kMaxPixelSize = 512;
}  // namespace

struct TextRaster::Impl {
    std::string font_file;
    bool ttf_ready = false;
    bool font_failed = false;  // said once, then texts are skipped quietly
    // Keyed by (size, bold) and owned here: callers borrow the pointer, which stays open until the
    // destructor.
    std::map<std::pair<int, bool>, TTF_Font*> fonts;

    TTF_Font* font(int size, bool bold) {
        // The failure flag comes before the lookup, so one size that cannot be opened stops texts
        // of every size.
        if (!ttf_ready || font_failed) return nullptr;
        auto key = std::pair(size, bold);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(font_file.c_str(), size);
        if (!f) {
            font_failed = true;
            log::error("Text: cannot open font {} ({}); texts will not be drawn", font_file,
                       TTF_GetError());
            return nullptr;
        }
        // One font object per style: switching the style of a shared font drops its glyph cache.
        if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        fonts.emplace(key, f);
        return f;
    }

    int width_of(TTF_Font* f, const std::string& s) {
        int w = 0, h = 0;
        // A string that cannot be measured counts as 0 wide, so wrapping treats it as fitting.
        if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    // Greedy: each word joins the line while the whole still fits. With room for five equal
    // letters, "aa bb cc" gives "aa bb" and "cc".
    void wrap_paragraph(TTF_Font* f, std::string_view para, int wrap_width,
                        std::vector<std::string>& lines) {
        if (wrap_width <= 0 || width_of(f, std::string(para)) <= wrap_width) {
            lines.emplace_back(para);
            return;
        }
        std::string line;
        std::size_t at = 0;
        // The bound includes size(): after a trailing space one last empty word is read, which
        // keeps that space. The step to space + 1 then ends the loop.
        while (at <= para.size()) {
            std::size_t space = para.find(' ', at);
            if (space == std::string_view::npos) space = para.size();
            std::string_view word = para.substr(at, space - at);
            std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            // A word longer than the width stays whole on its own line rather than being cut.
            if (!line.empty() && width_of(f, candidate) > wrap_width) {
                lines.push_back(std::move(line));
                line = std::string(word);
            } else {
                line = std::move(candidate);
            }
            at = space + 1;
        }
        lines.push_back(std::move(line));
    }
};

TextRaster::TextRaster(std::string font_file) : impl_(std::make_unique<Impl>()) {
    impl_->font_file = std::move(font_file);
    if (TTF_Init() != 0) {
        log::error("Text: SDL_ttf failed to start ({}); texts will not be drawn", TTF_GetError());
    } else {
        impl_->ttf_ready = true;
    }
}

TextRaster::~TextRaster() {
    // Fonts have to be closed while SDL_ttf is still running, so TTF_Quit comes after them, and
    // only if TTF_Init succeeded.
    for (auto& [key, f] : impl_->fonts)
        TTF_CloseFont(f);
    if (impl_->ttf_ready) TTF_Quit();
}

std::vector<std::string> TextRaster::layout_lines(std::string_view text, int pixel_size, bool bold,
                                                  int wrap_width) {
    std::vector<std::string> lines;
    TTF_Font* f = impl_->font(std::clamp(pixel_size, 1, kMaxPixelSize), bold);
    if (!f) return lines;
    std::size_t at = 0;
    // Runs at least once and keeps blank lines: "a\n" gives "a" and an empty line, and an empty
    // text gives one empty line.
    while (true) {
        const std::size_t nl = text.find('\n', at);
        std::string_view para = text.substr(at, nl == std::string_view::npos ? text.npos : nl - at);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        impl_->wrap_paragraph(f, para, wrap_width, lines);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    return lines;
}

bool TextRaster::render(std::string_view text, int pixel_size, bool bold, int wrap_width,
                        LineAlign align, TextImage& out) {
    out = {};
    if (text.empty()) return false;
    // Clamped just as in layout_lines(), so the lines are measured with the very font that draws
    // them.
    TTF_Font* f = impl_->font(std::clamp(pixel_size, 1, kMaxPixelSize), bold);
    if (!f) return false;
    const std::vector<std::string> lines = layout_lines(text, pixel_size, bold, wrap_width);

    std::vector<SDL_Surface*> surfaces(lines.size(), nullptr);
    // Starts at 1 so that a text of nothing but line breaks still gets an image with a width.
    int width = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;  // TTF refuses zero-width text; the line still takes room
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, lines[i].c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        // Blended output is ARGB8888; GL wants the bytes in RGBA order.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) continue;
        surfaces[i] = rgba;
        width = std::max(width, rgba->w);
    }
    const int skip = std::max(1, TTF_FontLineSkip(f));
    const int line_height = std::max(1, TTF_FontHeight(f));
    // With a font in hand layout_lines() returns at least one line, so the subtraction cannot
    // wrap. Three lines with a skip of 20 and a height of 24 make 64.
    const int height = int(lines.size() - 1) * skip + line_height;

    out.width = width;
    out.height = height;
    out.rgba.assign(std::size_t(width) * height * 4, 0);
    // White goes in even where alpha stays 0, since filtering towards black transparent texels
    // would darken the letters' edges.
    for (std::size_t p = 0; p < out.rgba.size(); p += 4)
        out.rgba[p] = out.rgba[p + 1] = out.rgba[p + 2] = 255;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SDL_Surface* s = surfaces[i];
        if (!s) continue;
        int x0 = 0;
        // No surface is wider than `width`, so the offset is never negative: a line of 60 in 100
        // starts at 20 centred, at 40 on the right.
        if (align == LineAlign::centre) x0 = (width - s->w) / 2;
        if (align == LineAlign::right) x0 = width - s->w;
        const int y0 = int(i) * skip;
        SDL_LockSurface(s);
        // The second condition cuts off rows that would run past the end of the buffer. Source
        // rows are stepped by pitch, as SDL may pad them.
        for (int y = 0; y < s->h && y0 + y < height; ++y) {
            const auto* src =
                static_cast<const std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch;
            std::uint8_t* dst = &out.rgba[(std::size_t(y0 + y) * width + x0) * 4];
            for (int x = 0; x < s->w; ++x) {
                // Lines may overlap by a pixel where the line skip is less than the glyph height.
                dst[x * 4 + 3] = std::max(dst[x * 4 + 3], src[x * 4 + 3]);
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
    return true;
}

TextImage with_rim(const TextImage& letters, Colour fill, Colour rim, int rim_px) {
    const int w = std::max(0, rim_px);
    TextImage out;
    out.width = letters.width + 2 * w;
    out.height = letters.height + 2 * w;
    out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
    // Compositing relies on alpha within 0..1; above 1, the factor 1 - a would turn negative.
    fill = glm::clamp(fill, 0.0f, 1.0f);
    rim = glm::clamp(rim, 0.0f, 1.0f);
    // Coverage of the letters at (x, y) of `out` for a copy moved by (dx, dy).
    auto coverage = [&](int x, int y, int dx, int dy) {
        // Undoes the border, then the copy's shift. For letters 10 wide and w = 2, the copy moved
        // by -2 covers columns 0 to 9 of 14 and the one moved by +2 covers 4 to 13, so none is cut
        // off.
        const int lx = x - w - dx, ly = y - w - dy;
        if (lx < 0 || ly < 0 || lx >= letters.width || ly >= letters.height) return 0.0f;
        return float(letters.rgba[(std::size_t(ly) * std::size_t(letters.width) + lx) * 4 + 3]) /
               255.0f;
    };
    static constexpr int dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Premultiplied "over", each copy on top of the ones before, as blending would.
            glm::vec3 rgb(0.0f);
            float alpha = 0.0f;
            auto over = [&](const Colour& c, float cover) {
                // Partial covers build up: two copies at 0.5 of an opaque rim give 0.5, then 0.5 +
                // 0.5 * 0.5 = 0.75.
                const float a = c.a * cover;
                rgb = glm::vec3(c) * a + rgb * (1.0f - a);
                alpha = a + alpha * (1.0f - a);
            };
            for (const auto& d : dirs)
                over(rim, coverage(x, y, d[0] * w, d[1] * w));
            over(fill, coverage(x, y, 0, 0));
            // Where nothing shows, the rim's colour: a filtered edge then fades to the rim.
            const glm::vec3 straight = alpha > 0.0f ? rgb / alpha : glm::vec3(rim);
            // The division above has undone the premultiplying, so colour and alpha are stored
            // apart. Rounding makes 0.5 a 128, where a plain cast would give 127.
            std::uint8_t* p = &out.rgba[(std::size_t(y) * std::size_t(out.width) + x) * 4];
            for (int i = 0; i < 3; ++i)
                p[i] = std::uint8_t(std::lround(std::clamp(straight[i], 0.0f, 1.0f) * 255.0f));
            p[3] = std::uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
    }
    return out;
}

}  // namespace engine
