/*
 * Turns a baked mesh into one checksummed block of bytes on disk and back again. Writer and reader
 * agree through a source checksum that nav_bake_source makes from the settings and the level text,
 * so both sides must pass it the same settings and the same bytes. The reader looks for damage
 * before it compares version and source, and touches its output only when all tests have passed.
 */
#include "kit/nav/nav_bake.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kit {

namespace {

constexpr char kMagic[8] = {'Z', 'B', 'N', 'A', 'V', 'M', 'S', 'H'};
// 8 bytes of magic and four u32s make 24; with the closing checksum a file is 28 bytes longer than
// its payload.
constexpr std::size_t kHeader = sizeof(kMagic) + 4 * sizeof(std::uint32_t);

std::uint32_t crc(std::uint32_t c, const void* p, std::size_t n) {
    return std::uint32_t(crc32(uLong(c), static_cast<const Bytef*>(p), uInt(n)));
}

// Shifts rather than a memory copy, so the file and the checksum come out the same whatever the
// host's byte order.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

std::uint32_t nav_bake_source(std::string_view level_text, const NavMeshSettings& s) {
    // Every setting the mesh depends on, field by field (no padding bytes).
    std::vector<std::uint8_t> head;
    put_u32(head, kNavBakerVersion);
    auto put_f = [&](float f) {
        std::uint32_t u = 0;
        // The float's bits are hashed, not its value: 0.0 and -0.0 give different checksums.
        std::memcpy(&u, &f, sizeof u);
        put_u32(head, u);
    };
    for (float f : {s.cell_size, s.cell_height, s.agent_height, s.agent_radius, s.agent_max_climb,
                    s.ground_y, s.margin})
        put_f(f);
    head.push_back(std::uint8_t(s.ground_plane));
    head.push_back(std::uint8_t(s.has_bounds));
    for (int i = 0; i < 3; ++i)
        put_f(s.bounds_min[i]);
    for (int i = 0; i < 3; ++i)
        put_f(s.bounds_max[i]);
    put_u32(head, s.layers);
    const std::uint32_t c = crc(0, head.data(), head.size());
    // Starting from the settings' CRC carries on the same run, as if settings and text were one
    // buffer.
    return crc(c, level_text.data(), level_text.size());
}

std::filesystem::path nav_bake_file(const std::filesystem::path& level_file) {
    std::filesystem::path p = level_file;
    return p.replace_extension(".nav");
}

NavBakeRead read_nav_bake(const std::filesystem::path& file, std::uint32_t source, NavBake& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return NavBakeRead::missing;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // The length test must come first: it keeps the magic comparison inside the buffer and the
    // subtraction below from wrapping under zero.
    if (in.bad() || bytes.size() < kHeader + 4 ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return NavBakeRead::damaged;
    const std::uint8_t* h = bytes.data() + sizeof kMagic;
    const std::uint32_t size = get_u32(h + 12);
    // A 128-byte file has to state a payload of 100. Only when the lengths agree is the checksum
    // at kHeader + size read, so a false size cannot lead outside the buffer.
    if (std::size_t(size) != bytes.size() - kHeader - 4 ||
        get_u32(bytes.data() + kHeader + size) != crc(0, bytes.data(), kHeader + size))
        return NavBakeRead::damaged;
    if (get_u32(h) != kNavBakerVersion || get_u32(h + 4) != source) return NavBakeRead::stale;
    out.source = source;
    out.polygons = int(get_u32(h + 8));
    out.data.assign(bytes.begin() + kHeader, bytes.begin() + std::ptrdiff_t(kHeader + size));
    return NavBakeRead::ok;
}

bool write_nav_bake(const std::filesystem::path& file, const NavBake& bake, std::string& error) {
    std::vector<std::uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
    put_u32(bytes, kNavBakerVersion);
    put_u32(bytes, bake.source);
    put_u32(bytes, std::uint32_t(bake.polygons));
    put_u32(bytes, std::uint32_t(bake.data.size()));
    bytes.insert(bytes.end(), bake.data.begin(), bake.data.end());
    // Covers the magic and header as well as the payload, so it has to be appended last.
    put_u32(bytes, crc(0, bytes.data(), bytes.size()));
    // The bytes go to a neighbour such as level.nav.part, and the inner scope closes that stream
    // before the rename. Until then the former bake stays in place untouched.
    std::filesystem::path part = file;
    part += ".part";
    {
        std::ofstream o(part, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!o.flush()) {
            error = "cannot write " + part.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) {
        error = "cannot replace " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace kit
