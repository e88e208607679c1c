/*
 * Checks get_file_icon against real files: a text file, a folder and a file with an unknown
 * extension must each yield a 256×256, 8-bit RGBA PNG with a transparent corner and at least one
 * opaque pixel, decoded with gdk-pixbuf. A missing path must fail with a fixed text.
 */
#include "app/file_icon.hpp"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "tests/temp_tree.hpp"

namespace fs = std::filesystem;

namespace {

struct Decoded {
    int width = 0, height = 0, channels = 0, bits = 0;
    bool alpha = false;
    int corner_alpha = -1;
    bool any_opaque = false;
};

// Feeds the bytes to a png-typed pixbuf loader; if decoding fails no pixbuf appears and the zeroed
// Decoded comes back, so the size checks fail instead of crashing.
Decoded decode_png(const std::vector<std::uint8_t>& png) {
    Decoded d;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) {
        d.width = gdk_pixbuf_get_width(pb);
        d.height = gdk_pixbuf_get_height(pb);
        d.channels = gdk_pixbuf_get_n_channels(pb);
        d.bits = gdk_pixbuf_get_bits_per_sample(pb);
        d.alpha = gdk_pixbuf_get_has_alpha(pb);
        const guchar* px = gdk_pixbuf_read_pixels(pb);
        const int stride = gdk_pixbuf_get_rowstride(pb);
        // The corner is the top-left pixel's alpha; the scan steps 4 bytes per pixel, which holds
        // when alpha is present at 8 bits per sample.
        if (d.alpha) {
            d.corner_alpha = px[3];
            for (int y = 0; y < d.height && !d.any_opaque; ++y)
                for (int x = 0; x < d.width; ++x)
                    if (px[y * stride + x * 4 + 3] == 255) {
                        d.any_opaque = true;
                        break;
                    }
        }
    }
    g_object_unref(loader);
    return d;
}

TEST(FileIcon, TextFileAndFolderGiveSquareRgbaPngs) {
    nookpane::TempTree tree;
    const fs::path dir = tree.root;
    std::ofstream(dir / "notes.txt") << "hello";
    std::ofstream(dir / "no-known-type.zzqq") << "\x01\x02\x03";

    // The unknown extension checks that an icon is still produced for a type with no known
    // association.
    for (const fs::path& p : {dir / "notes.txt", dir, dir / "no-known-type.zzqq"}) {
        auto png = nookpane::get_file_icon(p.string());
        ASSERT_TRUE(png) << p << ": " << png.error();
        ASSERT_GE(png->size(), 8u);
        EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
        const Decoded d = decode_png(*png);
        EXPECT_EQ(d.width, 256) << p;
        EXPECT_EQ(d.height, 256) << p;
        EXPECT_TRUE(d.alpha) << p;
        EXPECT_EQ(d.channels, 4) << p;
        EXPECT_EQ(d.bits, 8) << p;
        // A real icon: transparent around, drawn inside.
        EXPECT_EQ(d.corner_alpha, 0) << p;
        EXPECT_TRUE(d.any_opaque) << p;
    }
    fs::remove_all(dir);
}

TEST(FileIcon, MissingPathGivesTheFailureText) {
    auto png = nookpane::get_file_icon("/nonexistent/nookpane/file.txt");
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error(), "SHGetFileInfoW / SHDefExtractIconW failed");
}

}  // namespace
