/*
 * Tests the conversion between device-independent bitmaps and PNG in both directions. The tests
 * build DIBs by hand in several layouts, turn them into PNG and decode the PNG back to RGBA to
 * compare pixels. They also check the error each malformed bitmap is refused with. In the other
 * direction, PNGs are written with libpng's simplified API in several sample formats, converted to
 * a DIB, and single pixels are read straight out of the result. A round trip and the wrapping of a
 * DIB in a BMP file close the file.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/dib_png.hpp"
#include "imaging/png_codec.hpp"

namespace nookpane::desktop {
namespace {

using imaging::Picture;

// Writes `v` little-endian at byte `at`, the byte order of every DIB header field. The caller must
// have sized `b` to hold four bytes there.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A DIB of `rows` (top row first, each pixel RGBA) in the given layout.
struct DibSpec {
    int bits = 24;
    bool top_down = false;
    std::uint32_t header = 40;
    std::uint32_t compression = 0;
};

// Header fields sit at their BITMAPINFOHEADER offsets: size at 0, width at 4, height at 8, planes
// at 12, bit count at 14 and compression at 16. The remaining header bytes stay zero.
Bytes make_dib(const DibSpec& s, std::uint32_t w, const std::vector<std::vector<std::uint32_t>>& rows) {
    const std::uint32_t h = static_cast<std::uint32_t>(rows.size());
    // Each row is rounded up to a multiple of four bytes. At width 3 and 24 bits that is (72 + 31)
    // / 32 * 4 = 12 bytes: 9 bytes of pixels and 3 of padding.
    const std::size_t stride = (w * s.bits + 31) / 32 * 4;
    // Bitfield compression (3) with a header shorter than 56 bytes leaves room for three 4-byte
    // masks after the header. The masks are left as zeros.
    const std::size_t masks = s.compression == 3 && s.header < 56 ? 12 : 0;
    Bytes b(s.header + masks + stride * h, 0);
    put32(b, 0, s.header);
    put32(b, 4, w);
    // A top-down bitmap stores its height as a negative number, here written as its
    // two's-complement bits.
    put32(b, 8, s.top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
    b[12] = 1;
    b[14] = static_cast<std::uint8_t>(s.bits);
    put32(b, 16, s.compression);
    for (std::uint32_t y = 0; y < h; ++y) {
        // A bottom-up bitmap keeps the top row last, so picture row y goes to stored row h - 1 -
        // y.
        const std::uint32_t stored = s.top_down ? y : h - 1 - y;
        std::uint8_t* out = b.data() + s.header + masks + stored * stride;
        for (std::uint32_t x = 0; x < w; ++x, out += s.bits / 8) {
            const std::uint32_t rgba = rows[y][x];
            // Test pixels are packed as 0xRRGGBBAA, and the DIB stores them as blue, green, red
            // and then, for 32 bits only, alpha.
            out[0] = (rgba >> 8) & 0xFF;   // blue
            out[1] = (rgba >> 16) & 0xFF;  // green
            out[2] = (rgba >> 24) & 0xFF;  // red
            if (s.bits == 32) out[3] = rgba & 0xFF;
        }
    }
    return b;
}

// Packs the decoded RGBA bytes back into 0xRRGGBBAA, so results compare directly with kRows.
std::vector<std::uint32_t> pixels_of(const Picture& p) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        out.push_back(std::uint32_t(p.rgba[i]) << 24 | p.rgba[i + 1] << 16 | p.rgba[i + 2] << 8 | p.rgba[i + 3]);
    }
    return out;
}

// A PNG that fails to decode is reported as a test failure. The empty Picture returned then makes
// the caller's comparisons fail instead of reading past the end.
Picture decoded(const Bytes& png) {
    auto p = imaging::decode_png(png);
    EXPECT_TRUE(p) << (p ? "" : p.error());
    return p ? *p : Picture{};
}

// Three pixels a row (an odd width, so 24-bit rows carry padding) and two rows.
const std::vector<std::vector<std::uint32_t>> kRows = {
    {0xFF000080u, 0x00FF00FFu, 0x0000FF40u},
    {0x11223344u, 0x556677FFu, 0x8899AA01u},
};

// A 24-bit DIB carries no alpha, so its expected pixels are the same colours made fully opaque.
std::vector<std::uint32_t> opaque(std::vector<std::uint32_t> v) {
    for (auto& p : v) p |= 0xFF;
    return v;
}

TEST(DibToPng, ReadsEveryLayout) {
    const std::vector<std::uint32_t> flat = {kRows[0][0], kRows[0][1], kRows[0][2], kRows[1][0], kRows[1][1], kRows[1][2]};
    struct Case {
        const char* name;
        DibSpec spec;
        std::vector<std::uint32_t> want;
    };
    // Each spec lists bit count, top-down, header size and compression in that order; fields left
    // out keep their defaults.
    const Case cases[] = {
        {"24-bit bottom-up", {24, false}, opaque(flat)},
        {"24-bit top-down", {24, true}, opaque(flat)},
        {"32-bit bottom-up keeps alpha", {32, false}, flat},
        {"32-bit top-down keeps alpha", {32, true}, flat},
        {"32-bit bitfields after a short header", {32, false, 40, 3}, flat},
        {"32-bit bitfields in a V5 header", {32, true, 124, 3}, flat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto png = dib_to_png(make_dib(c.spec, 3, kRows));
        ASSERT_TRUE(png) << png.error();
        const Picture p = decoded(*png);
        EXPECT_EQ(p.width, 3u);
        EXPECT_EQ(p.height, 2u);
        EXPECT_EQ(pixels_of(p), c.want);
    }
}

// All alpha bytes are 0 here, so the alpha channel is treated as unused and every pixel reads
// opaque rather than invisible.
TEST(DibToPng, ThirtyTwoBitsWithNoAlphaAnywhereReadOpaque) {
    const std::vector<std::vector<std::uint32_t>> rows = {{0x10203000u, 0x40506000u}};
    auto png = dib_to_png(make_dib({32, false}, 2, rows));
    ASSERT_TRUE(png);
    EXPECT_EQ(pixels_of(decoded(*png)), (std::vector<std::uint32_t>{0x102030FFu, 0x405060FFu}));
}

TEST(DibToPng, RefusesBadBitmapsInOrder) {
    Bytes good = make_dib({24, false}, 3, kRows);
    // Copies the good bitmap, overwrites one 32-bit field and optionally truncates it. The good
    // bitmap is 40 header bytes plus 2 rows of 12, so 64 bytes.
    auto with = [&](std::size_t at, std::uint32_t v, std::size_t size = 0) {
        Bytes b = good;
        put32(b, at, v);
        if (size) b.resize(size);
        return b;
    };
    Bytes bits16 = good;
    bits16[14] = 16;
    struct Case {
        Bytes dib;
        std::string error;
    };
    // The cases follow the order in which the checks fail: overall size, header size, dimensions,
    // bit count, compression and then the pixel data.
    const Case cases[] = {
        {Bytes(39, 0), "DIB too small"},
        {with(0, 39), "bad BITMAPINFOHEADER"},
        {with(0, 4000), "bad BITMAPINFOHEADER"},
        {with(4, 0), "invalid DIB dimensions"},
        {with(4, 0xFFFFFFFFu), "invalid DIB dimensions"},
        {with(8, 0), "invalid DIB dimensions"},
        {bits16, "unsupported DIB bit count 16"},
        {with(16, 1), "unsupported DIB compression"},
        {with(0, 40, 40), "DIB missing pixels"},
        {with(0, 40, good.size() - 1), "DIB pixel buffer short"},
        // A huge width against a tiny block is caught by the size check, never by a wrapped multiplication.
        {with(4, 0x7FFFFFFFu), "DIB pixel buffer short"},
        {with(8, 0x80000000u), "DIB pixel buffer short"},
    };
    for (const auto& c : cases) {
        auto png = dib_to_png(c.dib);
        ASSERT_FALSE(png) << c.error;
        EXPECT_EQ(png.error(), c.error);
    }
}

// libpng's simplified API is used in two passes: the first call asks for the encoded size, the
// second writes into a buffer of that size. The final size may be smaller, hence the resize.
Bytes write_png(png_uint_32 format, std::uint32_t w, std::uint32_t h, const void* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr));
    out.resize(size);
    return out;
}

// The B, G, R, A bytes of DIB pixel (x, y) counted from the top of the picture.
std::vector<int> dib_pixel(const Bytes& dib, std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y) {
    // Assumes a 40-byte header followed by 32-bit rows stored bottom-up, which is the layout
    // png_to_dib produces.
    const std::uint8_t* p = dib.data() + 40 + (std::size_t(h - 1 - y) * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(PngToDib, WritesAnOpaqueBottomUpBitmapOverWhite) {
    // The four pixels are opaque red, blue at alpha 128, a colour at alpha 0 and opaque green.
    Picture p{2, 2, {255, 0, 0, 255, 0, 0, 255, 128, 10, 20, 30, 0, 0, 255, 0, 255}};
    auto dib = png_to_dib(*imaging::encode_rgba_png(p));
    ASSERT_TRUE(dib) << dib.error();
    // 40 header bytes plus 2 × 2 pixels of 4 bytes each.
    ASSERT_EQ(dib->size(), 40u + 16u);
    const std::vector<int> header(dib->begin(), dib->begin() + 24);
    // The header holds size 40, width 2, a positive height of 2 (so bottom-up), 1 plane, 32 bits,
    // no compression and an image size of 16 bytes.
    EXPECT_EQ(header, (std::vector<int>{40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 16, 0, 0, 0}));
    EXPECT_EQ(dib_pixel(*dib, 2, 2, 0, 0), (std::vector<int>{0, 0, 255, 255}));
    // Half-covered blue over white: ⌊(127·255 + 128·c) / 255⌋ per channel.
    EXPECT_EQ(dib_pixel(*dib, 2, 2, 1, 0), (std::vector<int>{255, 127, 127, 255}));
    // The pixel with alpha 0 keeps none of its colour and comes out as plain white.
    EXPECT_EQ(dib_pixel(*dib, 2, 2, 0, 1), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(dib_pixel(*dib, 2, 2, 1, 1), (std::vector<int>{0, 255, 0, 255}));
}

TEST(PngToDib, ExpandsGreyAlphaAndSixteenBitSamples) {
    const std::uint8_t grey_alpha[] = {200, 255, 100, 0};
    // Grey 200 at full alpha stays 200 in every channel. Grey 100 at alpha 0 becomes white.
    auto ga = png_to_dib(write_png(PNG_FORMAT_GA, 2, 1, grey_alpha));
    ASSERT_TRUE(ga) << ga.error();
    EXPECT_EQ(dib_pixel(*ga, 2, 1, 0, 0), (std::vector<int>{200, 200, 200, 255}));
    EXPECT_EQ(dib_pixel(*ga, 2, 1, 1, 0), (std::vector<int>{255, 255, 255, 255}));

    const std::uint16_t deep[] = {0x1234, 0xFEDC};
    // The expected bytes are the high bytes of the 16-bit samples: 0x1234 gives 0x12 and 0xFEDC
    // gives 0xFE.
    auto sixteen = png_to_dib(write_png(PNG_FORMAT_LINEAR_Y, 2, 1, deep));
    ASSERT_TRUE(sixteen) << sixteen.error();
    EXPECT_EQ(dib_pixel(*sixteen, 2, 1, 0, 0), (std::vector<int>{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(dib_pixel(*sixteen, 2, 1, 1, 0), (std::vector<int>{0xFE, 0xFE, 0xFE, 255}));
}

TEST(PngToDib, RoundTripsAnOpaquePictureAndRefusesNonsense) {
    // Five pixels a row is an odd width, and every pixel is opaque, so compositing over white
    // changes nothing and the round trip must match exactly.
    Picture p{5, 3, {}};
    for (std::uint32_t i = 0; i < 15; ++i) p.rgba.insert(p.rgba.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i), 7, 255});
    auto dib = png_to_dib(*imaging::encode_rgba_png(p));
    ASSERT_TRUE(dib);
    auto back = dib_to_png(*dib);
    ASSERT_TRUE(back);
    EXPECT_EQ(decoded(*back).rgba, p.rgba);

    auto bmp = dib_to_bmp_file(*dib);
    EXPECT_EQ(bmp[0], 'B');
    // 54 is the 14-byte file header plus the 40-byte info header.
    EXPECT_EQ(bmp[10], 54);  // pixels right after both headers
    auto inner = bmp_file_dib(bmp);
    EXPECT_EQ(Bytes(inner.begin(), inner.end()), *dib);
    // A file too short for its own header yields an empty DIB.
    EXPECT_TRUE(bmp_file_dib(Bytes{'B', 'M', 0}).empty());

    auto junk = png_to_dib(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_FALSE(junk);
    // Bytes that are no PNG are refused with libpng's header-reading error as the message prefix.
    EXPECT_EQ(junk.error().rfind("png read_info: ", 0), 0u) << junk.error();
}

}  // namespace
}  // namespace nookpane::desktop
