/*
 * Writes and reads 8-bit RGBA PNG files, leaving compression and checksums to zlib. write_png()
 * puts a filter byte before each row, compresses the result into a single IDAT chunk and writes
 * the file under a temporary name before renaming it. read_png() loads the whole file, checks and
 * collects its chunks, inflates the joined IDAT data and passes the rows to unfilter(). Failures
 * return false with a reason through set_error(), and the reader's w, h and rgba change only on
 * success.
 */
#include "engine/png.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger images are never a screenshot of ours; the cap also keeps a damaged header from
// asking for gigabytes.
constexpr std::uint32_t kMaxSide = 16384;

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// PNG integers are stored high byte first, so shifts are used to give the same bytes on any
// machine: 800 (0x320) becomes 0, 0, 3, 0x20.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// The stored length counts the data alone, while the checksum covers the type and the data.
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
               std::size_t size) {
    put_u32(out, std::uint32_t(size));
    // Kept as an index because the inserts below may move the buffer.
    std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, out.data() + type_at, uInt(4 + size));
    put_u32(out, std::uint32_t(crc));
}

// Undoes the per-row filters (None, Sub, Up, Average, Paeth) in place; `rows` holds
// h * (1 + stride) bytes, each row led by its filter byte.
bool unfilter(std::vector<std::uint8_t>& rows, int w, int h, std::vector<std::uint8_t>& out,
              std::string* error) {
    const std::size_t stride = std::size_t(w) * 4;
    out.assign(stride * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = rows.data() + std::size_t(y) * (stride + 1);
        const std::uint8_t filter = in[0];
        ++in;
        std::uint8_t* row = out.data() + std::size_t(y) * stride;
        const std::uint8_t* up = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours come from the decoded output, not the filtered input: a is the same
            // channel one pixel to the left, b the byte above, c the one above a. Those outside
            // the image count as 0.
            const int a = i >= 4 ? row[i - 4] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= 4) ? up[i - 4] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4: {
                    // Paeth takes whichever neighbour lies nearest to a + b - c, with ties going
                    // to a, then b. For a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2
                    // and 6, so b is chosen.
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default:
                    set_error(error, "unknown row filter " + std::to_string(filter));
                    return false;
            }
            // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
            row[i] = std::uint8_t(in[i] + predictor);
        }
    }
    return true;
}

}  // namespace

