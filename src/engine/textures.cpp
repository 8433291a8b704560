/*
 * Keeps pixel images in a list and maps each name to a fixed slot, so ids handed out earlier stay
 * good when an image is replaced.
 */
#include "engine/textures.h"

#include <cassert>

namespace engine {

TextureId Textures::put(std::string_view name, int width, int height,
                        std::vector<std::uint8_t> rgba) {
    assert(rgba.size() == std::size_t(width) * std::size_t(height) * 4);
    if (auto it = by_name_.find(std::string(name)); it != by_name_.end()) {
        Texture& t = textures_[it->second - 1];
        t.width = width;
        t.height = height;
        t.rgba = std::move(rgba);
        // A changed version is what makes the renderer upload the new pixels under the old id.
        ++t.version;
        return it->second;
    }
    textures_.push_back({std::string(name), width, height, std::move(rgba), 1});
    TextureId id = TextureId(textures_.size());
    by_name_.emplace(std::string(name), id);
    return id;
}

TextureId Textures::find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? kNoTexture : it->second;
}

const Texture* Textures::get(TextureId id) const {
    // Ids start at 1, so an id equal to the size is the last valid one.
    if (id == kNoTexture || id > textures_.size()) return nullptr;
    return &textures_[id - 1];
}

}  // namespace engine
