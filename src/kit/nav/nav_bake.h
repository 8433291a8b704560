// A level's navigation mesh baked beside its level file (<scene>.nav next to <scene>.json), so a
// location loads without building it. The bake names the level text and the baker it came from;
// a bake of another text, another baker or with damaged bytes is refused, and the mesh is built.
//
// File: "ZBNAVMSH", then little-endian u32s: baker version, source checksum, polygon count,
// payload size; the payload (Detour's tile data); a CRC-32 of everything before it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/nav/nav_mesh.h"

namespace kit {

// Raised whenever the mesh a level bakes to would come out different from the same text.
constexpr std::uint32_t kNavBakerVersion = 1;

// The checksum a bake of `level_text` built with `settings` by this baker carries.
std::uint32_t nav_bake_source(std::string_view level_text, const NavMeshSettings& settings);

// Where the bake of a level file lies.
std::filesystem::path nav_bake_file(const std::filesystem::path& level_file);

struct NavBake {
    std::uint32_t source = 0;  // nav_bake_source of the level it came from
    int polygons = 0;
    std::vector<std::uint8_t> data;
};

enum class NavBakeRead { ok, missing, stale, damaged };

// Reads `file` into `out` when it holds a whole bake whose source is `source`.
NavBakeRead read_nav_bake(const std::filesystem::path& file, std::uint32_t source, NavBake& out);
// Writes `bake` to `file` (through a temporary beside it); false, with `error`, when it cannot.
bool write_nav_bake(const std::filesystem::path& file, const NavBake& bake, std::string& error);

// Lent to a world by the level baker: every navigation surface builds from its boxes, never from
// a bake, and leaves what it built here.
struct NavBaking {
    std::filesystem::path level_file;
    NavBake bake;
    bool made = false;
};

}  // namespace kit
