/*
 * Tests the display-free drop handling: which action a drag gets, whether a drag hints at files,
 * the decoding of dropped HTML and the image addresses taken from it, and which addresses are
 * accepted. It also covers image sniffing, the reduction of all stored targets to one drop record,
 * and the writing of image bytes into a private folder. Apart from the last test, everything runs
 * on plain strings and a fake image writer.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "desktop/drop_data.hpp"

namespace nookpane::desktop {
namespace {

// The 8-byte PNG signature followed by filler bytes. Sniffing and reduce_drop look only at the
// signature.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// Each UTF-16 unit is written low byte first. With `bom` set, the FF FE byte-order mark comes
// first.
std::string utf16le(std::u16string_view text, bool bom = false) {
    std::string out = bom ? std::string("\xFF\xFE") : std::string();
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

TEST(DropData, EffectPrefersCopyThenMoveThenLink) {
    struct Case { GdkDragAction allowed, chosen; };
    // The private action is never chosen. With none of copy, move or link allowed, the answer
    // falls back to copy.
    for (const auto& c : std::vector<Case>{
             {GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE), GDK_ACTION_COPY},
             {GDK_ACTION_MOVE, GDK_ACTION_MOVE},
             {GdkDragAction(GDK_ACTION_LINK | GDK_ACTION_PRIVATE), GDK_ACTION_LINK},
             {GDK_ACTION_PRIVATE, GDK_ACTION_COPY},
             {GdkDragAction(0), GDK_ACTION_COPY}}) {
        EXPECT_EQ(choose_drop_action(c.allowed), c.chosen) << c.allowed;
    }
}

TEST(DropData, FilesAreHintedForAddressListsButNotForBrowserLinks) {
    struct Case { std::vector<std::string> targets; bool files; };
    // Any browser link target (_NETSCAPE_URL or text/x-moz-url) turns the hint off, even when
    // text/uri-list is offered as well.
    for (const auto& c : std::vector<Case>{
             {{"text/uri-list", "x-special/gnome-icon-list", "UTF8_STRING"}, true},
             {{"text/uri-list"}, true},
             {{"text/x-moz-url", "_NETSCAPE_URL", "text/uri-list", "text/html"}, false},
             {{"text/uri-list", "_NETSCAPE_URL", "text/html", "image/png"}, false},
             {{"image/png", "text/html"}, false},
             {{}, false}}) {
        EXPECT_EQ(drag_offers_files(c.targets), c.files) << (c.targets.empty() ? "" : c.targets.front());
    }
}

TEST(DropData, HtmlIsReadInEveryEncodingSourcesSend) {
    const std::string html = "<img src=\"https://a.example/x.png\">é";
    EXPECT_EQ(decode_dropped_html(html), html);
    // A UTF-8 byte-order mark is skipped and a trailing NUL byte does not reach the result.
    EXPECT_EQ(decode_dropped_html("\xEF\xBB\xBF" + html + std::string(1, '\0')), html);
    // UTF-16 text ends at its first 0 unit, so "tail" is dropped.
    EXPECT_EQ(decode_dropped_html(utf16le(u"<img src=x>é\0tail", true)), "<img src=x>é");
    // Without a mark, a second byte of 0 is what selects little-endian.
    EXPECT_EQ(decode_dropped_html(utf16le(u"<b>ok</b>")), "<b>ok</b>");  // little-endian without a mark
    EXPECT_EQ(decode_dropped_html(std::string("\xFE\xFF\0<\0b", 6)), "<b");  // big-endian with a mark
    // A byte that cannot start UTF-8 becomes U+FFFD, and the bytes around it are kept.
    EXPECT_EQ(decode_dropped_html("a\xFF" "b"), "a\uFFFD" "b");
    EXPECT_EQ(utf16le_to_utf8(utf16le(u"a\xD800" "b")), "a\uFFFD" "b");  // an unpaired surrogate
    EXPECT_EQ(utf16le_to_utf8(utf16le(u"\xD83D\xDE00")), "😀");
}

TEST(DropData, HtmlImageSourcesAreWebAddressesOnly) {
    struct Case { std::string html; std::vector<std::string> sources; };
    // The attribute name matches in any case, quotes are optional, and the same address is kept
    // only once. A quote left open runs to the end of the text. Only web and data:image addresses
    // pass.
    for (const auto& c : std::vector<Case>{
             {"<img SRC=  'https://a.example/1.png' alt=x>", {"https://a.example/1.png"}},
             {"<img data-src=https://a.example/2.jpg><img src=\"https://a.example/2.jpg\">", {"https://a.example/2.jpg"}},
             {"<img src=\"file:///etc/passwd\"><img src=\"data:image/png;base64,AA\">", {"data:image/png;base64,AA"}},
             {"<img src =\"https://a.example/no.png\">", {}},  // a blank before "=" is no attribute we read
             {"<img src=\"https://a.example/open.png", {"https://a.example/open.png"}},
             {"src=", {}}}) {
        EXPECT_EQ(html_image_sources(c.html), c.sources) << c.html;
    }
}

TEST(DropData, OnlyImageAddressesAreHandedOn) {
    struct Case { std::string address; bool accepted; };
    // The address rules go beyond the file extension: some addresses without one pass and some
    // ending in .png do not, so these cases fix the exact outcomes.
    for (const auto& c : std::vector<Case>{
             {"https://a.example/p/pic.JPG?size=2", true},
             {"https://a.example/view.php?file=pic.png", false},
             {"https://a.example/image/12345", true},
             {"https://a.example/page.html#pic.png", false},
             {"https://pinboard.example/pin/1/pic.png", false},
             {"https://i.pinboardimg.example/736x/ab/cd", true},
             {"file:///home/u/pic.png", false},
             {"ftp://a.example/pic.png", false},
             {"https://a.example/" + std::string(4100, 'a') + ".png", false},
             {"data:image/png;base64," + std::string(12'000'000 - 22, 'A'), false},
             {"data:image/png;base64," + std::string(12'000'000 - 23, 'A'), true}}) {
        EXPECT_EQ(accept_drop_url(c.address), c.accepted) << c.address.substr(0, 60);
    }
}

TEST(DropData, ImageBytesAreRecognised) {
    struct Case { std::string bytes, ext; };
    // An SVG may follow a UTF-8 mark and blanks and may be written in any case. A PNG signature
    // with one byte wrong is not a PNG.
    for (const auto& c : std::vector<Case>{{kPng, "png"},
                                           {"\x89PNX1234", "bin"},
                                           {"\xFF\xD8\xFF\xE0", "jpg"},
                                           {"GIF89a", "gif"},
                                           {"RIFF0000WEBPVP8 ", "webp"},
                                           {"BM", "bmp"},
                                           {"\xEF\xBB\xBF \n<SVG xmlns=''>", "svg"},
                                           {"<!-- x --><svg>", "bin"},  // only the first tag counts
                                           {"plain", "bin"}}) {
        EXPECT_EQ(sniff_image_ext(c.bytes), c.ext) << c.bytes;
    }
}

TEST(DropData, ADropBecomesOneRecord) {
    DropData data;
    data.x = 30;
    data.y = 40;
    // The uri-list mixes a comment, two file URIs (one repeated) and a web address. The web
    // address goes to urls, not paths.
    ASSERT_TRUE(store_drop_target(data, "text/uri-list",
                                  "# dragged\r\nfile:///tmp/b%20c.png\r\nfile:///tmp/a.txt\r\n"
                                  "https://a.example/linked.png\r\nfile:///tmp/a.txt\r\n"));
    // Both link targets give the same address. The record keeps it once, and first among the urls.
    ASSERT_TRUE(store_drop_target(data, "text/x-moz-url", utf16le(u"https://a.example/moz.png\nA title")));
    ASSERT_TRUE(store_drop_target(data, "_NETSCAPE_URL", "https://a.example/moz.png\nA title"));
    ASSERT_TRUE(store_drop_target(data, "text/html",
                                  utf16le(u"<img src='https://a.example/h.webp'><a href='https://a.example/page.html'>", true)));
    ASSERT_TRUE(store_drop_target(data, "image/png", kPng));
    EXPECT_FALSE(store_drop_target(data, "text/plain", "x"));

    std::vector<std::string> written;
    // The fake writer records what it is asked to write and returns a fixed path built from the
    // sniffed extension.
    const auto drop = reduce_drop(data, [&](std::string_view bytes, std::string_view ext) {
        written.emplace_back(bytes);
        return std::optional<std::string>("/run/x/drop." + std::string(ext));
    });
    // Paths are sorted, so "a.txt" precedes "b c.png". The urls run from the link targets to the
    // uri-list to the HTML sources. The anchor's href is not an image source and is left out.
    EXPECT_EQ(to_json(drop).dump(),
              R"({"x":30.0,"y":40.0,"paths":["/tmp/a.txt","/tmp/b c.png"],"imagePaths":["/run/x/drop.png"],)"
              R"("urls":["https://a.example/moz.png","https://a.example/linked.png","https://a.example/h.webp"]})");
    EXPECT_EQ(written, std::vector<std::string>{kPng});

    // Nine acceptable addresses: the page gets the first eight. Bytes that are no PNG are not written.
    DropData many;
    std::string list;
    for (int i = 0; i < 9; ++i) list += "https://a.example/" + std::to_string(i) + ".png\r\n";
    many.uri_list = list;
    many.png = "not a png";
    // The writer fails the test if it is called, which proves that bytes without a PNG signature
    // are never written.
    const auto capped = reduce_drop(many, [](auto, auto) -> std::optional<std::string> { ADD_FAILURE(); return {}; });
    ASSERT_EQ(capped.urls.size(), 8u);
    EXPECT_EQ(capped.urls.back(), "https://a.example/7.png");
    EXPECT_TRUE(capped.imagePaths.empty());
}

TEST(DropData, ImagesAreWrittenAsNewPrivateFiles) {
    // Uses the real file system under the temporary folder, named by process id so that parallel
    // runs do not collide.
    const auto scratch = std::filesystem::temp_directory_path() / ("drop-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "real");
    const auto folder = drop_image_folder(scratch);
    ASSERT_TRUE(folder);
    struct stat st {};
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    // lstat reads the folder itself, not a target, and the folder must be readable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto first = write_drop_image(*folder, kPng, "png");
    const auto second = write_drop_image(*folder, "other", "png");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);  // a quick second drop never overwrites the image the first is still reading
    std::ifstream in(*first, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPng);

    // A folder another user planted as a link elsewhere is refused rather than followed.
    const auto planted = scratch / "planted";
    std::filesystem::create_directories(planted);
    // A symbolic link takes the folder's name, so drop_image_folder must refuse it instead of
    // following it to "real".
    std::filesystem::create_directory_symlink(scratch / "real", planted / "nookpane-drop");
    EXPECT_FALSE(drop_image_folder(planted));
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace nookpane::desktop
