/*
 * Checks that imaging commands registered with an FsContext refuse paths outside its allowed
 * folders. This includes a symlink inside the allowed folder that points out of it. Both commands
 * must refuse with the same text, while a path inside the scope reaches the decoder, whose error
 * does not mention the scope.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "imaging/imaging_commands.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::imaging {
namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ImagingCommandScope, PicturesAreReadOnlyInsideTheFsScope) {
    TempTree tree;
    const fs::path in = tree.root / "in", out = tree.root / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    write_text(out / "secret.png", "x");
    write_text(in / "one.png", "x");
    // The link lies inside the allowed folder but its target is outside, and the test expects it
    // refused like the target.
    fs::create_symlink(out / "secret.png", in / "link.png");
    shell::fsplugin::FsContext scope;
    scope.scope.allow = {in.string() + "/**"};
    app::CommandBodies bodies;
    register_imaging_commands(bodies, scope);

    const auto refusal = [](const fs::path& p) { return "forbidden path: " + p.string() + " is outside the allowed folders"; };
    for (const fs::path& p : {out / "secret.png", in / "link.png"}) {
        auto raster = bodies.rasterize_image_file(p.string(), std::nullopt);
        ASSERT_FALSE(raster.has_value()) << p;
        auto thumb = bodies.design_thumbnail(p.string(), std::nullopt);
        ASSERT_FALSE(thumb.has_value()) << p;
        // For each refused path, design_thumbnail must give exactly the refusal that
        // rasterize_image_file gives.
        EXPECT_EQ(thumb.error(), raster.error());
    }
    EXPECT_EQ(bodies.rasterize_image_file((out / "secret.png").string(), std::nullopt).error(), refusal(out / "secret.png"));
    // Inside the scope the decoder itself answers: a one-byte file is no picture.
    auto inside = bodies.rasterize_image_file((in / "one.png").string(), std::nullopt);
    ASSERT_FALSE(inside.has_value());
    EXPECT_EQ(inside.error().find("forbidden path"), std::string::npos) << inside.error();
}

}  // namespace
}  // namespace nookpane::imaging
