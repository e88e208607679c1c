/*
 * Tests of the image import. rasterize_image_file and decode_image_bytes are fed files built in
 * the test, and their PNG answers are decoded back with decode_png so sizes and pixels can be
 * checked. The cases cover routing by hint and content, the SVG size cap, each general-decoder
 * family, PSD compositing, a JPEG XL file made by the external cjxl tool, and headers that claim
 * huge sizes. The helpers above the tests turn an expected PNG into a Picture and index its RGBA
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <ImfRgbaFile.h>
#include <webp/encode.h>

#include "fixtures.hpp"
#include "imaging/general_decoder.hpp"
#include "imaging/image_decode.hpp"
#include "imaging/png_codec.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::imaging {
namespace {

using namespace fixtures;

// Turns an import's result into pixels and records a test failure for an error at either step. On
// failure it returns an empty Picture, so the caller's size checks fail instead of crashing.
Picture decoded(const std::expected<PngBytes, std::string>& png) {
    EXPECT_TRUE(png) << png.error();
    if (!png) return {};
    auto p = decode_png(*png);
    EXPECT_TRUE(p) << p.error();
    return p ? *p : Picture{};
}

// Address of pixel (x, y) in the row-major RGBA buffer, at 4 bytes a pixel. In an 8-wide picture,
// (1, 1) starts at byte (1 × 8 + 1) × 4 = 36. There is no bounds check, so the caller must keep x
// and y inside the picture.
const std::uint8_t* pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
    return p.rgba.data() + (std::size_t(y) * p.width + x) * 4;
}

// An SVG document of w × h user units. The default body fills it with red at opacity 0.5, which
// the SVG test reads back as alpha near 128.
std::string svg(int w, int h, std::string_view body = R"(<rect width="100%" height="100%" fill="red" fill-opacity="0.5"/>)") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\">" + std::string(body) + "</svg>";
}

// The cases show whitespace around the hint and leading dots being stripped and the rest
// lowercased; no hint gives the empty string.
TEST(NormalizeHint, TrimsDotsAndCase) {
    EXPECT_EQ(normalize_hint(std::nullopt), "");
    EXPECT_EQ(normalize_hint(" .SVG "), "svg");
    EXPECT_EQ(normalize_hint("..Jpg"), "jpg");
    EXPECT_EQ(normalize_hint("\tCR2\n"), "cr2");
}

// Which decoder a file reaches, by hint and content, and the size or error text it ends with.
TEST(DecodeImageFile, RoutesByHintAndContent) {
    // One import: the bytes written to a file, the hint passed along, and either the expected size
    // or the start of the expected error text.
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
        std::optional<std::string> hint;
        std::uint32_t width, height;  // 0 × 0: an error is expected
        std::string error_prefix;
    };
    const fixtures::Bytes xpm = text("/* XPM */\nstatic char *x[] = {\"2 1 2 1\", \"a c #FF0000\", \"b c #0000FF\", \"ab\"};\n");
    const Case cases[] = {
        {"png named jpg", png(gradient(3, 2)), "jpg", 3, 2, ""},
        {"svgz by hint", gzip(text(svg(10, 5))), " .SVG ", 10, 5, ""},
        {"svg by content", text("  \n" + svg(10, 5)), std::nullopt, 10, 5, ""},
        {"xpm by hint through the raw fallback", xpm, "xpm", 2, 1, ""},
        {"xbm by hint through the raw fallback",
         text("#define x_width 8\n#define x_height 2\nstatic char x_bits[] = {\n   0x01, 0x80 };\n"), "xbm", 8, 2, ""},
        {"pam by content", text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n12345678"),
         std::nullopt, 2, 1, ""},
        {"xml that is not svg", text("<?xml version=\"1.0\"?><note>hi</note>"), std::nullopt, 0, 0,
         "unsupported or undecodable image format (pixbuf "},
        {"one byte", fixtures::Bytes{0x42}, std::nullopt, 0, 0, "unsupported or undecodable image format (pixbuf "},
        {"empty", fixtures::Bytes{}, "png", 0, 0, "empty image bytes"},
    };
    // Every case reuses one file name, so each write replaces the previous case's bytes.
    TempTree tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = tmp.root / "in.bin";
        write_file(path, c.bytes);
        const auto png_bytes = rasterize_image_file(path.string(), c.hint);
        // A zero width marks a case that must end in an error.
        if (c.width == 0) {
            ASSERT_FALSE(png_bytes);
            EXPECT_TRUE(png_bytes.error().starts_with(c.error_prefix)) << png_bytes.error();
            // Pixbuf errors end with a detail in parentheses, so their text must also close with
            // ')'. The "empty image bytes" error has no such detail.
            if (!c.error_prefix.ends_with("bytes")) {
                EXPECT_TRUE(png_bytes.error().ends_with(")"));
            }
            continue;
        }
        const Picture p = decoded(png_bytes);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
    // A path that does not exist fails at reading, with its own prefix rather than a format error.
    EXPECT_TRUE(rasterize_image_file((tmp.root / "missing").string(), std::nullopt).error().starts_with("read image file: "));
}

