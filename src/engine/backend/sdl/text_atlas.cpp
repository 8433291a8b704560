/*
 * Packs images on pages by keeping a list of shelves for each. place() tries the opened pages in
 * order and opens another only while the limit allows. place_on() reuses a shelf of near height or
 * starts one below the last. Room comes back a page at a time, once release() has counted its
 * images down to zero.
 */
#include "engine/backend/sdl/text_atlas.h"

#include <algorithm>

namespace engine {

TextAtlas::TextAtlas(int page_size, int max_pages)
    : size_(std::max(1, page_size)), max_pages_(std::max(1, max_pages)) {}

bool TextAtlas::fits_a_page(int w, int h) const {
    return w > 0 && h > 0 && w <= size_ && h <= size_;
}

std::optional<AtlasSlot> TextAtlas::place_on(int page, int w, int h) {
    Page& p = pages_[std::size_t(page)];
    // The lowest shelf it fits, and only one not much taller than it: a short label on a shelf
    // of paragraphs would leave the room above it unused.
    Shelf* best = nullptr;
    for (Shelf& s : p.shelves) {
        // An image 20 high takes a shelf of 20 to 25; one 4 high, by the floor of 2, a shelf of 4
        // to 6.
        if (s.height < h || s.height > h + std::max(2, h / 4) || size_ - s.next_x < w) continue;
        if (!best || s.height < best->height) best = &s;
    }
    if (!best) {
        // Only height is checked for a new shelf: place() has already refused widths beyond the
        // page.
        if (size_ - p.next_y < h) return std::nullopt;
        p.shelves.push_back({p.next_y, h, 0});
        p.next_y += h;
        best = &p.shelves.back();
    }
    const AtlasSlot slot{page, best->next_x, best->y, w, h};
    best->next_x += w;
    ++p.images;
    return slot;
}

std::optional<AtlasSlot> TextAtlas::place(int w, int h) {
    if (!fits_a_page(w, h)) return std::nullopt;
    for (int page = 0; page < pages(); ++page)
        if (auto slot = place_on(page, w, h)) return slot;
    if (pages() >= max_pages_) return std::nullopt;
    pages_.emplace_back();
    return place_on(pages() - 1, w, h);
}

void TextAtlas::release(const AtlasSlot& slot) {
    if (slot.page < 0 || slot.page >= pages()) return;
    Page& p = pages_[std::size_t(slot.page)];
    if (p.images > 0 && --p.images == 0) clear_page(slot.page);
}

void TextAtlas::clear_page(int page) {
    if (page < 0 || page >= pages()) return;
    Page& p = pages_[std::size_t(page)];
    p.shelves.clear();
    p.next_y = 0;
    p.images = 0;
}

}  // namespace engine
