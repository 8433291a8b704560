// Where the renderer puts text images and sprites on its atlas pages: no two overlap, full pages
// give way to new ones up to the limit, and emptied pages are reused.
#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "engine/backend/sdl/text_atlas.h"

namespace {

using engine::AtlasSlot;
using engine::TextAtlas;

bool overlap(const AtlasSlot& a, const AtlasSlot& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

// Places every size in turn, checking each slot lies on its page and clear of every slot
// before it.
std::vector<AtlasSlot> place_all(TextAtlas& atlas, const std::vector<glm::ivec2>& sizes) {
    std::vector<AtlasSlot> slots;
    for (glm::ivec2 s : sizes) {
        const auto slot = atlas.place(s.x, s.y);
        if (!slot) break;
        EXPECT_EQ(slot->w, s.x);
        EXPECT_EQ(slot->h, s.y);
        EXPECT_GE(slot->x, 0);
        EXPECT_GE(slot->y, 0);
        EXPECT_LE(slot->x + slot->w, atlas.page_size());
        EXPECT_LE(slot->y + slot->h, atlas.page_size());
        for (const AtlasSlot& other : slots)
            EXPECT_FALSE(overlap(*slot, other))
                << "(" << slot->x << "," << slot->y << ") on page " << slot->page;
        slots.push_back(*slot);
    }
    return slots;
}

}  // namespace

TEST(TextAtlas, PacksWithoutOverlapAndOpensPagesUpToTheLimit) {
    struct Case {
        const char* what;
        std::vector<glm::ivec2> sizes;
        std::size_t placed;  // before the first refusal
        int pages;
    };
    const std::vector<glm::ivec2> labels(50, glm::ivec2(30, 10));  // 3 a shelf, 10 shelves a page
    std::vector<glm::ivec2> mixed;
    mixed.reserve(30);
    for (int i = 0; i < 30; ++i)
        mixed.push_back({5 + (i * 13) % 20, 4 + (i * 7) % 10});
    const std::vector<Case> cases = {
        {"labels of one height share shelves", {labels.begin(), labels.begin() + 30}, 30, 1},
        {"a full page opens the next", labels, 50, 2},
        {"mixed sizes", mixed, 30, 0},
        {"a short label does not sit on a tall shelf", {{40, 60}, {40, 8}, {40, 8}}, 3, 1},
        {"nothing larger than a page", {{101, 10}}, 0, 0},
        {"nothing taller than a page", {{10, 101}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextAtlas atlas(100, 2);
        const auto slots = place_all(atlas, c.sizes);
        EXPECT_EQ(slots.size(), c.placed);
        if (c.pages) {
            EXPECT_EQ(atlas.pages(), c.pages);
        }
    }

    // The two short labels went on a shelf of their own, beside each other.
    TextAtlas atlas(100, 2);
    const auto slots = place_all(atlas, {{40, 60}, {40, 8}, {40, 8}});
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_NE(slots[1].y, slots[0].y);
    EXPECT_EQ(slots[2].y, slots[1].y);

    // With both pages full, nothing more fits until a page is emptied.
    TextAtlas full(100, 2);
    EXPECT_EQ(place_all(full, std::vector<glm::ivec2>(70, {30, 10})).size(), 60u);
    EXPECT_FALSE(full.place(30, 10));
    full.clear_page(1);
    const auto again = full.place(30, 10);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->page, 1);
    EXPECT_EQ(again->y, 0);
}

TEST(TextAtlas, APageIsReusedOnceEveryImageOnItIsReleased) {
    TextAtlas atlas(100, 1);
    const auto a = atlas.place(60, 50), b = atlas.place(60, 40);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(atlas.place(60, 40));  // 50 + 40 rows used, 10 left

    atlas.release(*a);
    EXPECT_EQ(atlas.images_on(0), 1);
    EXPECT_FALSE(atlas.place(60, 40));  // one image still there: the page is not cut up

    atlas.release(*b);
    EXPECT_EQ(atlas.images_on(0), 0);
    const auto c = atlas.place(100, 100);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->y, 0);

    atlas.release(AtlasSlot{});  // not on the atlas: nothing happens
    EXPECT_EQ(atlas.images_on(0), 1);
}
