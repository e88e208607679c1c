// Under software GL the web processes paint pages on the CPU, unless the user set the choice either way.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/software_gl.hpp"
#include "tests/saved_variable.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

// The first argument is the user's setting: null leaves the choice to the folder, "0" refuses, and
// "1" or "true" force software GL. With no setting, software GL is used when the folder has no
// renderD128 node or does not exist.
TEST(SoftwareGl, WithoutARenderNodeOrWhenTheUserAskedForIt) {
    TempTree gpu;
    TempTree card_only;
    // card_only holds a display card entry but no render node.
    std::ofstream(card_only.root / "card0").put('\n');
    std::ofstream(gpu.root / "renderD128").put('\n');

    EXPECT_FALSE(uses_software_gl(nullptr, gpu.root));
    EXPECT_FALSE(uses_software_gl("0", gpu.root));
    EXPECT_TRUE(uses_software_gl("1", gpu.root));
    EXPECT_TRUE(uses_software_gl("true", gpu.root));
    EXPECT_TRUE(uses_software_gl(nullptr, card_only.root)) << "a display card without a render node";
    EXPECT_TRUE(uses_software_gl(nullptr, gpu.root / "missing"));
}

TEST(SoftwareGl, PagesArePaintedOnTheCpuOnlyThereAndNeverOverTheUsersChoice) {
    SavedVariable painting(kCpuPaintingVariable), software("LIBGL_ALWAYS_SOFTWARE");
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
    TempTree gpu;
    std::ofstream(gpu.root / "renderD128").put('\n');
    TempTree none;

    ::unsetenv(kCpuPaintingVariable);
    // With a render node nothing is set, and the variable stays absent.
    EXPECT_FALSE(paint_pages_on_cpu(gpu.root));
    EXPECT_EQ(std::getenv(kCpuPaintingVariable), nullptr);

    // A folder that does not exist means CPU painting, and the variable is set to "1".
    EXPECT_TRUE(paint_pages_on_cpu(none.root / "dri"));
    ASSERT_NE(std::getenv(kCpuPaintingVariable), nullptr);
    EXPECT_STREQ(std::getenv(kCpuPaintingVariable), "1");

    ::setenv(kCpuPaintingVariable, "0", 1);
    EXPECT_FALSE(paint_pages_on_cpu(none.root / "dri")) << "the user's choice stands, even a no";
    EXPECT_STREQ(std::getenv(kCpuPaintingVariable), "0");
}

}  // namespace
}  // namespace nookpane::shell
