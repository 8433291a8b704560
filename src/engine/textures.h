// Textures made in code (icons, sprites, the white pixel), registered by name. The renderer
// uploads a texture the first time it is drawn and again whenever its version changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

using TextureId = std::uint32_t;
inline constexpr TextureId kNoTexture = 0;  // draws in plain colour

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
    std::uint32_t version = 1;       // bumped by update()
};

class Textures {
public:
    // Adds or replaces the texture called `name`; the id of a name never changes.
    TextureId put(std::string_view name, int width, int height, std::vector<std::uint8_t> rgba);
    TextureId find(std::string_view name) const;  // kNoTexture when absent
    const Texture* get(TextureId id) const;
    std::size_t size() const { return textures_.size(); }

private:
    std::vector<Texture> textures_;  // id - 1
    std::unordered_map<std::string, TextureId> by_name_;
};

}  // namespace engine
