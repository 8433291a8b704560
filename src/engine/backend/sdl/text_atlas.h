// Where text images and sprites go on the renderer's few atlas pages, so that a screen's labels
// and icons share one texture and draw in one call. Pure bookkeeping (no GL): rows ("shelves") of
// images of about one height, filled left to right; a page is emptied whole, never in pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct AtlasSlot {
    int page = -1;  // -1: not on the atlas
    int x = 0, y = 0, w = 0, h = 0;
};

class TextAtlas {
public:
    // Square pages of `page_size` texels, at most `max_pages` of them.
    TextAtlas(int page_size, int max_pages);

    // Room for a w x h image on a page opened so far or a new one; none when every page is full
    // (the caller then empties one with clear_page) or the image is larger than a page.
    std::optional<AtlasSlot> place(int w, int h);
    bool fits_a_page(int w, int h) const;
    // The image in `slot` is gone; a page whose images are all gone is empty again.
    void release(const AtlasSlot& slot);
    void clear_page(int page);

    int pages() const { return int(pages_.size()); }  // opened so far
    int images_on(int page) const { return pages_[std::size_t(page)].images; }
    int page_size() const { return size_; }

private:
    struct Shelf {
        int y = 0, height = 0, next_x = 0;
    };
    struct Page {
        std::vector<Shelf> shelves;
        int next_y = 0;  // where the next shelf opens
        int images = 0;
    };
    std::optional<AtlasSlot> place_on(int page, int w, int h);

    int size_ = 0, max_pages_ = 0;
    std::vector<Page> pages_;
};

}  // namespace engine
