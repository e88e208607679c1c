/*
 * Tests thumbnail_edge and make_design_thumbnail on files built by the fixtures. The inputs are
 * Photoshop documents with an embedded thumbnail or only a composite, a file of unknown type, and
 * zip archives with preview entries. The fixture points TMPDIR at a per-test tree so the written
 * PNGs can be found and decoded, and puts it back afterwards. A missing source counts as a
 * successful null, not an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <zip.h>

#include "fixtures.hpp"
#include "imaging/design_thumb.hpp"
#include "imaging/png_codec.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::imaging {
namespace {

using namespace fixtures;

// Every thumbnail of a test goes into its own private temporary folder.
struct ThumbTest : ::testing::Test {
    TempTree tmp;
    std::string old_tmpdir;
    void SetUp() override {
        // Saves the caller's TMPDIR for TearDown, which unsets TMPDIR instead when nothing was
        // saved.
        if (const char* t = std::getenv("TMPDIR")) old_tmpdir = t;
        ::setenv("TMPDIR", tmp.root.c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
    }
    std::filesystem::path file(const std::string& name, const fixtures::Bytes& bytes) {
        const auto p = tmp.root / name;
        write_file(p, bytes);
        return p;
    }
};

// Requests below 64 rise to 64, requests above 2048 fall to 2048, and no request means 512.
TEST(ThumbnailEdge, ClampsTheRequest) {
    EXPECT_EQ(thumbnail_edge(10), 64u);
    EXPECT_EQ(thumbnail_edge(5000), 2048u);
    EXPECT_EQ(thumbnail_edge(std::nullopt), 512u);
    EXPECT_EQ(thumbnail_edge(300), 300u);
}

TEST_F(ThumbTest, EmbeddedPhotoshopThumbnailIsFittedAndEnlarged) {
    // Another resource comes ahead of the thumbnail's. Its five-byte data is odd, so the reader
    // must walk past it and its pad byte.
    const fixtures::Bytes resources = psd_resource(0x0404, fixtures::Bytes(5, 1)) +
                            psd_resource(0x040C, psd_thumbnail_data(160, 120, jpeg(gradient(160, 120))));
    // Covers both header versions the reader accepts, 1 and 2.
    for (std::uint16_t version : {1, 2}) {
        SCOPED_TRACE(version);
        // Capitals in the extension, and a 16-bit document: the embedded thumbnail is used all the same.
        const auto path = file("Doc" + std::to_string(version) + ".PSD", psd(version, 4, 4, 3, 16, 3, resources, {}));
        const auto thumb = make_design_thumbnail(path, 512);
        ASSERT_TRUE(thumb && *thumb) << (thumb ? "null" : thumb.error());
        EXPECT_EQ((*thumb)->kind, "psd-thumb");
        // 160×120 fitted to a 512 edge: the long side becomes 512 and the short side 120 × 512/160
        // = 384.
        EXPECT_EQ((*thumb)->width, 512u);
        EXPECT_EQ((*thumb)->height, 384u);
        const std::filesystem::path png_path = (*thumb)->png_path;
        // The PNG lies in a subfolder of the temporary root that TMPDIR now points to.
        EXPECT_EQ(png_path.parent_path().parent_path(), tmp.root);
        EXPECT_TRUE(png_path.filename().string().starts_with("nookpane_thumb_"));
        const auto decoded = decode_png(read_file(png_path));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 512u);
    }
}

TEST_F(ThumbTest, CompositeWithinLimitsElseNothing) {
    const fixtures::Bytes red_planes = {255, 255, 0, 0, 0, 0};  // 2 × 1 RGB
    // A 2×1 RGB image with raw planes: red 255, 255, then green and blue all zero. A 64 edge gives
    // 64×32.
    const auto flat = make_design_thumbnail(file("flat.psd", psd(1, 2, 1, 3, 8, 3, {}, red_planes)), 64);
    ASSERT_TRUE(flat && *flat);
    EXPECT_EQ((*flat)->kind, "psd");
    EXPECT_EQ((*flat)->width, 64u);
    EXPECT_EQ((*flat)->height, 32u);
    // A 16-bit document without a thumbnail is outside the composite limits; no cached thumbnail: null.
    const auto deep = make_design_thumbnail(file("deep.psd", psd(1, 1, 1, 3, 16, 3, {}, fixtures::Bytes(6, 0))), 64);
    ASSERT_TRUE(deep);
    EXPECT_FALSE(*deep);
    // An unknown extension gives a successful null, not an error.
    const auto other = make_design_thumbnail(file("notes.xyz", text("hello")), 64);
    ASSERT_TRUE(other);
    EXPECT_FALSE(*other);
}

TEST_F(ThumbTest, ArchivePreviewInNameOrder) {
    const auto make_zip = [&](const std::string& name, std::vector<std::pair<std::string, fixtures::Bytes>> entries) {
        const auto path = tmp.root / name;
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        std::vector<fixtures::Bytes> keep;
        for (auto& [entry, bytes] : entries) {
            keep.push_back(bytes);
            zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
            zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE);
        }
        zip_close(z);
        return path;
    };
    const auto both = make_zip("both.sketch", {{"preview.png", png(gradient(10, 10))},
                                               {"previews/preview.png", png(gradient(20, 10))}});
    const auto only = make_zip("only.fig", {{"preview.png", png(gradient(10, 20))}});
    const auto none = make_zip("none.sketch", {{"document.json", text("{}")}});
    // The result is 100×50, the 2:1 shape of the 20×10 entry under previews/, so that entry is
    // taken over the root preview.png.
    const auto a = make_design_thumbnail(both, 100);
    ASSERT_TRUE(a && *a);
    EXPECT_EQ((*a)->kind, "zip-preview");
    EXPECT_EQ((*a)->width, 100u);
    EXPECT_EQ((*a)->height, 50u);
    const auto b = make_design_thumbnail(only, 100);
    ASSERT_TRUE(b && *b);
    // 10×20 at a 100 edge: height 100, width 50.
    EXPECT_EQ((*b)->width, 50u);
    const auto c = make_design_thumbnail(none, 100);
    ASSERT_TRUE(c);
    EXPECT_FALSE(*c);
}

}  // namespace
}  // namespace nookpane::imaging