// 10000 × 5000 is scaled so its longer side is 4096 and the 2:1 ratio is kept: 5000 × 4096 / 10000
// = 2048. Pixel (100, 100) lies inside the rect, so it must be full red with about half alpha.
// Premultiplied colour would give red near 128 instead of 255.
TEST(DecodeSvg, CapsTheLongerSideAndKeepsStraightAlpha) {
    const Picture big = decoded(decode_image_bytes(text(svg(10000, 5000)), "svg"));
    EXPECT_EQ(big.width, 4096u);
    EXPECT_EQ(big.height, 2048u);
    const std::uint8_t* px = pixel(big, 100, 100);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_NEAR(px[3], 128, 1);
}

TEST(DecodeGeneral, ReadsEachFamily) {
    TempTree tmp;
    // OpenEXR: linear 0.5 becomes sRGB 188.
    const auto exr_path = tmp.root / "a.exr";
    {
        // Eight half-grey opaque pixels, written as a 4 × 2 file whose buffer rows are 4 pixels
        // apart.
        std::vector<Imf::Rgba> px(4 * 2, Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
        Imf::RgbaOutputFile out(exr_path.c_str(), 4, 2, Imf::WRITE_RGBA);
        out.setFrameBuffer(px.data(), 1, 4);
        out.writePixels(2);
    }
    // An empty hint leaves the choice of decoder to the content.
    const Picture exr = decoded(decode_image_bytes(read_file(exr_path), ""));
    ASSERT_EQ(exr.width, 4u);
    EXPECT_NEAR(pixel(exr, 1, 1)[0], 188, 1);

    const Picture src = gradient(8, 6);
    std::uint8_t* webp_out = nullptr;
    // The encoding is lossless, so decoded pixels can be compared exactly with the source. Stride
    // 32 is 8 pixels × 4 bytes.
    const std::size_t webp_size = WebPEncodeLosslessRGBA(src.rgba.data(), 8, 6, 32, &webp_out);
    const fixtures::Bytes webp(webp_out, webp_out + webp_size);
    WebPFree(webp_out);

    // A hand-made 1 × 1 GIF written out byte by byte; its one pixel is checked for transparency at
    // the end of the test.
    const fixtures::Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0, '!', 0xF9, 4, 1,
                       0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
        std::uint32_t w, h;
    } cases[] = {{"jpeg", jpeg(gradient(16, 9)), 16, 9}, {"webp", webp, 8, 6}, {"gif", gif, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = decoded(decode_image_bytes(c.bytes, ""));
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
    }
    // decode_general is called directly, without the PNG round trip. Its first byte, the red of
    // pixel (0, 0), must equal the source's.
    EXPECT_EQ(*decode_general(webp).value().rgba.data(), src.rgba[0]);
    EXPECT_EQ(decode_general(gif).value().rgba[3], 0);  // the transparent index stays transparent
}

TEST(DecodePsd, CompositesPlanesAndTakesTheWhiteMatteOut) {
    // 2 × 1 RGB with alpha: an opaque red pixel and a half-transparent blue one matted against white.
    const fixtures::Bytes planes = {255, 127, 0, 127, 0, 255, 255, 128};
    // With no resources, the planes follow one another at two bytes each: red 255, 127, then green
    // 0, 127, blue 0, 255 and alpha 255, 128. For the second pixel, taking out the white matte
    // gives (127 − 255 × 127/255) = 0 for red and green, and blue stays 255.
    const Picture p = decoded(decode_image_bytes(psd(1, 2, 1, 4, 8, 3, {}, planes), ""));
    ASSERT_EQ(p.width, 2u);
    EXPECT_EQ(std::vector<int>(pixel(p, 0, 0), pixel(p, 0, 0) + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(pixel(p, 1, 0), pixel(p, 1, 0) + 4), (std::vector<int>{0, 0, 255, 128}));
    // 16-bit grey in a large-document file.
    const Picture grey = decoded(decode_image_bytes(psd(2, 1, 1, 1, 16, 1, {}, {0x80, 0x00}), "psd"));
    EXPECT_EQ(pixel(grey, 0, 0)[0], 127);
    EXPECT_EQ(pixel(grey, 0, 0)[3], 255);
}

// The cjxl tool must be on PATH. Distance 0.2 is lossy, so each byte may differ from the source by
// up to 3.
TEST(DecodeJxl, LossyFileMatchesItsSource) {
    TempTree tmp;
    const Picture src = gradient(64, 48);
    write_file(tmp.root / "src.png", png(src));
    const std::string cmd = "cjxl --quiet -d 0.2 '" + (tmp.root / "src.png").string() + "' '" +
                            (tmp.root / "out.jxl").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "cjxl (libjxl-tools) is needed";
    const Picture p = decoded(rasterize_image_file((tmp.root / "out.jxl").string(), std::nullopt));
    ASSERT_EQ(p.width, 64u);
    ASSERT_EQ(p.height, 48u);
    int worst = 0;
    // The largest difference over every RGBA byte. The sizes were asserted equal, so the indexes
    // line up.
    for (std::size_t i = 0; i < p.rgba.size(); ++i) worst = std::max(worst, std::abs(int(p.rgba[i]) - int(src.rgba[i])));
    EXPECT_LE(worst, 3);
}

// Headers that claim 100000 × 100000 pixels end in an error before anything that size is allocated.
TEST(DecodeBudget, HugeHeadersGiveErrors) {
    // Offsets 16 and 20 hold the width and height of the PNG's first chunk, the image header. Only
    // those words are changed.
    fixtures::Bytes png_head = png(gradient(1, 1));
    for (int at : {16, 20}) {
        const fixtures::Bytes v = big_endian(100000, 4);
        std::copy(v.begin(), v.end(), png_head.begin() + at);
    }
    // A QOI header that claims 100000 × 100000 and has no pixel data of that size.
    fixtures::Bytes qoi = text("qoif");
    for (int i = 0; i < 2; ++i) {
        const fixtures::Bytes v = big_endian(100000, 4);
        qoi.insert(qoi.end(), v.begin(), v.end());
    }
    qoi.insert(qoi.end(), {4, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    // A 128-byte DDS header: magic, header size 124 at offset 4, then height and width at offsets
    // 12 and 16.
    fixtures::Bytes dds = text("DDS ");
    dds.resize(128, 0);
    dds[4] = 124;
    for (int at : {12, 16}) dds[at] = 0xA0, dds[at + 1] = 0x86, dds[at + 2] = 0x01;  // 100000, little-endian
    fixtures::Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                  0, 1, 4, 0, 1, 0, 0, 0, 0xA0, 0x86, 0x01, 0,   // ImageWidth
                  1, 1, 4, 0, 1, 0, 0, 0, 0xA0, 0x86, 0x01, 0,   // ImageLength
                  0, 0, 0, 0};
    const fixtures::Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0xA0, 0x86, 0xA0, 0x86, 0x80, 0, 0, 0, 0, 0, 0, 0, 0,
                       ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 'D', 1, 0, ';'};
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
    } cases[] = {
        {"psd", psd(1, 100000, 100000, 3, 8, 3, {}, {})}, {"png", png_head}, {"qoi", qoi},
        {"dds", dds},   {"tiff", tiff}, {"gif", gif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the general decoder and the routed import must refuse each header. The import's
        // error keeps its generic prefix whichever decoder refused.
        EXPECT_FALSE(decode_general(c.bytes));
        const auto png_bytes = decode_image_bytes(c.bytes, c.name);
        ASSERT_FALSE(png_bytes);
        EXPECT_TRUE(png_bytes.error().starts_with("unsupported or undecodable image format")) << png_bytes.error();
    }
}

}  // namespace
}  // namespace nookpane::imaging
