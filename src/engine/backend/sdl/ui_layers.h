// Puts a screen list's quads into few draws without changing the picture: a quad may be drawn
// before others listed ahead of it as long as it overlaps none of them, so the panels of a HUD go
// in one draw and the labels and icons over them in another. Pure bookkeeping (no GL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class UiLayers {
public:
    // A run of order() drawn in one call: items of one kind (texture, clip...).
    struct Group {
        std::uint32_t kind = 0;
        std::size_t first = 0, count = 0;
    };

    void clear();
    // The next item of the list: its box (x0, y0, x1, y1) and what it draws with.
    void add(glm::vec4 box, std::uint32_t kind);
    std::size_t size() const { return items_.size(); }

    // Items by layer, then kind, then list order. An item's layer is the lowest that keeps it
    // over everything it overlaps that comes before it; one of its own kind may share it.
    void arrange();
    const std::vector<std::uint32_t>& order() const { return order_; }
    const std::vector<Group>& groups() const { return groups_; }

private:
    struct Item {
        glm::vec4 box;
        std::uint32_t kind = 0;
        std::uint32_t layer = 0;
    };
    std::vector<Item> items_;
    std::vector<std::uint32_t> order_;
    std::vector<Group> groups_;
};

}  // namespace engine
