// The board-file commands against hostile input: paths outside the file scope, saves killed half-way, and
// entries that inflate far beyond their stored size.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "board/board_commands.hpp"
#include "board/board_zip.hpp"
#include "tests/temp_tree.hpp"

namespace fs = std::filesystem;
using namespace nookpane;

namespace {

// One entry for write_zip. Its bytes are read from a file on disk, so a 300 MiB entry never has to
// sit in memory; deflate picks DEFLATE over STORE.
struct ZipEntry {
    std::string name;
    fs::path file;  // bytes come from this file, streamed
    bool deflate = false;
};

// Builds the archive from scratch (ZIP_TRUNCATE). zip_source_file with start 0 and length -1 takes
// each whole file, but libzip only reads the files inside zip_close, so they must still exist when
// this returns. A failed ASSERT only leaves this void helper, not the test.
void write_zip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entries) {
        zip_int64_t idx = zip_file_add(z, e.name.c_str(), zip_source_file(z, e.file.c_str(), 0, -1), 0);
        ASSERT_GE(idx, 0) << e.name;
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// Returns the path so a call can sit inline in an entry list.
fs::path text_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file of `size` zero bytes that takes no room on disk.
fs::path zeros_file(const fs::path& path, std::uint64_t size) {
    // resize_file needs an existing file, so an empty one is created and flushed first; the added
    // length reads back as zeros.
    std::ofstream(path, std::ios::binary).flush();
    fs::resize_file(path, size);
    return path;
}

// The fixed seed 7 gives the same bytes on every run. Random bytes cannot be compressed, so a
// board holding them stays as large as the data.
fs::path random_file(const fs::path& path, std::size_t size) {
    std::vector<char> bytes(size);
    std::mt19937 gen(7);
    for (auto& b : bytes) b = static_cast<char>(gen());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A minimal board with the given extra entries.
void write_board(const fs::path& path, std::vector<ZipEntry> extra = {}) {
    // The three document files are staged beside the board and deleted once the archive is
    // written.
    const fs::path dir = path.parent_path();
    std::vector<ZipEntry> entries = {
        {"manifest.json", text_file(dir / "m.json", R"({"formatVersion":1})"), true},
        {"meta/doc.json", text_file(dir / "d.json", R"({"title":"t"})"), true},
        {"board/scene.json", text_file(dir / "s.json", R"({"version":1,"nodes":[]})"), true},
    };
    // Extra entries come after the three documents, in the order given.
    for (auto& e : extra) entries.push_back(std::move(e));
    write_zip(path, entries);
    // Deleted only now, because write_zip's zip_close is what reads them.
    for (const char* name : {"m.json", "d.json", "s.json"}) fs::remove(dir / name);
}

// The scope allows every path below `allowed` and nothing else; the board commands are registered
// against that scope.
app::CommandBodies bodies_within(const fs::path& allowed) {
    shell::fsplugin::FsContext scope;
    scope.scope.allow = {allowed.string() + "/**"};
    app::CommandBodies bodies;
    board::register_board_commands(bodies, scope);
    return bodies;
}

// The exact refusal text. It names the path as it was passed, not the place a symlink leads to.
std::string refusal(const fs::path& path) { return "forbidden path: " + path.string() + " is outside the allowed folders"; }

// Only `in` is allowed. link.nook and dirlink sit inside `in` but lead into `out`, so a check on
// the spelling alone would let them through.
TEST(BoardCommandScope, EveryPathKeepsToTheFsScope) {
    TempTree tree;
    const fs::path in = tree.root / "in", out = tree.root / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    write_board(in / "board.nook");
    write_board(out / "board.nook", {{"assets/a.txt", text_file(out / "a.txt", "secret")}});
    text_file(out / "passwd", "root:x:0:0");
    fs::create_symlink(out / "board.nook", in / "link.nook");
    fs::create_directory_symlink(out, in / "dirlink");
    const auto bodies = bodies_within(in);

    // Every save passes "{}" for scene, meta and manifest and removes nothing; only the paths and
    // staged assets change.
    auto save = [&](fs::path source, fs::path target, std::vector<board::BoardSaveAsset> assets = {}) {
        return bodies.board_zip_save({source, target, "{}", "{}", "{}", std::move(assets), {}});
    };
    struct Case {
        std::string what;
        std::string error;
    };
    // Covers each path a command takes: the index and asset source, a save's source, its target
    // (also through a symlinked folder into a subfolder that does not exist yet), and a staged
    // asset's file, directly and through dirlink.
    std::vector<Case> cases = {
        {bodies.board_zip_index((out / "board.nook").string()).error(), refusal(out / "board.nook")},
        {bodies.board_zip_index((in / "link.nook").string()).error(), refusal(in / "link.nook")},
        {bodies.board_zip_asset((out / "board.nook").string(), "assets/a.txt").error(), refusal(out / "board.nook")},
        {bodies.board_zip_asset((in / "link.nook").string(), "assets/a.txt").error(), refusal(in / "link.nook")},
        {save(out / "board.nook", in / "copy.nook").error(), refusal(out / "board.nook")},
        {save(in / "board.nook", out / "copy.nook").error(), refusal(out / "copy.nook")},
        {save(in / "board.nook", in / "dirlink" / "new" / "copy.nook").error(),
         refusal(in / "dirlink" / "new" / "copy.nook")},
        {save(in / "board.nook", in / "copy.nook", {{"assets/p.txt", (out / "passwd").string()}}).error(),
         refusal(out / "passwd")},
        {save(in / "board.nook", in / "copy.nook", {{"assets/p.txt", (in / "dirlink" / "passwd").string()}}).error(),
         refusal(in / "dirlink" / "passwd")},
    };
    // Each refused call must fail with the refusal for the offending path, not some later error.
    for (const auto& c : cases) EXPECT_EQ(c.what, c.error);
    // No refused save may leave a file anywhere, and out/new shows that no missing parent folder
    // was created through dirlink.
    EXPECT_FALSE(fs::exists(out / "copy.nook"));
    EXPECT_FALSE(fs::exists(out / "new"));
    EXPECT_FALSE(fs::exists(in / "copy.nook"));

    // Inside the scope everything still works.
    text_file(in / "note.txt", "hello");
    // The same kind of save inside the scope must succeed and read back, so the refusals above
    // come from the scope and not from a broken save.
    auto saved = save(in / "board.nook", in / "copy.nook", {{"assets/n.txt", (in / "note.txt").string()}});
    ASSERT_TRUE(saved) << saved.error();
    auto asset = bodies.board_zip_asset((in / "copy.nook").string(), "assets/n.txt");
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(std::string(asset->begin(), asset->end()), "hello");
}

// Sorted, so the comparison does not depend on the order of the directory listing.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Six times, a child process saves the board onto itself and is killed with SIGKILL after a random
// 5 to 250 ms. The board must still open, and only hidden temp files may be left beside it.
TEST(BoardSaveTempFiles, KilledSavesLeaveTheBoardWholeAndTheirFilesGoAtTheNextSave) {
    TempTree tree;
    const fs::path dir = tree.root / "boards";
    const fs::path staged = tree.root / "staged";
    fs::create_directories(dir);
    fs::create_directories(staged);
    const fs::path board = dir / "board.nook";
    // 24 << 20 is 25165824 bytes, large enough that a kill often lands while the save is still
    // writing.
    write_board(board, {{"assets/old.bin", random_file(staged / "old.bin", 24 << 20)}});
    random_file(staged / "new.bin", 24 << 20);
    // Source and target are the same file, so a save killed half-way would damage the only copy
    // unless the save writes elsewhere first.
    const board::BoardSaveArgs args{board, board, R"({"version":1,"nodes":[]})", "{}", "{}",
                                    {{"assets/new.bin", (staged / "new.bin").string()}}, {}};

    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 gen(42);
    int left_behind = 0;
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves with _exit so it runs no exit handlers or test teardown of its own.
        if (child == 0) {
            auto saved = board::board_zip_save(args);
            ::_exit(saved ? 0 : 1);
        }
        ::usleep(std::uniform_int_distribution<int>(5'000, 250'000)(gen));
        ::kill(child, SIGKILL);
        // waitpid reaps the child, so its pid no longer belongs to a running process and its temp
        // files count as stale.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Any name other than the board is counted as left behind by the killed save.
        for (const auto& name : names_in(dir)) {
            if (name == "board.nook") continue;
            EXPECT_TRUE(name.starts_with(".board.nook.nookpane-tmp-")) << name;  // hidden, and ours
            ++left_behind;
        }
        // Indexing also removes stale temp files, so each round counts only what the last kill
        // left.
        auto index = board::board_zip_index(board);
        ASSERT_TRUE(index) << "round " << round << ": " << index.error();
    }
    // Some kill landed mid-save, or the test proves nothing.
    EXPECT_GT(left_behind, 0);

    // A temp file of a save still running in another process stays.
    const fs::path live = dir / (".board.nook.nookpane-tmp-" + std::to_string(::getppid()) + "-abcdef");
    text_file(live, "in progress");
    // Run in this process, the save removes the files of the killed children but must keep `live`,
    // leaving exactly `live` and the board.
    auto saved = board::board_zip_save(args);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{live.filename().string(), "board.nook"}));
}

