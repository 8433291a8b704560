// PNG files for screenshots and the reference images tests compare against. Writes 8-bit RGBA;
// reads back only that same kind of file (8-bit RGBA, not interlaced) and rejects anything else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// `rgba_top_first` holds w * h * 4 bytes, top row first. On failure nothing is left half-written
// under `path` and `error` (when given) says why.
bool write_png(const std::filesystem::path& path, int w, int h,
               const std::vector<std::uint8_t>& rgba_top_first, std::string* error = nullptr);

// Fills w, h and rgba (top row first). False, with the reason in `error`, for a missing, damaged
// or unsupported file.
bool read_png(const std::filesystem::path& path, int& w, int& h, std::vector<std::uint8_t>& rgba,
              std::string* error = nullptr);

}  // namespace engine