bool write_png(const std::filesystem::path& path, int w, int h,
               const std::vector<std::uint8_t>& rgba_top_first, std::string* error) {
    // The signs are tested before the casts. The side limit also holds the raw rows to 65537 *
    // 16384 bytes, about 1 GiB, which fits the 32-bit chunk length.
    if (w <= 0 || h <= 0 || std::uint32_t(w) > kMaxSide || std::uint32_t(h) > kMaxSide) {
        set_error(error, "bad image size " + std::to_string(w) + "x" + std::to_string(h));
        return false;
    }
    const std::size_t stride = std::size_t(w) * 4;
    // The row iterators below depend on this exact size to stay inside the buffer.
    if (rgba_top_first.size() != stride * std::size_t(h)) {
        set_error(error, "pixel data is " + std::to_string(rgba_top_first.size()) +
                             " bytes, expected " + std::to_string(stride * std::size_t(h)));
        return false;
    }

    // Every row with filter None: screenshots are written rarely and this keeps the writer small.
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        auto row = rgba_top_first.begin() + std::ptrdiff_t(std::size_t(y) * stride);
        raw.insert(raw.end(), row, row + std::ptrdiff_t(stride));
    }
    // Goes into compress2 as the worst-case capacity and comes back as the real length. The vector
    // keeps its larger size, so the IDAT chunk must be given packed_size.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) {
        set_error(error, "zlib could not compress the image");
        return false;
    }

    std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
    std::uint8_t ihdr[13];
    const std::uint32_t dims[2] = {std::uint32_t(w), std::uint32_t(h)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            ihdr[i * 4 + b] = std::uint8_t(dims[i] >> (24 - 8 * b));
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 6;   // RGBA
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
    put_chunk(file, "IHDR", ihdr, sizeof ihdr);
    put_chunk(file, "IDAT", packed.data(), packed_size);
    put_chunk(file, "IEND", nullptr, 0);

    // Written beside the target and renamed, so a full disk never leaves a broken picture.
    std::filesystem::path temp = path;
    // Appends to the name itself, so shot.png becomes shot.png.part in the same folder and the
    // rename stays within one directory.
    temp += ".part";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            set_error(error, "cannot open " + temp.string() + " for writing");
            return false;
        }
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // Buffered bytes may fail only when they are pushed out, so the stream is tested after the
        // flush.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            set_error(error, "cannot write " + temp.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // A second code, so that the clean-up cannot overwrite the rename error reported below.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        set_error(error, "cannot move the image to " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool read_png(const std::filesystem::path& path, int& w, int& h, std::vector<std::uint8_t>& rgba,
              std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        set_error(error, "cannot open " + path.string());
        return false;
    }
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    // The length is tested first, since memcmp would read beyond a shorter file.
    if (file.size() < kSignature.size() ||
        std::memcmp(file.data(), kSignature.data(), kSignature.size()) != 0) {
        set_error(error, path.string() + " is not a PNG file");
        return false;
    }

    std::size_t at = kSignature.size();
    bool have_header = false, have_end = false;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> packed;
    while (!have_end) {
        // Twelve bytes is the smallest chunk: length, type and checksum with no data. This also
        // ends the loop for a file without an IEND. at never passes the file size, so the
        // subtraction cannot wrap.
        if (file.size() - at < 12) {
            set_error(error, path.string() + " is cut short");
            return false;
        }
        const std::uint32_t size = get_u32(&file[at]);
        // Written as a subtraction because adding an untested 32-bit size to at could overflow
        // where size_t is 32 bits.
        if (size > file.size() - at - 12) {
            set_error(error, path.string() + " has a chunk running past the end of the file");
            return false;
        }
        const std::uint8_t* type = &file[at + 4];
        const std::uint8_t* data = type + 4;
        const std::uint32_t stored_crc = get_u32(data + size);
        // The checksum is compared before any of the chunk's contents are used.
        if (std::uint32_t(crc32(0L, type, uInt(size + 4))) != stored_crc) {
            set_error(error, path.string() + " has a damaged chunk (checksum mismatch)");
            return false;
        }
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (size != 13) {
                set_error(error, path.string() + " has a malformed header");
                return false;
            }
            width = get_u32(data);
            height = get_u32(data + 4);
            if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                set_error(error,
                          path.string() +
                              " is not an 8-bit RGBA non-interlaced PNG (only those are read)");
                return false;
            }
            // These bounds make the later casts to int and the buffer size computed from the
            // header fit.
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
                set_error(error, path.string() + " has a bad size");
                return false;
            }
            have_header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // An image may be split over several IDAT chunks; together they form one zlib stream,
            // so they are joined before inflating.
            packed.insert(packed.end(), data, data + size);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            have_end = true;
        } else if (!(type[0] & 0x20)) {
            // Upper-case first letter: a chunk a reader must understand, and we do not.
            set_error(error, path.string() + " needs a PNG feature this reader lacks");
            return false;
        }
        // Steps over length, type, data and checksum: a 13-byte IHDR starting at offset 8 puts the
        // next chunk at 33.
        at += 12 + size;
    }
    if (!have_header || packed.empty()) {
        set_error(error, path.string() + " has no image data");
        return false;
    }

    // Each row has one filter byte before its pixels, so a 2 by 3 image needs (8 + 1) * 3 = 27
    // bytes.
    const std::size_t expected = (std::size_t(width) * 4 + 1) * height;
    std::vector<std::uint8_t> rows(expected);
    uLongf rows_size = uLongf(expected);
    const int z = uncompress(rows.data(), &rows_size, packed.data(), uLong(packed.size()));
    // A stream too long for the buffer makes uncompress fail, while one that is too short succeeds
    // with a smaller rows_size, so both are tested.
    if (z != Z_OK || rows_size != expected) {
        set_error(error, path.string() + " has damaged image data");
        return false;
    }
    std::vector<std::uint8_t> pixels;
    if (!unfilter(rows, int(width), int(height), pixels, error)) {
        // unfilter() does not know the path, so it is put in front of its message here.
        if (error) *error = path.string() + ": " + *error;
        return false;
    }
    w = int(width);
    h = int(height);
    rgba = std::move(pixels);
    return true;
}

}  // namespace engine
