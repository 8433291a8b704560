// A stable sort for the few items a frame orders (cameras, canvases) that never allocates:
// std::stable_sort takes a temporary buffer from the heap on every call.
#pragma once

#include <iterator>
#include <utility>

namespace engine {

template <typename It, typename Less>
void small_stable_sort(It first, It last, Less less) {
    for (It i = first; i != last; ++i) {
        auto value = std::move(*i);
        It j = i;
        while (j != first && less(value, *std::prev(j))) {
            *j = std::move(*std::prev(j));
            --j;
        }
        *j = std::move(value);
    }
}

}  // namespace engine
