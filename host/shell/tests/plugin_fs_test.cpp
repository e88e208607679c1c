/*
 * Calls the fsplugin file functions directly, with an FsContext whose variables and scope point
 * into a temporary tree. The fixture builds a home folder holding a profile folder with EBWebView
 * inside, plus an outside folder and a link to it from home. Tests cover ranged and whole reads,
 * and a write, stat, append, copy, rename, list and remove round trip. They also cover refusals
 * outside the scope or through the link, mode-keeping replacement writes, no-replace modes, and
 * error texts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/plugins/fs.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell::fsplugin {
namespace {

namespace stdfs = std::filesystem;

// Reading in binary mode keeps zero bytes and exact contents for comparison.
std::string slurp(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The view points at the string's own bytes and copies nothing, so it is valid only while that
// string lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class FsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile folder sits inside home, so its paths fall under both the home and the
        // profile variables.
        stdfs::create_directories(tree.root / "home/.local/share/app.nookpane.desktop/EBWebView");
        stdfs::create_directories(tree.root / "outside");
        std::ofstream(tree.root / "outside/keep.txt") << "keep";
        // Through the link, the outside folder can be reached by a path that reads as being inside
        // home.
        stdfs::create_directory_symlink(tree.root / "outside", tree.root / "home/out-link");
        ctx.vars.home = (tree.root / "home").string();
        ctx.vars.profile = (tree.root / "home/.local/share/app.nookpane.desktop").string();
        // The tests expect paths under profile/EBWebView to be refused even though they sit under
        // home, which shows the second list excluding them.
        ctx.scope = {{"$APPDATA", "$APPDATA/**", "$HOME/**"}, {"$APPLOCALDATA/EBWebView/**"}};
        home = (tree.root / "home").string();
    }

    TempTree tree;
    FsContext ctx;
    std::string home;
};

// The file is 26 bytes long. Offset 20 with length 100 returns the last six bytes, "e-rest". An
// offset at or past the end, or a length of 0, returns empty as a success rather than an error.
TEST_F(FsTest, RangedReadTakesOnlyTheBytesAskedFor) {
    const std::string file = home + "/big.nook";
    ASSERT_TRUE(write_file(ctx, file, bytes_of("NOOK01-header-and-the-rest")));
    struct Case {
        std::uint64_t offset, length;
        std::string expected;
    };
    for (const Case& c : {Case{0, 6, "NOOK01"}, Case{7, 6, "header"}, Case{20, 100, "e-rest"}, Case{26, 4, ""},
                          Case{1000, 4, ""}, Case{0, 0, ""}}) {
        auto read = read_file_range(ctx, file, c.offset, c.length);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(std::string(read->begin(), read->end()), c.expected) << c.offset << "+" << c.length;
    }
    // A range read outside the scope is refused like any other read.
    EXPECT_FALSE(read_file_range(ctx, (tree.root / "outside/keep.txt").string(), 0, 4));
    ASSERT_TRUE(mkdir(ctx, home + "/folder", false));
    EXPECT_EQ(read_file_range(ctx, home + "/folder", 0, 4).error(), "read file " + home + "/folder: is a directory");
    // A length over kMaxWholeFileRead is refused even on a 26-byte file, so the limit applies to
    // the length asked for, not the bytes present.
    EXPECT_FALSE(read_file_range(ctx, file, 0, kMaxWholeFileRead + 1));
}

TEST_F(FsTest, RoundTripInsideHome) {
    ASSERT_TRUE(mkdir(ctx, home + "/.nookpane/boards/a", true));
    const std::string file = home + "/.nookpane/boards/a/x.bin";
    // The explicit length of 10 keeps the bytes after the leading zero byte, which a C-string
    // constructor would treat as the end.
    const std::string payload("\0\x01\xff binary", 10);
    ASSERT_TRUE(write_file(ctx, file, bytes_of(payload)));
    auto read = read_file(ctx, file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(std::string(read->begin(), read->end()), payload);

    // stat answers with a JSON object. mtime is checked only as a number, since its value depends
    // on the clock.
    auto info = stat(ctx, file);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["size"], 10);
    EXPECT_EQ((*info)["isFile"], true);
    EXPECT_EQ((*info)["isDirectory"], false);
    EXPECT_TRUE((*info)["mtime"].is_number());

    // Append leaves the original ten bytes and adds "++" after them.
    ASSERT_TRUE(write_file(ctx, file, bytes_of("++"), WriteMode::Append));
    EXPECT_EQ(slurp(file), payload + "++");

    ASSERT_TRUE(copy_file(ctx, file, home + "/.nookpane/copy.bin"));
    ASSERT_TRUE(rename(ctx, home + "/.nookpane/copy.bin", home + "/.nookpane/boards/renamed.bin"));
    EXPECT_FALSE(*exists(ctx, home + "/.nookpane/copy.bin"));
    EXPECT_TRUE(*exists(ctx, home + "/.nookpane/boards/renamed.bin"));

    auto list = read_dir(ctx, home + "/.nookpane/boards");
    ASSERT_TRUE(list);
    // The exact dump fixes both the entry order and each entry's keys. The keys appear in
    // alphabetical order because nlohmann::json stores object keys sorted by default.
    EXPECT_EQ(list->dump(),
              R"([{"isDirectory":true,"isFile":false,"isSymlink":false,"name":"a"},)"
              R"({"isDirectory":false,"isFile":true,"isSymlink":false,"name":"renamed.bin"}])");

    // Removing a non-empty folder without recursion fails with the system's message, so only its
    // "Directory not empty" part is matched.
    auto refused = remove(ctx, home + "/.nookpane/boards", false);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Directory not empty"), std::string::npos) << refused.error();
    ASSERT_TRUE(remove(ctx, home + "/.nookpane/boards", true));
    EXPECT_FALSE(*exists(ctx, home + "/.nookpane/boards"));
}

TEST_F(FsTest, PathsOutsideTheScopeAreRefusedAndUntouched) {
    const std::string out = (tree.root / "outside").string();
    const std::string web = ctx.vars.profile + "/EBWebView";
    EXPECT_FALSE(read_file(ctx, out + "/keep.txt"));
    // The link lies in home but points outside, and the refusal shows the check goes by where the
    // link leads.
    EXPECT_FALSE(read_file(ctx, home + "/out-link/keep.txt"));
    EXPECT_FALSE(write_file(ctx, home + "/out-link/new.txt", bytes_of("x")));
    EXPECT_FALSE(write_file(ctx, web + "/Cookies", bytes_of("x")));
    // The EBWebView folder is refused for remove and rename, not only for writes.
    EXPECT_FALSE(remove(ctx, web, true));
    EXPECT_FALSE(rename(ctx, web, ctx.vars.profile + "/moved"));
    // The profile itself is allowed, but taking it away would take the web view's data with it.
    auto removed = remove(ctx, ctx.vars.profile, true);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), "forbidden path: " + ctx.vars.profile + " holds a folder that may not be changed");
    // Removing an ancestor of the profile is refused too, since EBWebView lies below it.
    EXPECT_FALSE(remove(ctx, home + "/.local", true));
    EXPECT_FALSE(rename(ctx, ctx.vars.profile, home + "/moved"));
    EXPECT_FALSE(rename(ctx, home + "/a", out + "/a"));
    EXPECT_FALSE(copy_file(ctx, home + "/out-link/keep.txt", home + "/stolen.txt"));
    // exists is scope-checked as well, so it fails rather than answering false for a path outside
    // the scope.
    EXPECT_FALSE(exists(ctx, out + "/keep.txt"));
    EXPECT_FALSE(mkdir(ctx, home, false));
    auto err = read_file(ctx, out + "/keep.txt").error();
    EXPECT_EQ(err, "forbidden path: " + out + "/keep.txt is outside the allowed folders");

    // After every refusal above, the file system must be unchanged.
    EXPECT_FALSE(stdfs::exists(tree.root / "outside/new.txt"));
    EXPECT_FALSE(stdfs::exists(tree.root / "home/stolen.txt"));
    EXPECT_TRUE(stdfs::exists(web));

    // Removing the link removes the link only.
    ASSERT_TRUE(remove(ctx, home + "/out-link", true));
    EXPECT_FALSE(stdfs::exists(tree.root / "home/out-link"));
    // The target keeps its content, so the recursive removal did not follow the link.
    EXPECT_EQ(slurp(tree.root / "outside/keep.txt"), "keep");
}

TEST_F(FsTest, ReplacingWriteKeepsModeAndOldContentOnFailure) {
    const std::string file = home + "/private.txt";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(write_file(ctx, file, bytes_of("new")));
    EXPECT_EQ(slurp(file), "new");
    struct stat info {};
    ::stat(file.c_str(), &info);
    // The replacing write keeps the old file's permission bits; masking with 07777 compares only
    // those bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A folder in the way: refused, nothing left behind.
    stdfs::create_directory(home + "/dir.txt");
    EXPECT_FALSE(write_file(ctx, home + "/dir.txt", bytes_of("x")));
    EXPECT_FALSE(read_file(ctx, home + "/dir.txt"));
    // Missing parent folders are not created.
    EXPECT_FALSE(write_file(ctx, home + "/missing/folder/x.txt", bytes_of("x")));
    // Entries whose name contains "nookpane-write" would be temporary files left by the failed
    // writes, and none may remain.
    std::size_t leftovers = 0;
    for (const auto& entry : stdfs::directory_iterator(home))
        leftovers += entry.path().filename().string().find("nookpane-write") != std::string::npos;
    EXPECT_EQ(leftovers, 0u);
}

TEST_F(FsTest, NoReplaceWritesAndRenamesLeaveAnotherFileAlone) {
    const std::string taken = home + "/Untitled.nook";
    std::ofstream(taken) << "someone else's board";
    stdfs::create_directory(home + "/Folder board");
    stdfs::create_directory(home + "/Empty folder");
    std::ofstream(home + "/mine.nook") << "mine";

    // CreateNew and OnExisting::Refuse must fail when the target exists and leave both files as
    // they were. The error text ends with the system's "File exists".
    EXPECT_EQ(write_file(ctx, taken, bytes_of("new"), WriteMode::CreateNew).error(),
              "write file " + taken + ": File exists");
    EXPECT_EQ(rename(ctx, home + "/mine.nook", taken, OnExisting::Refuse).error(),
              "rename " + home + "/mine.nook to " + taken + ": File exists");
    // A plain rename would put a folder in the place of an empty one.
    EXPECT_FALSE(rename(ctx, home + "/Folder board", home + "/Empty folder", OnExisting::Refuse));
    EXPECT_EQ(slurp(taken), "someone else's board");
    EXPECT_EQ(slurp(home + "/mine.nook"), "mine");
    EXPECT_TRUE(stdfs::is_directory(home + "/Folder board"));

    // The same modes succeed when the target name is free, including a folder rename.
    ASSERT_TRUE(write_file(ctx, home + "/Untitled 2.nook", bytes_of("new"), WriteMode::CreateNew));
    ASSERT_TRUE(rename(ctx, home + "/mine.nook", home + "/Plan.nook", OnExisting::Refuse));
    ASSERT_TRUE(rename(ctx, home + "/Folder board", home + "/Board", OnExisting::Refuse));
    EXPECT_EQ(slurp(home + "/Untitled 2.nook"), "new");
    EXPECT_EQ(slurp(home + "/Plan.nook"), "mine");
    EXPECT_FALSE(stdfs::exists(home + "/mine.nook"));
    EXPECT_TRUE(stdfs::is_directory(home + "/Board"));
    for (const auto& entry : stdfs::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find("nookpane-write"), std::string::npos) << entry.path();
}

// Each call runs when the array is built, so all four results exist before any is checked. An
// error text names the step, the path (both paths for rename) and the system message.
TEST_F(FsTest, ErrorsNameTheStepAndPath) {
    struct Case {
        std::expected<void, std::string> result;
        std::string text;
    } cases[] = {
        {mkdir(ctx, home + "/a/b", false), "mkdir " + home + "/a/b: No such file or directory"},
        {remove(ctx, home + "/none", false), "remove " + home + "/none: No such file or directory"},
        {rename(ctx, home + "/none", home + "/x"), "rename " + home + "/none to " + home + "/x: No such file or directory"},
        {mkdir(ctx, "relative", true), "path must be absolute: relative"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result);
        EXPECT_EQ(c.result.error(), c.text);
    }
    EXPECT_EQ(read_file(ctx, home + "/none").error(), "read file " + home + "/none: No such file or directory");
    // A path below a missing folder answers false rather than an error.
    EXPECT_FALSE(*exists(ctx, home + "/none/deeper"));
}

}  // namespace
}  // namespace nookpane::shell::fsplugin
