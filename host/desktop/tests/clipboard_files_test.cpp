/*
 * Tests that local paths become clipboard payloads of file URIs and come back unchanged, that URI
 * text yields only local file paths, and that UTF-8 text is cut to a count of UTF-16 units without
 * splitting a character.
 */
#include <gtest/gtest.h>

#include "desktop/clipboard_files.hpp"

namespace nookpane::desktop {
namespace {

TEST(ClipboardFiles, PathsTravelAsFileUrisAndComeBack) {
    // The first path holds a blank, non-ASCII letters and "#", so it needs percent-encoding in
    // both URI payloads.
    const std::vector<std::string> paths = {"/tmp/a b/ünï #1.png", "/home/u/board.nook"};
    const auto p = copied_files_payloads(paths);
    EXPECT_EQ(p.gnome_copied_files,
              "copy\nfile:///tmp/a%20b/%C3%BCn%C3%AF%20%231.png\nfile:///home/u/board.nook");
    EXPECT_EQ(p.uri_list, "file:///tmp/a%20b/%C3%BCn%C3%AF%20%231.png\r\nfile:///home/u/board.nook\r\n");
    EXPECT_EQ(p.text, "/tmp/a b/ünï #1.png\n/home/u/board.nook");
    EXPECT_EQ(local_paths_from_uri_text(p.gnome_copied_files), paths);
    EXPECT_EQ(local_paths_from_uri_text(p.uri_list), paths);
}

TEST(ClipboardFiles, OnlyLocalFilesAreRead) {
    // The leading "cut" line, the "#" comment, blank lines, a web address, a file URI naming
    // another host and a line that is no URI are all dropped. "localhost" counts as this machine.
    EXPECT_EQ(local_paths_from_uri_text("cut\n# a comment\r\n\r\nhttps://example.com/x.png\r\nfile:///x/y%20z\r\n"
                                        "file://otherhost/etc/passwd\nfile://localhost/here\nnot a uri\nfile:///last"),
              (std::vector<std::string>{"/x/y z", "/here", "/last"}));
    // "copy" only has that meaning on the first line.
    EXPECT_EQ(local_paths_from_uri_text("file:///a\ncopy"), (std::vector<std::string>{"/a"}));
    EXPECT_TRUE(local_paths_from_uri_text("").empty());
}

TEST(ClipboardFiles, TextIsCutAtWholeCharacters) {
    const std::string text = "ab😀c";  // the emoji takes two UTF-16 units
    EXPECT_EQ(cut_to_utf16_units(text, 10), text);
    EXPECT_EQ(cut_to_utf16_units(text, 5), text);
    // a and b take one unit each and the emoji two, so a limit of 4 keeps the emoji. A limit of 3
    // would split it, so the emoji is dropped whole.
    EXPECT_EQ(cut_to_utf16_units(text, 4), "ab😀");
    EXPECT_EQ(cut_to_utf16_units(text, 3), "ab");
    EXPECT_EQ(cut_to_utf16_units("ü", 0), "");
}

}  // namespace
}  // namespace nookpane::desktop
