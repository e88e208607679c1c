/*
 * Tests how plan_local_file_response turns a percent-encoded absolute path and an optional Range
 * header into a planned answer: status, byte offset and length, content type and headers. The
 * fixture places a 1000-byte clip inside home, which is the whole scope, and one file outside it.
 * Further tests cover the cut on long ranges, refusal status codes, content types for active
 * documents, and reading the token from a file address.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/plugins/local_file.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

namespace stdfs = std::filesystem;

// Letters, digits, '.', '-' and '_' are kept, and every other byte becomes % plus two uppercase
// hex digits. So "/a b" becomes "%2Fa%20b", and paths reach the planner with no raw slash.
std::string encode(const std::string& path) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// Returns the first header with exactly this name, or empty when there is none, so a missing
// Content-Range compares equal to "".
std::string header(const LocalFileResponse& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "";
}

class LocalFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        stdfs::create_directories(tree.root / "home/videos");
        stdfs::create_directories(tree.root / "outside");
        std::ofstream(tree.root / "home/videos/clip one.MP4") << std::string(1000, 'v');
        std::ofstream(tree.root / "home/page.html") << "<script>1</script>";
        std::ofstream(tree.root / "outside/secret.mp4") << "s";
        ctx.vars.home = (tree.root / "home").string();
        ctx.scope = {{"$HOME/**"}, {}};
        clip = encode((tree.root / "home/videos/clip one.MP4").string());
    }
    TempTree tree;
    fsplugin::FsContext ctx;
    std::string clip;
};

TEST_F(LocalFileTest, RangesTable) {
    struct Case {
        std::optional<std::string> range;
        int status;
        std::uint64_t offset, length;
        std::string content_range;
    } cases[] = {
        {std::nullopt, 200, 0, 1000, ""},
        {"bytes=0-", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=100-199", 206, 100, 100, "bytes 100-199/1000"},
        {"bytes=900-5000", 206, 900, 100, "bytes 900-999/1000"},
        {"bytes=-10", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=-5000", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=5-3", 200, 0, 1000, ""},  // malformed: the whole file
        {"items=0-1", 200, 0, 1000, ""},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=-0", 416, 0, 0, "bytes */1000"},
    };
    for (const Case& c : cases) {
        auto r = plan_local_file_response(clip, c.range ? std::optional<std::string_view>(*c.range) : std::nullopt, ctx);
        EXPECT_EQ(r.status, c.status) << c.range.value_or("none");
        EXPECT_EQ(r.offset, c.offset) << c.range.value_or("none");
        EXPECT_EQ(r.length, c.length) << c.range.value_or("none");
        EXPECT_EQ(header(r, "Content-Range"), c.content_range) << c.range.value_or("none");
    }
    auto full = plan_local_file_response(clip, std::nullopt, ctx);
    // The uppercase ".MP4" extension still maps to video/mp4.
    EXPECT_EQ(full.content_type, "video/mp4");
    EXPECT_EQ(header(full, "Accept-Ranges"), "bytes");
}

// Writing one byte at position (20 << 20) - 1 makes a file of 20971520 bytes. An open-ended range
// is cut to kMaxRangeBytes, which the Content-Range end of 8388607 shows to be 8388608 bytes,
// while the total still reports the full size.
TEST_F(LocalFileTest, LongRangesAreCut) {
    std::ofstream big(tree.root / "home/big.webm");
    big.seekp((20 << 20) - 1);
    big.put('x');
    big.close();
    auto r = plan_local_file_response(encode((tree.root / "home/big.webm").string()), "bytes=0-", ctx);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.length, kMaxRangeBytes);
    EXPECT_EQ(header(r, "Content-Range"), "bytes 0-8388607/20971520");
}

TEST_F(LocalFileTest, RefusalsAndDocumentSafety) {
    // Outside the scope gives 403, including a path that enters home and climbs out with "..".
    EXPECT_EQ(plan_local_file_response(encode((tree.root / "outside/secret.mp4").string()), std::nullopt, ctx).status, 403);
    EXPECT_EQ(plan_local_file_response(encode((tree.root / "home/../outside/secret.mp4").string()), std::nullopt, ctx).status,
              403);
    // A missing file and a folder both give 404. A broken percent sequence or an encoded zero byte
    // gives 400, and a relative path gives 403.
    EXPECT_EQ(plan_local_file_response(encode((tree.root / "home/none.mp4").string()), std::nullopt, ctx).status, 404);
    EXPECT_EQ(plan_local_file_response(encode((tree.root / "home/videos").string()), std::nullopt, ctx).status, 404);
    EXPECT_EQ(plan_local_file_response("%2Fhome%2", std::nullopt, ctx).status, 400);
    EXPECT_EQ(plan_local_file_response("%2Fa%00b", std::nullopt, ctx).status, 400);
    EXPECT_EQ(plan_local_file_response("relative.mp4", std::nullopt, ctx).status, 403);

    // HTML is served as application/octet-stream with a "sandbox" Content-Security-Policy. SVG
    // also gets no image type, and the type comes from the last path part only, so "/a.png/b" has
    // no extension.
    auto page = plan_local_file_response(encode((tree.root / "home/page.html").string()), std::nullopt, ctx);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "application/octet-stream");
    EXPECT_EQ(header(page, "Content-Security-Policy"), "sandbox");
    EXPECT_EQ(local_file_content_type("/a/b.svg"), "application/octet-stream");
    EXPECT_EQ(local_file_content_type("/a.png/b"), "application/octet-stream");
    EXPECT_EQ(local_file_content_type("/a/B.WebM"), "video/webm");
}

// The token comes only from a "t" parameter in the query. A fragment ends the query, a "t=abc"
// path segment is ignored, "st" is a different name, and an empty value gives empty.
TEST(FileAddressToken, ReadFromTheQueryOnly) {
    struct Case {
        const char* uri;
        const char* token;
    } cases[] = {
        {"nookpane://localhost/__file/%2Fa.mp4?t=abc", "abc"},
        {"nookpane://localhost/__file/%2Fa.mp4?x=1&t=abc#frag", "abc"},
        {"nookpane://localhost/__file/%2Fa.mp4?t=", ""},
        {"nookpane://localhost/__file/%2Fa.mp4", ""},
        {"nookpane://localhost/__file/t=abc", ""},
        {"nookpane://localhost/__file/%2Fa.mp4#?t=abc", ""},
        {"nookpane://localhost/__file/%2Fa.mp4?st=abc", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(file_address_token(c.uri), c.token) << c.uri;
}

}  // namespace
}  // namespace nookpane::shell
