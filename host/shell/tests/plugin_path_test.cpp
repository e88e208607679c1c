/*
 * Checks the text-only path functions of pathplugin, which work on strings in the POSIX style:
 * dirname, basename, extname and normalize over a table of inputs, plus join, resolve and the
 * named base directories.
 */
#include <gtest/gtest.h>

#include "shell/plugins/path.hpp"

namespace nookpane::shell::pathplugin {
namespace {

TEST(PathText, Functions) {
    struct Case {
        // dirname, basename and extname keep repeated slashes, "." and "..", and only normalize
        // collapses them. So "//a//b/../c/./" has the basename "." yet normalizes to "/a/c".
        std::string in, dir, base, ext, norm;
    } cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt", ".txt", "/a/b/c.txt"},
        {"/a/b/", "/a", "b", "", "/a/b"},
        {"/a", "/", "a", "", "/a"},
        {"/", "/", "", "", "/"},
        {"a", ".", "a", "", "a"},
        {"", ".", "", "", "."},
        {"/home/u/.bashrc", "/home/u", ".bashrc", "", "/home/u/.bashrc"},
        {"/x/a.b.c", "/x", "a.b.c", ".c", "/x/a.b.c"},
        {"/x/a.", "/x", "a.", ".", "/x/a."},
        {"//a//b/../c/./", "//a//b/../c", ".", "", "/a/c"},  // text functions, no normalising
        {"../../x", "../..", "x", "", "../../x"},
        {"/../x", "/..", "x", "", "/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dirname(c.in), c.dir) << c.in;
        EXPECT_EQ(basename(c.in), c.base) << c.in;
        EXPECT_EQ(extname(c.in), c.ext) << c.in;
        EXPECT_EQ(normalize(c.in), c.norm) << c.in;
    }
    EXPECT_EQ(basename("/a/photo.png", ".png"), "photo");
    // The suffix is not stripped when it is the whole name, so ".png" stays as it is.
    EXPECT_EQ(basename("/a/.png", ".png"), ".png");
    EXPECT_TRUE(is_absolute("/a"));
    // A drive-letter path does not count as absolute.
    EXPECT_FALSE(is_absolute("C:/a"));
    EXPECT_FALSE(is_absolute(""));
}

TEST(PathText, JoinAndResolve) {
    EXPECT_EQ(join({"/home/u", "boards", "a.nook"}), "/home/u/boards/a.nook");
    // Empty parts are skipped and doubled slashes collapse before ".." removes "boards".
    EXPECT_EQ(join({"/home/u/", "/boards/", "", "../x"}), "/home/u/x");
    EXPECT_EQ(join({}), ".");
    // resolve restarts at the last absolute part, "/b", and uses the working folder only when no
    // part is absolute. With no parts it gives the working folder itself.
    EXPECT_EQ(resolve({"a", "/b", "c"}, "/cwd"), "/b/c");
    EXPECT_EQ(resolve({"a", "../b"}, "/cwd"), "/cwd/b");
    EXPECT_EQ(resolve({}, "/cwd"), "/cwd");
}

TEST(PathText, BaseDirectories) {
    PathVariables vars{.home = "/home/u", .temp = "/tmp/nookpane-1000", .profile = "/home/u/.local/share/p"};
    EXPECT_EQ(*resolve_directory("temp", vars), "/tmp/nookpane-1000");
    EXPECT_EQ(*resolve_directory("appData", vars), "/home/u/.local/share/p");
    EXPECT_EQ(*resolve_directory("appLocalData", vars), "/home/u/.local/share/p");
    EXPECT_EQ(*resolve_directory("home", vars), "/home/u");
    // appData and appLocalData both map to the profile. document has no folder here, and names are
    // case-sensitive, so "Temp" is unknown.
    EXPECT_EQ(resolve_directory("document", vars).error(), "no document folder on this system");
    EXPECT_EQ(resolve_directory("Temp", vars).error(), "unknown base directory: Temp");
}

}  // namespace
}  // namespace nookpane::shell::pathplugin
