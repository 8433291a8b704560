// Render layers by name. An object carries one layer's number (GameObject::layer), a camera a
// mask of the layers it shows; names give the numbers a meaning a scene can spell ("Radar").
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;  // "Default": every object starts on it

    Layers() { names_[kDefault] = "Default"; }

    // The number of `name`; a name seen for the first time takes the lowest free number.
    // Asserts when all are named (a scene set-up fault, not a runtime case).
    int layer(std::string_view name);
    // The number of `name`, or -1 when nothing has named it.
    int find(std::string_view name) const;
    // "" for a number without a name.
    std::string_view name(int layer) const;
    // The mask of the named layers, naming any new ones.
    std::uint32_t mask(std::initializer_list<std::string_view> names);

private:
    std::array<std::string, kCount> names_;
};

inline std::uint32_t layer_bit(int layer) {
    return 1u << (layer & 31);
}

}  // namespace engine
