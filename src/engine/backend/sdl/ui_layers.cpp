#include "engine/backend/sdl/ui_layers.h"

#include <algorithm>
#include <tuple>

namespace engine {

namespace {

// Boxes that only touch share no pixel.
bool overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

}  // namespace

void UiLayers::clear() {
    items_.clear();
    order_.clear();
    groups_.clear();
}

void UiLayers::add(glm::vec4 box, std::uint32_t kind) {
    items_.push_back({box, kind, 0});
}

void UiLayers::arrange() {
    // A screen holds at most a few hundred quads, so every pair is looked at.
    for (std::size_t j = 0; j < items_.size(); ++j) {
        Item& item = items_[j];
        std::uint32_t layer = 0;
        for (std::size_t i = 0; i < j; ++i) {
            const Item& below = items_[i];
            if (!overlap(below.box, item.box)) continue;
            layer = std::max(layer, below.layer + (below.kind == item.kind ? 0u : 1u));
        }
        item.layer = layer;
    }
    order_.resize(items_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = std::uint32_t(i);
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Item &x = items_[a], &y = items_[b];
        return std::tie(x.layer, x.kind, a) < std::tie(y.layer, y.kind, b);
    });
    groups_.clear();
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const std::uint32_t kind = items_[order_[k]].kind;
        // The last kind of a layer and the first of the next draw as one when they are the same.
        if (groups_.empty() || groups_.back().kind != kind) groups_.push_back({kind, k, 0});
        ++groups_.back().count;
    }
}

}  // namespace engine
