/*
 * Hands out bit positions to layer names on first use and builds 32-bit masks from them, by linear
 * search over a fixed table in which an empty string marks a free slot.
 */
#include "engine/layers.h"

#include <cassert>

namespace engine {

int Layers::layer(std::string_view name) {
    if (int found = find(name); found >= 0) return found;
    for (int i = 1; i < kCount; ++i)
        if (names_[i].empty()) {
            names_[i] = name;
            return i;
        }
    assert(!"every render layer has a name already");
    return kDefault;
}

int Layers::find(std::string_view name) const {
    // Free slots hold empty strings, so an empty name would otherwise match the first one.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[i] == name) return i;
    return -1;
}

std::string_view Layers::name(int layer) const {
    return layer >= 0 && layer < kCount ? std::string_view(names_[layer]) : std::string_view();
}

std::uint32_t Layers::mask(std::initializer_list<std::string_view> names) {
    std::uint32_t m = 0;
    for (std::string_view n : names)
        m |= layer_bit(layer(n));
    return m;
}

}  // namespace engine
