/*
 * Tests the board-file commands of board_zip.hpp on real ZIP files that libzip builds in a fresh
 * temporary folder per test. They cover the asset-name rule, the content hash against the front
 * end's golden fixture, indexing, single-asset reads, and saves: entry order, compression,
 * attributes, the hash written into the manifest, failures that must leave files untouched,
 * aliased paths, and concurrent saves. write_zip stores names byte for byte, so backslash and
 * CP437 names reach the reader unchanged. read_zip reopens every result with a consistency check.
 * The odd-package fixtures are shared with the page's reader.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "board/board_zip.hpp"

namespace fs = std::filesystem;
using namespace nookpane::board;

namespace {

// An entry for write_zip; the bytes are held in memory.
struct Entry {
    std::string name;
    std::string bytes;
    bool deflate = false;
};

class TempDir {
public:
    // mkdtemp replaces XXXXXX with a unique suffix and creates the folder.
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "board-zip-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    // The error_code overload keeps the destructor from throwing if removal fails.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // Lets tests write dir / "name" as with a path.
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Writes a ZIP with the given entries in order (names stored exactly as given).
void write_zip(const fs::path& path, const std::vector<Entry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entries) {
        // With flag 0 libzip does not free the buffer. The bytes stay owned by `entries`, which
        // lives until zip_close reads them.
        zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        // ZIP_FL_ENC_RAW stores the name bytes as given, with no UTF-8 flag.
        zip_int64_t idx = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        ASSERT_GE(idx, 0) << e.name;
        // Level 0 asks for the library's default level.
        zip_set_file_compression(z, idx, e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// What read_zip reports per entry: the inflated bytes, the compression method, the external
// attributes and the date part of the modification time.
struct ReadEntry {
    std::string name;
    std::string bytes;
    zip_int32_t method;
    zip_uint32_t attributes;
    zip_uint16_t dos_date;
};

std::vector<ReadEntry> read_zip(const fs::path& path) {
    std::vector<ReadEntry> out;
    int err = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency, so a badly written save already
    // fails here.
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(z, nullptr) << "zip error " << err;
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        // The buffer is sized to the inflated size, so one zip_fread fills it.
        ReadEntry e{st.name, std::string(st.size, '\0'), st.comp_method, 0, 0};
        zip_file_t* f = zip_fopen_index(z, i, 0);
        EXPECT_EQ(zip_fread(f, e.bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        zip_uint8_t opsys = 0;
        // For Unix archives the upper 16 bits of the external attributes hold the file mode, which
        // the save test checks.
        zip_file_get_external_attributes(z, i, 0, &opsys, &e.attributes);
        // libzip 1.7 reports only the combined time; the raw DOS date is the upper half of the local header's
        // date/time, so compare through mtime instead.
        struct tm tm {};
        time_t t = st.mtime;
        localtime_r(&t, &tm);
        // Rebuilds the DOS date: years since 1980 in bits 9–15, month in bits 5–8, day in bits
        // 0–4. For example, 1980-01-01 gives (0 << 9) | (1 << 5) | 1 = 0x0021.
        e.dos_date = static_cast<zip_uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
        out.push_back(std::move(e));
    }
    zip_close(z);
    return out;
}

std::vector<std::string> names_of(const std::vector<ReadEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Three documents, three valid assets (one stored with a backslash, one without an extension), a
// history entry, two names that must not count as assets, and a top-level extra.
std::vector<Entry> basic_board() {
    return {
        {"manifest.json", R"({"formatVersion":1})", true},
        {"meta/doc.json", R"({"title":"B"})", true},
        {"board/scene.json", R"({"nodes":[],"version":1})", true},
        {"assets/img_a.png", "hello"},
        {"assets\\img_b.jpg", "world!", true},
        {"assets/noext", "xyz"},
        {"history/index.json", "{}", true},
        {"assets/../evil.png", "bad"},
        {"assets/sub/x.png", "bad"},
        {"notes.txt", "top-level extra"},
    };
}

// The manifest carries the placeholder, so each save must write the computed hash in its place.
BoardSaveArgs save_args(const fs::path& source, const fs::path& target) {
    BoardSaveArgs a;
    a.source = source;
    a.target = target;
    a.scene = R"({"nodes":[],"version":1})";
    a.meta = R"({"title":"Saved"})";
    a.manifest = R"({"contentHash":"__NOOKPANE_CONTENT_HASH__","formatVersion":1})";
    return a;
}

// Every file whose name contains the temp marker, wherever it appears in the name.
std::vector<fs::path> leftovers(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".nookpane-tmp") != std::string::npos) out.push_back(e.path());
    return out;
}

}  // namespace

// Edge cases: a dot at the first byte makes the whole rest the id (".png"), a trailing dot gives
// ext ".", and ".." anywhere in the rest refuses the name, even inside "a..b.png".
TEST(BoardAssetName, OneRuleForEveryName) {
    struct Case {
        const char* name;
        bool asset;
        const char* id;
        const char* ext;
    };
    const Case cases[] = {
        {"assets/img_1.png", true, "img_1", ".png"},
        {"assets/a.b.png", true, "a.b", ".png"},
        {"assets/noext", true, "noext", ""},
        {"assets/.png", true, ".png", ""},
        {"assets/x.", true, "x", "."},
        {"assets/", false, "", ""},
        {"assets/../x", false, "", ""},
        {"assets/a..b.png", false, "", ""},
        {"assets/sub/x.png", false, "", ""},
        {"assets/x\\y.png", false, "", ""},
        {"manifest.json", false, "", ""},
        {"assetsx/y.png", false, "", ""},
        {"/assets/y.png", false, "", ""},
    };
    for (const auto& c : cases) {
        auto parsed = parse_asset_entry_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.asset) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->id, c.id) << c.name;
            EXPECT_EQ(parsed->ext, c.ext) << c.name;
        }
    }
}

// The fixture gives canonical meta and scene texts, assets as hex, and the hash the front end
// computes. The host must produce the same hash directly and through a real save.
TEST(BoardContentHash, GoldenFixtureMatchesFrontEnd) {
    std::ifstream in(fs::path(NOOKPANE_SOURCE_DIR) / "testdata/board/golden.json");
    ASSERT_TRUE(in) << "golden fixture missing";
    auto golden = nlohmann::json::parse(in);

    std::map<std::string, HashedAsset> table;
    TempDir dir;
    // The source has no assets, so the saved board holds exactly the fixture's assets.
    write_zip(dir / "src.nook", {{"manifest.json", "{}"}, {"meta/doc.json", "{}"}, {"board/scene.json", "{}"}});
    BoardSaveArgs args = save_args(dir / "src.nook", dir / "out.nook");
    args.meta = golden["canonicalMeta"].get<std::string>();
    args.scene = golden["canonicalScene"].get<std::string>();
    int n = 0;
    for (const auto& a : golden["assets"]) {
        std::string bytes;
        const std::string hex = a["hex"].get<std::string>();
        // Two hex digits make one byte.
        for (std::size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        const std::string id = a["id"].get<std::string>(), ext = a["ext"].get<std::string>();
        // The table is keyed by id, the order board_content_hash sorts by.
        table[id] = HashedAsset{ext, sha256_hex(std::string_view(bytes))};
        const fs::path staged = dir / ("staged" + std::to_string(n++));
        write_file(staged, bytes);
        args.assets.push_back({"assets/" + id + ext, staged.string()});
    }
    const std::string expected = golden["contentHash"].get<std::string>();
    EXPECT_EQ(board_content_hash(args.meta, args.scene, table), expected);

    // The same content saved through the host carries the same hash, and reads back through the index.
    auto saved = board_zip_save(args);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->content_hash, expected);
    auto index = board_zip_index(dir / "out.nook");
    ASSERT_TRUE(index) << index.error();
    // The placeholder in save_args' manifest comes back as the hash, with the rest of the text
    // unchanged.
    EXPECT_EQ(index->manifest, R"({"contentHash":")" + expected + R"(","formatVersion":1})");
    EXPECT_EQ(index->assets.size(), golden["assets"].size());
}

TEST(BoardZipIndex, ListsAssetsFromTheDirectory) {
    TempDir dir;
    write_zip(dir / "b.nook", basic_board());
    auto index = board_zip_index(dir / "b.nook");
    ASSERT_TRUE(index) << index.error();
    EXPECT_EQ(index->manifest, R"({"formatVersion":1})");
    EXPECT_EQ(index->meta, R"({"title":"B"})");
    // history/index.json alone sets has_history.
    EXPECT_TRUE(index->has_history);
    // Three of the six names under "assets" qualify: "assets/../evil.png" and "assets/sub/x.png"
    // are left out.
    ASSERT_EQ(index->assets.size(), 3u);
    // Backslash names read as "/" names; hostile names are no assets.
    const AssetInfo expected[] = {{"assets/img_a.png", "img_a", ".png", 5, 0x3610a686u},
                                  {"assets/img_b.jpg", "img_b", ".jpg", 6, 0},
                                  {"assets/noext", "noext", "", 3, 0}};
    // Size counts the inflated bytes; CRC is compared only for the first asset, below.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(index->assets[i].name, expected[i].name);
        EXPECT_EQ(index->assets[i].id, expected[i].id);
        EXPECT_EQ(index->assets[i].ext, expected[i].ext);
        EXPECT_EQ(index->assets[i].size, expected[i].size);
    }
    EXPECT_EQ(index->assets[0].crc, 0x3610a686u);  // CRC-32 of "hello"

    // The JSON keeps the field order, with manifest ahead of has_history.
    auto j = to_json(*index).dump();
    EXPECT_LT(j.find("\"manifest\""), j.find("\"has_history\""));
}

TEST(BoardZipIndex, NamesOfOldArchivesReachThePageAsUtf8) {
    TempDir dir;
    // "caf\x82" is "café" in CP437, the encoding of archives without the UTF-8 flag.
    write_zip(dir / "old.nook", {{"manifest.json", "{}"}, {"meta/doc.json", "{}"}, {"board/scene.json", "{}"},
                                 {"assets/caf\x82.png", "bytes"}});
    auto index = board_zip_index(dir / "old.nook");
    ASSERT_TRUE(index) << index.error();
    ASSERT_EQ(index->assets.size(), 1u);
    // The id comes back as UTF-8, while the listed name must still open the entry, as the read
    // below shows.
    EXPECT_EQ(index->assets[0].id, "caf\xC3\xA9");
    EXPECT_NO_THROW((void)to_json(*index).dump());
    auto bytes = board_zip_asset(dir / "old.nook", index->assets[0].name);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), 5u);
}

// Each error names the step that failed, followed by the library's or the system's message.
TEST(BoardZipIndex, FailuresNameTheStep) {
    TempDir dir;
    write_zip(dir / "noscene.nook", {{"manifest.json", "{}"}, {"meta/doc.json", "{}"}});
    write_zip(dir / "badutf8.nook",
              {{"manifest.json", "{}"}, {"meta/doc.json", "{\"t\":\"\xC3\x28\"}"}, {"board/scene.json", "{}"}});
    write_file(dir / "plain.nook", "NOOK01 this is no zip archive at all");
    struct Case {
        fs::path path;
        std::string error;
    };
    // The last two fail at opening the file, before any ZIP parsing.
    const Case cases[] = {
        {dir / "noscene.nook", "zip entry board/scene.json: No such file"},
        {dir / "badutf8.nook", "read zip entry meta/doc.json: stream did not contain valid UTF-8"},
        {dir / "plain.nook", "zip open: Not a zip archive"},
        {dir / "missing.nook", "open board: No such file or directory"},
        {dir.path(), "open board: Is a directory"},
    };
    for (const auto& c : cases) {
        auto r = board_zip_index(c.path);
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(BoardZipAsset, ReadsOneEntryAndRefusesBadNamesFirst) {
    TempDir dir;
    write_zip(dir / "b.nook", basic_board());
    auto a = board_zip_asset(dir / "b.nook", "assets/img_a.png");
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(std::string(a->begin(), a->end()), "hello");
    auto b = board_zip_asset(dir / "b.nook", "assets/img_b.jpg");  // stored as "assets\img_b.jpg", deflated
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(std::string(b->begin(), b->end()), "world!");

    // Checked before any file is touched: the path does not even exist.
    for (const char* bad : {"assets/", "assets/../x", "manifest.json", "assets/..\\x", "assets/sub/x.png",
                            "history/index.json", "assets\\img_b.jpg"}) {
        auto r = board_zip_asset(dir / "missing.nook", bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "invalid asset entry") << bad;
    }
    // A valid name that is not in the archive fails at the entry lookup instead.
    auto missing = board_zip_asset(dir / "b.nook", "assets/nothere.png");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "zip entry assets/nothere.png: No such file");
}

TEST(BoardZipSave, KeepsCopiesAddsAndWritesDocumentsLast) {
    TempDir dir;
    write_zip(dir / "src.nook", basic_board());
    const std::string source_before = read_file(dir / "src.nook");
    write_file(dir / "new.bin", "NEW-BYTES");
    write_file(dir / "repl.png", "replaced");

    // Neither "out" nor "deep" exists yet, so the save must create the target's parent folders.
    BoardSaveArgs args = save_args(dir / "src.nook", dir / "out" / "deep" / "out.nook");
    args.assets = {{"assets/img_new.bin", (dir / "new.bin").string()},
                   {"assets/img_a.png", (dir / "repl.png").string()}};
    args.removed = {"assets/noext"};
    auto r = board_zip_save(args);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_file(dir / "src.nook"), source_before);  // the source is only read

    const fs::path out = dir / "out" / "deep" / "out.nook";
    auto entries = read_zip(out);
    // Kept entries come first in source order (the backslash name now written with "/"), then new
    // assets in the order given, then the three documents. The replaced img_a, the removed noext
    // and the two bad names are dropped.
    EXPECT_EQ(names_of(entries),
              (std::vector<std::string>{"assets/img_b.jpg", "history/index.json", "notes.txt", "assets/img_new.bin",
                                        "assets/img_a.png", "manifest.json", "meta/doc.json", "board/scene.json"}));
    for (const auto& e : entries) {
        const bool doc = e.name == "manifest.json" || e.name == "meta/doc.json" || e.name == "board/scene.json";
        // Only the documents are deflated. Every other entry is written stored, even
        // history/index.json and img_b, which were deflated in the source.
        EXPECT_EQ(e.method, doc ? ZIP_CM_DEFLATE : ZIP_CM_STORE) << e.name;
        // Mode 0100644 (a regular file, rw-r--r--) in the upper half, for every entry.
        EXPECT_EQ(e.attributes, 0100644u << 16) << e.name;
        // Every entry carries the fixed date 1980-01-01.
        EXPECT_EQ(e.dos_date, 0x0021) << e.name;
    }
    // Index 4 is img_a with its replacement bytes; index 1 is the kept history entry.
    EXPECT_EQ(entries[4].bytes, "replaced");
    EXPECT_EQ(entries[1].bytes, "{}");

    // Only the live assets go into the hash: img_b kept, img_new added, and img_a with its new
    // bytes.
    std::map<std::string, HashedAsset> table{{"img_b", {".jpg", sha256_hex(std::string_view("world!"))}},
                                             {"img_new", {".bin", sha256_hex(std::string_view("NEW-BYTES"))}},
                                             {"img_a", {".png", sha256_hex(std::string_view("replaced"))}}};
    EXPECT_EQ(r->content_hash, board_content_hash(args.meta, args.scene, table));
    // Indexes 5 and 6 are the manifest and meta, written after all assets.
    EXPECT_EQ(entries[5].bytes, R"({"contentHash":")" + r->content_hash + R"(","formatVersion":1})");
    EXPECT_EQ(entries[6].bytes, args.meta);

    // The result lists assets in the order they were written.
    ASSERT_EQ(r->assets.size(), 3u);
    EXPECT_EQ(r->assets[0].name, "assets/img_b.jpg");
    EXPECT_EQ(r->assets[1].name, "assets/img_new.bin");
    EXPECT_EQ(r->assets[2].name, "assets/img_a.png");
    // 9 is the length of "NEW-BYTES".
    EXPECT_EQ(r->assets[1].size, 9u);
    auto index = board_zip_index(out);
    ASSERT_TRUE(index);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(index->assets[i].crc, r->assets[i].crc) << i;

    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The reported size is the file's size on disk, and the mtime is in milliseconds.
    EXPECT_EQ(r->size, static_cast<std::uint64_t>(st.st_size));
    EXPECT_EQ(r->mtime, static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    // umask can only be read by setting it, so the old mask is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // a new board gets the usual mode, not the temp file's 0600
    EXPECT_TRUE(leftovers(out.parent_path()).empty());
}

// Two staged files under one name must give a single entry, holding the bytes listed last.
TEST(BoardZipSave, ARepeatedNewAssetNameIsWrittenOnceWithTheLaterBytes) {
    TempDir dir;
    write_zip(dir / "src.nook", basic_board());
    write_file(dir / "one", "first");
    write_file(dir / "two", "second");
    BoardSaveArgs args = save_args(dir / "src.nook", dir / "out.nook");
    args.assets = {{"assets/img_x.png", (dir / "one").string()}, {"assets/img_x.png", (dir / "two").string()}};
    auto r = board_zip_save(args);
    ASSERT_TRUE(r) << r.error();
    auto entries = read_zip(dir / "out.nook");
    auto names = names_of(entries);
    EXPECT_EQ(std::count(names.begin(), names.end(), "assets/img_x.png"), 1);
    auto bytes = board_zip_asset(dir / "out.nook", "assets/img_x.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second");
    EXPECT_EQ(std::count_if(r->assets.begin(), r->assets.end(), [](const AssetInfo& a) { return a.id == "img_x"; }), 1);
}

// With no placeholder in it, the manifest text is stored byte for byte.
TEST(BoardZipSave, ManifestWithoutPlaceholderIsWrittenUnchanged) {
    TempDir dir;
    write_zip(dir / "src.nook", basic_board());
    BoardSaveArgs args = save_args(dir / "src.nook", dir / "out.nook");
    args.manifest = R"({"formatVersion":1})";
    ASSERT_TRUE(board_zip_save(args));
    auto index = board_zip_index(dir / "out.nook");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->manifest, args.manifest);
}

// Each case fails at a different step: a bad asset name, a missing staged file, a missing source,
// and a source that is the non-ZIP target itself. None may change the target or leave temp files.
TEST(BoardZipSave, FailureLeavesTargetAndSourceUntouched) {
    TempDir dir;
    write_zip(dir / "src.nook", basic_board());
    write_file(dir / "target.nook", "the user's other board");
    struct Case {
        std::vector<BoardSaveAsset> assets;
        fs::path source;
        std::string error;
    };
    const Case cases[] = {
        {{{"assets/../x.png", (dir / "src.nook").string()}}, dir / "src.nook", "invalid asset name: assets/../x.png"},
        {{{"assets/x.png", (dir / "gone").string()}},
         dir / "src.nook",
         "read new asset " + (dir / "gone").string() + ": No such file or directory"},
        {{}, dir / "nosource.nook", "open source: No such file or directory"},
        {{}, dir / "target.nook", "zip open: Not a zip archive"},
    };
    for (const auto& c : cases) {
        BoardSaveArgs args = save_args(c.source, dir / "target.nook");
        args.assets = c.assets;
        auto r = board_zip_save(args);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(read_file(dir / "target.nook"), "the user's other board");
        EXPECT_TRUE(leftovers(dir.path()).empty());
    }
}

// The same board is reached through a file symlink, a folder symlink, "." and "..". Each save must
// land in the real file and keep link.nook a symlink instead of replacing it.
TEST(BoardZipSave, SameFileUnderOtherSpellingsStaysReadable) {
    TempDir dir;
    fs::create_directories(dir / "real");
    write_zip(dir / "real" / "b.nook", basic_board());
    fs::create_symlink(dir / "real" / "b.nook", dir / "link.nook");
    fs::create_directory_symlink(dir / "real", dir / "alias");

    struct Case {
        fs::path source;
        fs::path target;
    };
    const Case cases[] = {
        {dir / "real" / "b.nook", dir / "link.nook"},
        {dir / "link.nook", dir / "real" / "b.nook"},
        {dir / "real" / "b.nook", dir / "alias" / "." / "b.nook"},
        {dir / "alias" / ".." / "real" / "b.nook", dir / "real" / "b.nook"},
    };
    int round = 0;
    for (const auto& c : cases) {
        BoardSaveArgs args = save_args(c.source, c.target);
        // A distinct title per round shows that each save, not an earlier one, is what reads back.
        args.meta = R"({"title":"round )" + std::to_string(round++) + R"("})";
        auto r = board_zip_save(args);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(fs::is_symlink(dir / "link.nook"));
        auto index = board_zip_index(dir / "link.nook");
        ASSERT_TRUE(index) << index.error();
        EXPECT_EQ(index->meta, args.meta);
        EXPECT_EQ(index->assets.size(), 3u);  // kept through every save
        EXPECT_EQ(r->size, fs::file_size(dir / "real" / "b.nook"));
        EXPECT_TRUE(leftovers(dir / "real").empty());
    }
}

// Four threads each save five times over one board, from it and onto it, each adding its own 256
// KiB asset.
TEST(BoardZipSave, ConcurrentSavesToOneTargetLeaveAReadableBoard) {
    TempDir dir;
    write_zip(dir / "b.nook", basic_board());
    std::string big(256 * 1024, 'x');
    // The trailing digit makes each thread's asset differ from the others.
    for (int i = 0; i < 4; ++i) write_file(dir / ("s" + std::to_string(i)), big + std::to_string(i));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 5; ++k) {
                BoardSaveArgs args = save_args(dir / "b.nook", dir / "b.nook");
                args.assets = {{"assets/img_s" + std::to_string(t) + ".bin", (dir / ("s" + std::to_string(t))).string()}};
                if (!board_zip_save(args)) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    auto entries = read_zip(dir / "b.nook");
    // At least the eight entries from basic_board that survive a save must remain: three
    // documents, three assets, history and notes.
    EXPECT_GE(entries.size(), 8u);
    auto index = board_zip_index(dir / "b.nook");
    ASSERT_TRUE(index) << index.error();
    // Every listed asset must read back at its listed size, so no save left half-written entries.
    for (const auto& a : index->assets) {
        auto bytes = board_zip_asset(dir / "b.nook", a.name);
        ASSERT_TRUE(bytes) << a.name << ": " << bytes.error();
        EXPECT_EQ(bytes->size(), a.size);
    }
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

namespace {

// Each digit adds 6 bits, and a byte is emitted whenever 8 or more are pending, so four digits
// give three bytes. Characters outside the alphabet, such as '=', are skipped.
std::string base64_decode(const std::string& in) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        const auto v = digits.find(c);
        if (v == std::string::npos) continue;  // padding
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if ((bits += 6) >= 8) out.push_back(static_cast<char>((acc >> (bits -= 8)) & 0xFF));
    }
    return out;
}

// The stored (possibly compressed) bytes of one entry, read without inflating or checking them.
std::string stored_bytes(const fs::path& path, const std::string& name) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return "<no zip>";
    zip_stat_t st;
    std::string out;
    if (zip_stat(z, name.c_str(), 0, &st) == 0) {
        out.resize(st.comp_size);
        zip_file_t* f = zip_fopen(z, name.c_str(), ZIP_FL_COMPRESSED);
        if (f) {
            zip_fread(f, out.data(), out.size());
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return out;
}

}  // namespace

// The same fixtures are read by the page's reader in web/board/oddPackages.test.ts.
TEST(BoardOddPackages, HostReadsTheFirstCopyAndCarriesDamagedAssetsOver) {
    std::ifstream in(fs::path(NOOKPANE_SOURCE_DIR) / "testdata/board/odd-packages.json");
    ASSERT_TRUE(in) << "fixture missing";
    const auto fixtures = nlohmann::json::parse(in);
    for (const auto& c : fixtures["cases"]) {
        const std::string name = c["name"];
        SCOPED_TRACE(name);
        const auto& expect = c["expect"];
        TempDir dir;
        // Two copies of the fixture: odd.nook is saved over, while orig.nook keeps the original
        // stored bytes for comparison.
        write_file(dir / "odd.nook", base64_decode(c["zipBase64"]));
        write_file(dir / "orig.nook", base64_decode(c["zipBase64"]));

        auto index = board_zip_index(dir / "odd.nook");
        ASSERT_TRUE(index) << index.error();
        std::vector<std::string> node_ids;
        const auto scene = nlohmann::json::parse(index->scene);
        // The node ids show which copy of the scene the index read.
        for (const auto& node : scene["nodes"]) node_ids.push_back(node["id"]);
        EXPECT_EQ(node_ids, expect["nodeIds"].get<std::vector<std::string>>());

        ASSERT_EQ(index->assets.size(), expect["assets"].size());
        std::map<std::string, HashedAsset> table;
        for (const auto& a : index->assets) {
            SCOPED_TRACE(a.id);
            ASSERT_TRUE(expect["assets"].contains(a.id));
            const auto& want = expect["assets"][a.id];
            EXPECT_EQ(a.ext, want["ext"].get<std::string>());
            EXPECT_EQ(a.crc, want["crc"].get<std::uint32_t>());
            auto bytes = board_zip_asset(dir / "odd.nook", a.name);
            // A null text marks an asset that cannot be read; its read must fail, and it stays out
            // of the hash table.
            if (want["text"].is_null()) {
                EXPECT_FALSE(bytes);
                continue;
            }
            ASSERT_TRUE(bytes) << bytes.error();
            const std::string text(bytes->begin(), bytes->end());
            EXPECT_EQ(text, want["text"].get<std::string>());
            EXPECT_EQ(a.size, text.size());
            // The hash is built only from the assets that read back.
            table[a.id] = HashedAsset{a.ext, sha256_hex(std::string_view(text))};
        }
        EXPECT_EQ(board_content_hash(index->meta, index->scene, table), expect["contentHash"].get<std::string>());

        // Saved in place and as a copy: the save succeeds, the hash is the page's, every damaged asset is named
        // once and its stored bytes survive, and the copy holds one entry per asset.
        for (const fs::path& target : {dir / "copy.nook", dir / "odd.nook"}) {
            BoardSaveArgs args = save_args(dir / "odd.nook", target);
            args.meta = index->meta;
            args.scene = index->scene;
            auto saved = board_zip_save(args);
            ASSERT_TRUE(saved) << saved.error();
            EXPECT_EQ(saved->content_hash, expect["contentHash"].get<std::string>());
            std::vector<std::string> damaged;
            // Every damaged asset in these fixtures is a ".png" entry named by its id.
            for (const auto& id : expect["damaged"]) damaged.push_back("assets/" + id.get<std::string>() + ".png");
            EXPECT_EQ(saved->damaged, damaged);
            auto again = board_zip_index(target);
            ASSERT_TRUE(again) << again.error();
            EXPECT_EQ(again->assets.size(), expect["assets"].size());
            for (const auto& a : saved->assets) {
                const auto match = std::find_if(again->assets.begin(), again->assets.end(),
                                                [&](const AssetInfo& x) { return x.name == a.name; });
                ASSERT_NE(match, again->assets.end()) << a.name;
                EXPECT_EQ(match->crc, a.crc) << a.name;
                EXPECT_EQ(match->size, a.size) << a.name;
            }
            // The damaged entries' stored bytes must equal the original's, so they are carried
            // over without being inflated again.
            for (const auto& d : damaged) EXPECT_EQ(stored_bytes(target, d), stored_bytes(dir / "orig.nook", d)) << d;
        }
    }
}

// img_b changes extension: the old .png name is removed and a .jpg name is added for the same id,
// while img_c is kept untouched.
TEST(BoardZipSave, RemovedAndRenamedAssetsLeaveOnlyTheLiveOnes) {
    TempDir dir;
    write_zip(dir / "src.nook", {{"manifest.json", "{}"}, {"meta/doc.json", "{}"}, {"board/scene.json", "{}"},
                                 {"assets/img_a.png", "aaa"}, {"assets/img_b.png", "bbb"}, {"assets/img_c.png", "ccc"}});
    write_file(dir / "img_b.jpg", "bbb");
    BoardSaveArgs args = save_args(dir / "src.nook", dir / "src.nook");
    args.assets = {{"assets/img_b.jpg", (dir / "img_b.jpg").string()}};
    args.removed = {"assets/img_a.png", "assets/img_b.png"};
    auto saved = board_zip_save(args);
    ASSERT_TRUE(saved) << saved.error();
    auto index = board_zip_index(dir / "src.nook");
    ASSERT_TRUE(index) << index.error();
    std::vector<std::string> names;
    for (const auto& a : index->assets) names.push_back(a.name);
    // The kept img_c comes before the newly added img_b.jpg.
    EXPECT_EQ(names, (std::vector<std::string>{"assets/img_c.png", "assets/img_b.jpg"}));
    const std::map<std::string, HashedAsset> live{{"img_b", {".jpg", sha256_hex(std::string_view("bbb"))}},
                                                  {"img_c", {".png", sha256_hex(std::string_view("ccc"))}}};
    EXPECT_EQ(saved->content_hash, board_content_hash(args.meta, args.scene, live));
}
