/*
 * Checks the PNG writer and reader against each other and against files put together here byte by
 * byte. Generated pixels go out through write_png and back through read_png, while a small encoder
 * supplies what a round trip need not contain: all five row filters, an optional chunk and split
 * image data. The failure cases alter the bytes of a good file and expect read_png to refuse it
 * and leave its outputs alone. Files go into a temporary folder that is made before each test and
 * removed after it.
 */
#include "engine/png.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("zb_png_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::uint8_t> read_bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // These iterators take every byte from the stream buffer, where reading with >> would skip
        // whitespace.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// Fills w by h RGBA pixels, row 0 first, with values that depend on x and y, so that a shifted or
// mirrored pixel shows. Pixel (2, 1), for example, is 74, 53, 3, 252.
std::vector<std::uint8_t> gradient(int w, int h) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 37);
            p[1] = std::uint8_t(y * 53);
            p[2] = std::uint8_t(x ^ y);
            p[3] = std::uint8_t(255 - x - y);
        }
    return rgba;
}

// A PNG whose rows use the five row filters in turn, the way other encoders write them.
std::vector<std::uint8_t> filtered_png(int w, int h, const std::vector<std::uint8_t>& rgba) {
    const std::size_t stride = std::size_t(w) * 4;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // The row number modulo 5 picks the filter, so an image needs at least five rows to use
        // them all: none, left, above, average and Paeth. The filter's number is stored ahead of
        // its row.
        const int filter = y % 5;
        raw.push_back(std::uint8_t(filter));
        const std::uint8_t* row = &rgba[y * stride];
        const std::uint8_t* up = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Predictions use the unfiltered bytes of the pixel to the left, the one above and the
            // one above left, four bytes being one pixel. Neighbours outside the image count as 0.
            const int a = i >= 4 ? row[i - 4] : 0, b = up ? up[i] : 0;
            const int c = (up && i >= 4) ? up[i - 4] : 0;
            int pred = 0;
            if (filter == 1) pred = a;
            if (filter == 2) pred = b;
            if (filter == 3) pred = (a + b) / 2;
            if (filter == 4) {
                // Paeth takes whichever of left, above and above left is nearest to a + b - c,
                // ties going to left, then above. With a = 10, b = 20, c = 12, p is 18 and the
                // distances are 8, 2 and 6, so b is taken.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            // The difference is kept modulo 256: 5 minus 10 is stored as 251, and adding 10 back
            // wraps round to 5.
            raw.push_back(std::uint8_t(row[i] - pred));
        }
    }
    // compressBound gives the most room zlib may need; compress then sets size to the bytes really
    // used, hence the resize.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // PNG stores its numbers highest byte first, whatever the order of the machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (24 - 8 * i)));
    };
    // The length field counts the data alone, while the checksum covers type and data. That is why
    // the start is noted after the length is written and 4 is added to the size.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        u32(std::uint32_t(data.size()));
        const std::size_t at = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        u32(std::uint32_t(crc32(0L, &out[at], uInt(data.size() + 4))));
    };
    // Width and height get one byte each, so this encoder only suits images up to 255 pixels a
    // side. The 8 and 6 mean 8 bits a channel and RGBA.
    chunk("IHDR", {0, 0, 0, std::uint8_t(w), 0, 0, 0, std::uint8_t(h), 8, 6, 0, 0, 0});
    chunk("tEXt", {'k', 0, 'v'});  // an optional chunk a reader may skip
    // Image data split over two chunks, as large files are.
    const std::size_t half = packed.size() / 2;
    chunk("IDAT", {packed.begin(), packed.begin() + std::ptrdiff_t(half)});
    chunk("IDAT", {packed.begin() + std::ptrdiff_t(half), packed.end()});
    chunk("IEND", {});
    return out;
}

TEST_F(PngTest, RoundTripKeepsEveryPixelAndRowOrder) {
    // Not square, so a swapped width and height or flipped rows would show.
    const int w = 7, h = 3;
    const auto pixels = gradient(w, h);
    const fs::path file = dir_ / "shot.png";
    std::string error;
    ASSERT_TRUE(engine::write_png(file, w, h, pixels, &error)) << error;
    EXPECT_FALSE(fs::exists(dir_ / "shot.png.part"));

    int rw = 0, rh = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(engine::read_png(file, rw, rh, back, &error)) << error;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(back, pixels);

    // The file starts with the PNG signature and an IHDR saying 8-bit RGBA, which other tools need.
    const auto bytes = read_bytes(file);
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk, so the offsets below are
    // in range.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    // IHDR data begins at offset 16 with four bytes each for width and height, which puts bit
    // depth at 24 and colour type at 25.
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
}

TEST_F(PngTest, ReadsEveryRowFilterAndSplitImageData) {
    // Ten rows go through the five filters twice.
    const int w = 6, h = 10;
    const auto pixels = gradient(w, h);
    const fs::path p = dir_ / "filtered.png";
    write_bytes(p, filtered_png(w, h, pixels));
    int rw = 0, rh = 0;
    std::vector<std::uint8_t> back;
    std::string error;
    ASSERT_TRUE(engine::read_png(p, rw, rh, back, &error)) << error;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(back, pixels);
}

TEST_F(PngTest, WriteRejectsWrongSizesAndUnwritablePlaces) {
    std::string error;
    // 4 by 4 pixels of 4 bytes need 64, and only 10 are given.
    EXPECT_FALSE(engine::write_png(dir_ / "a.png", 4, 4, std::vector<std::uint8_t>(10), &error));
    EXPECT_NE(error.find("expected 64"), std::string::npos) << error;
    EXPECT_FALSE(engine::write_png(dir_ / "b.png", 0, 4, {}, &error));
    EXPECT_FALSE(engine::write_png(dir_ / "no_such_dir" / "c.png", 1, 1, {1, 2, 3, 4}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir_ / "a.png"));
}

TEST_F(PngTest, ReadRejectsGarbageDamageAndOtherKinds) {
    const fs::path good = dir_ / "good.png";
    ASSERT_TRUE(engine::write_png(good, 5, 4, gradient(5, 4)));
    const auto bytes = read_bytes(good);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG"});
    cases.push_back({"empty", {}, "not a PNG"});
    // Takes off the 12-byte IEND chunk and the last 8 bytes of what precedes it.
    cases.push_back({"cut", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 20), ""});
    auto flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x40;  // inside the image data
    cases.push_back({"bit flip", flipped, "checksum"});

    // A valid 8-bit RGB (no alpha) file: well-formed, but not a kind we read.
    auto rgb = bytes;
    rgb[25] = 2;
    // The checksum covers 17 bytes from offset 12, the type and 13 bytes of data, and is stored at
    // 29. Without redoing it the file would be refused for its checksum, and the check of the
    // colour type would go untested.
    const uLong crc = crc32(0L, rgb.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        rgb[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    cases.push_back({"rgb", rgb, "8-bit RGBA"});

    for (const Case& c : cases) {
        const fs::path p = dir_ / (std::string(c.name) + ".png");
        write_bytes(p, c.bytes);
        // Sizes no image can have, so a write to them on a failing path is noticed below.
        int w = -1, h = -1;
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_FALSE(engine::read_png(p, w, h, out, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(w, -1) << c.name;  // outputs untouched on failure
        EXPECT_TRUE(out.empty()) << c.name;
    }

    int w = 0, h = 0;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(engine::read_png(dir_ / "missing.png", w, h, out, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
