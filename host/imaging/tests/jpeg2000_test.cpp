#include <gtest/gtest.h>

#include <openjpeg.h>

#include <random>

#include "fixtures.hpp"
#include "imaging/general_decoder.hpp"
#include "imaging/image_decode.hpp"
#include "imaging/png_codec.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::imaging {
namespace {

using namespace fixtures;
using Bytes = fixtures::Bytes;
using Rgba = std::array<int, 4>;

Rgba pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* px = p.rgba.data() + (std::size_t(y) * p.width + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

Picture through_host(const Bytes& bytes, std::string_view hint) {
    const auto png = decode_image_bytes(bytes, hint);
    EXPECT_TRUE(png) << png.error();
    if (!png) return {};
    return decode_png(*png).value();
}

Rgba expect_near(const Rgba& got, const Rgba& want, int tolerance = 0) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
    return got;
}

// Every layout a picture can come in, each checked at a few pixels against what its samples mean.
TEST(DecodeJpeg2000, ReadsEachLayout) {
    const auto eight = [](std::uint32_t c, std::uint32_t x, std::uint32_t y) { return int((c * 60 + x * 20 + y * 3) & 255); };
    struct Case {
        const char* name;
        const char* hint;
        Bytes bytes;
        std::vector<std::pair<std::array<std::uint32_t, 2>, Rgba>> expected;
    } cases[] = {
        {"rgb code stream", "j2k", jpeg2000(false, 9, 7, OPJ_CLRSPC_SRGB, {{}, {}, {}}, eight),
         {{{0, 0}, {0, 60, 120, 255}}, {{8, 6}, {178, 238, 42, 255}}}},
        {"rgba file with its alpha marked", "jp2",
         jpeg2000(true, 5, 4, OPJ_CLRSPC_SRGB, {{}, {}, {}, {.is_alpha = true}}, eight),
         {{{4, 3}, {89, 149, 209, 13}}}},
        {"16-bit grey file", "JP2",
         jpeg2000(true, 4, 3, OPJ_CLRSPC_GRAY, {{.precision = 16}},
                  [](std::uint32_t, std::uint32_t x, std::uint32_t y) { return int(x * 20000 + y * 100); }),
         {{{0, 0}, {0, 0, 0, 255}}, {{3, 2}, {234, 234, 234, 255}}}},
        {"grey with alpha", "j2c",
         jpeg2000(false, 3, 3, OPJ_CLRSPC_GRAY, {{}, {}},
                  [](std::uint32_t c, std::uint32_t x, std::uint32_t) { return c ? 128 : int(x * 100); }),
         {{{2, 1}, {200, 200, 200, 128}}}},
        {"signed samples", "",
         jpeg2000(false, 2, 1, OPJ_CLRSPC_GRAY, {{.is_signed = true}},
                  [](std::uint32_t, std::uint32_t x, std::uint32_t) { return x ? 127 : -128; }),
         {{{0, 0}, {0, 0, 0, 255}}, {{1, 0}, {255, 255, 255, 255}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = through_host(c.bytes, c.hint);
        ASSERT_FALSE(p.rgba.empty());
        for (const auto& [at, want] : c.expected) expect_near(pixel(p, at[0], at[1]), want);
    }
}

// Luma at full size and chroma on a half grid (odd sides, so the last chroma column covers one pixel): the
// left four columns take the red chroma and the rest the cyan, in a file that says sYCC and in a bare stream
// that says nothing.
TEST(DecodeJpeg2000, SubsampledChromaIsSpreadAndConverted) {
    const auto red_then_cyan = [](std::uint32_t c, std::uint32_t x, std::uint32_t) {
        const bool red = c == 0 ? x < 4 : x < 2;
        static constexpr int kRed[3] = {76, 85, 255}, kCyan[3] = {179, 171, 1};
        return red ? kRed[c] : kCyan[c];
    };
    const std::vector<Jpeg2000Component> yuv420 = {{}, {.dx = 2, .dy = 2}, {.dx = 2, .dy = 2}};
    for (const bool container : {true, false}) {
        SCOPED_TRACE(container ? "jp2" : "j2k");
        const Bytes bytes = jpeg2000(container, 7, 5, container ? OPJ_CLRSPC_SYCC : OPJ_CLRSPC_UNSPECIFIED, yuv420,
                                     red_then_cyan);
        const Picture p = through_host(bytes, "");
        ASSERT_EQ(p.width, 7u);
        ASSERT_EQ(p.height, 5u);
        expect_near(pixel(p, 3, 4), {254, 0, 0, 255}, 2);
        expect_near(pixel(p, 4, 0), {0, 255, 255, 255}, 2);
        expect_near(pixel(p, 6, 4), {0, 255, 255, 255}, 2);
    }
}

// Broken files never crash: cut short or with bytes changed, each either decodes or ends in the import's error.
TEST(DecodeJpeg2000, BrokenFilesGiveErrors) {
    const auto gradient_rgba = [](std::uint32_t c, std::uint32_t x, std::uint32_t y) { return int((c * 50 + x * 7 + y * 11) & 255); };
    const std::vector<Jpeg2000Component> rgba = {{}, {}, {}, {.is_alpha = true}};
    const Bytes sources[] = {jpeg2000(true, 40, 30, OPJ_CLRSPC_SRGB, rgba, gradient_rgba),
                             jpeg2000(false, 40, 30, OPJ_CLRSPC_SRGB, rgba, gradient_rgba)};
    std::mt19937 random(7);
    for (const Bytes& source : sources) {
        std::vector<Bytes> broken;
        for (std::size_t n = 1; n < source.size(); n += 1 + n / 8) broken.emplace_back(source.begin(), source.begin() + n);
        for (int i = 0; i < 60; ++i) {
            Bytes b = source;
            for (int k = 0; k < 3; ++k) b[12 + random() % (b.size() - 12)] ^= std::uint8_t(1 + random() % 255);
            broken.push_back(std::move(b));
        }
        for (const Bytes& b : broken) {
            const auto png = decode_image_bytes(b, "jp2");
            if (!png) {
                EXPECT_TRUE(png.error().starts_with("unsupported or undecodable image format")) << png.error();
            }
        }
        // A header cut short is an error of the decoder itself, never an empty picture.
        const auto head = decode_jpeg2000(Bytes(source.begin(), source.begin() + 20));
        ASSERT_FALSE(head);
        EXPECT_TRUE(head.error().starts_with("jpeg 2000")) << head.error();
    }
}

// A code stream whose header claims 100000 × 100000 pixels is refused before the library allocates them.
TEST(DecodeJpeg2000, HugeHeaderIsRefused) {
    Bytes b = jpeg2000(false, 8, 8, OPJ_CLRSPC_GRAY, {{}}, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 9; });
    // The size marker follows the start marker: image size at 8 and 12, tile size at 24 and 28.
    ASSERT_EQ(b[2], 0xFF);
    ASSERT_EQ(b[3], 0x51);
    for (int at : {8, 12, 24, 28}) {
        const Bytes v = big_endian(100000, 4);
        std::copy(v.begin(), v.end(), b.begin() + at);
    }
    const auto picture = decode_jpeg2000(b);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error(), "image too large: 100000x100000");
}

TEST(DecodeJpeg2000, ImportsAFileByItsName) {
    TempTree tmp;
    const auto path = tmp.root / "scan.jp2";
    write_file(path, jpeg2000(true, 3, 2, OPJ_CLRSPC_SRGB, {{}, {}, {}},
                              [](std::uint32_t c, std::uint32_t, std::uint32_t) { return c == 1 ? 200 : 10; }));
    const auto png = rasterize_image_file(path.string(), std::string(".JP2 "));
    ASSERT_TRUE(png) << png.error();
    const Picture p = decode_png(*png).value();
    EXPECT_EQ(p.width, 3u);
    EXPECT_EQ(pixel(p, 2, 1), (Rgba{10, 200, 10, 255}));
}

}  // namespace
}  // namespace nookpane::imaging