// Runs `work` in a child process and reports how far the child's peak resident memory rose meanwhile, in bytes.
template <class Work>
std::pair<std::string, std::uint64_t> in_child(Work work) {
    // The child sends "rise\nerror" through the pipe; the parent splits it at the first newline.
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        // VmHWM in /proc/self/status is the peak resident set in kB. stoull skips the leading
        // spaces and stops at " kB"; 0 is returned if the line is missing.
        auto peak_kib = [] {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
            return 0ull;
        };
        const auto before = peak_kib();
        std::string error = work();
        // A peak can only grow, so this is how far `work` pushed past the earlier peak, converted
        // from KiB to bytes, and 0 if it stayed below.
        const auto rise = (peak_kib() - before) * 1024;
        std::string message = std::to_string(rise) + "\n" + error;
        [[maybe_unused]] auto n = ::write(pipe_fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buf[4096];
    // Reads until EOF. EOF only comes once the child exits, because the parent closed its own copy
    // of the write end just before.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto cut = message.find('\n');
    // No newline means the child ended before it could report, for example when it was killed for
    // using too much memory.
    if (cut == std::string::npos) return {"child died: " + message, 0};
    return {message.substr(cut + 1), std::stoull(message.substr(0, cut))};
}

TEST(BoardEntryBounds, BombsAreRefusedBeforeTheyInflateAndAssetsAreHeldOnce) {
    TempTree tree;
    // 300ull << 20 is 314572800 bytes (300 MiB).
    const std::uint64_t bomb = 300ull << 20;
    const fs::path scene_bomb = tree.root / "scene-bomb.nook";
    const fs::path asset_bomb = tree.root / "asset-bomb.nook";
    const fs::path big_asset = tree.root / "big-asset.nook";
    {
        // One sparse zeros file feeds both bombs. Deflated at level 9, zeros shrink to a tiny
        // stored size.
        const fs::path zeros = zeros_file(tree.root / "zeros", bomb);
        write_zip(scene_bomb, {{"manifest.json", text_file(tree.root / "m", "{}"), true},
                               {"meta/doc.json", text_file(tree.root / "d", "{}"), true},
                               {"board/scene.json", zeros, true}});
        // The same bomb inside an otherwise valid board, as an asset.
        write_board(asset_bomb, {{"assets/a.bin", zeros, true}});
        // 64 MiB stored without compression, so its stored and inflated sizes are equal and it is
        // no bomb.
        write_board(big_asset, {{"assets/big.bin", zeros_file(tree.root / "z64", 64ull << 20), false}});
    }
    EXPECT_LT(fs::file_size(scene_bomb), 1u << 20);  // a few hundred KB inflating to 300 MiB

    auto [scene_error, scene_rise] = in_child([&] {
        auto index = board::board_zip_index(scene_bomb);
        return index ? std::string("opened") : index.error();
    });
    // 134217728 is 128 MiB, the cap on a document entry. 300 MiB exceeds it, and the small memory
    // rise shows the refusal comes before inflating.
    EXPECT_EQ(scene_error, "read zip entry board/scene.json: entry is larger than 134217728 bytes");
    EXPECT_LT(scene_rise, 16ull << 20);

    auto [asset_error, asset_rise] = in_child([&] {
        auto bytes = board::board_zip_asset(asset_bomb, "assets/a.bin");
        return bytes ? std::string("read") : bytes.error();
    });
    // The asset is refused by its ratio: 300 MiB from under 1 MiB stored is far beyond 100 times.
    EXPECT_EQ(asset_error, "read asset assets/a.bin: entry expands more than 100 times (a damaged or hostile board)");
    EXPECT_LT(asset_rise, 16ull << 20);

    // A real asset is held once: the peak rises by its size, not twice that.
    auto [big_error, big_rise] = in_child([&] {
        auto bytes = board::board_zip_asset(big_asset, "assets/big.bin");
        return bytes ? std::to_string(bytes->size()) : bytes.error();
    });
    EXPECT_EQ(big_error, std::to_string(64ull << 20));
    // A single 64 MiB copy stays under the 96 MiB bound; a second copy would need 128 MiB.
    EXPECT_LT(big_rise, 96ull << 20);
}

}  // namespace
