// Board-file benchmark: a generated board of about 2 GiB (2,000 image-sized assets, 10,000 nodes), timed
// through the host's board commands beside `unzip -Z1` and `cp` on the same file.
// Usage: bench <work folder> [asset count] [asset bytes]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "board/board_zip.hpp"

namespace fs = std::filesystem;
using namespace nookpane::board;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds since t0 on the steady clock, kept fractional so sub-millisecond work still shows.
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs f `runs` times and returns the middle of the sorted timings. Five runs give the third
// smallest, three the second, and one run its only time.
template <class F>
double median_ms(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        times.push_back(ms_since(t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Any failed step ends the benchmark with status 1, so no timings are printed for a board that was
// not built or saved.
void must(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "bench: %s\n", what.c_str());
        std::exit(1);
    }
}

// Asset ids cycle through img_0 to img_1999 whatever the asset count, so 10,000 nodes name each of
// 2,000 assets five times. The version goes into every node's text, so each save carries a changed
// scene.
std::string scene_text(int nodes, int version) {
    std::string s = "{\"nodes\":[";
    for (int i = 0; i < nodes; ++i) {
        if (i) s += ',';
        s += "{\"height\":120,\"id\":\"node_" + std::to_string(i) + "\",\"props\":{\"assetId\":\"img_" +
             std::to_string(i % 2000) + "\",\"text\":\"v" + std::to_string(version) +
             "\"},\"type\":\"image\",\"width\":160,\"x\":" + std::to_string(i * 7) + ",\"y\":" + std::to_string(i) + "}";
    }
    return s + "],\"version\":1}";
}

void write_random(const fs::path& path, std::size_t bytes, std::uint64_t seed) {
    // One word more than bytes/8 covers any remainder: 1001 bytes take 126 words (1008 bytes), of
    // which only 1001 are written.
    std::vector<std::uint64_t> buf(bytes / 8 + 1);
    // Seeding from the asset index gives every asset different bytes.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& w : buf) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        w = x;
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(bytes));
}

double shell_ms(const std::string& cmd, int runs) {
    return median_ms(runs, [&] { must(std::system(cmd.c_str()) == 0, "command failed: " + cmd); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <work folder> [asset count] [asset bytes]\n", argv[0]);
        return 2;
    }
    const fs::path work = argv[1];
    const int assets = argc > 2 ? std::atoi(argv[2]) : 2000;
    // The default size is 1 MiB plus 4 KiB, or 1,052,672 bytes; 2,000 such assets make
    // 2,105,344,000 bytes, about 2,008 MiB.
    const std::size_t asset_bytes = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : (1u << 20) + 4096;
    const int nodes = 10000;
    fs::create_directories(work / "staging");
    const fs::path seed = work / "seed.nook", board = work / "board.nook", copy = work / "copy.nook";

    // A tiny source to start from, then every asset staged: the host's whole rewrite of the board.
    {
        std::vector<BoardSaveAsset> staged;
        for (int i = 0; i < assets; ++i) {
            fs::path p = work / "staging" / ("img_" + std::to_string(i) + ".png");
            write_random(p, asset_bytes, static_cast<std::uint64_t>(i) + 1);
            staged.push_back({"assets/img_" + std::to_string(i) + ".png", p.string()});
        }
        // These 22 bytes are the source archive that the first save starts from; the staged files
        // supply every asset.
        std::ofstream(work / "empty.zip", std::ios::binary)
            .write("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
        BoardSaveArgs whole{work / "empty.zip", seed, scene_text(nodes, 0), R"({"title":"bench"})",
                            R"({"contentHash":"__NOOKPANE_CONTENT_HASH__","formatVersion":1})", staged, {}};
        auto made = board_zip_save(whole);
        must(made.has_value(), made ? "" : made.error());
    }
    fs::remove_all(work / "staging");
    // Timed saves overwrite board.nook in place, so they work on a copy and seed.nook stays as
    // built.
    fs::copy_file(seed, board, fs::copy_options::overwrite_existing);
    const double board_mib = static_cast<double>(fs::file_size(board)) / (1024.0 * 1024.0);

    // A full save from the board into a separate file, timed once because it rewrites all of the
    // roughly 2 GiB.
    BoardSaveArgs whole_again{board, work / "whole.nook", scene_text(nodes, 1), R"({"title":"bench"})",
                              R"({"contentHash":"__NOOKPANE_CONTENT_HASH__","formatVersion":1})", {}, {}};
    const double whole_ms = median_ms(1, [&] { must(board_zip_save(whole_again).has_value(), "whole save"); });
    fs::remove(work / "whole.nook");

    const double index_ms = median_ms(5, [&] { must(board_zip_index(board).has_value(), "index"); });
    // With 2,000 assets this reads the middle one, assets/img_1000.png.
    const double asset_ms = median_ms(5, [&] { must(board_zip_asset(board, "assets/img_" + std::to_string(assets / 2) + ".png").has_value(), "asset"); });
    int version = 2;
    // Saves the board onto itself three times; version++ makes the scenes v2, v3 and v4, so every
    // run writes a changed scene.
    const double save_ms = median_ms(3, [&] {
        BoardSaveArgs a{board, board, scene_text(nodes, version++), R"({"title":"bench"})",
                        R"({"contentHash":"__NOOKPANE_CONTENT_HASH__","formatVersion":1})", {}, {}};
        auto r = board_zip_save(a);
        must(r.has_value(), r ? "" : r.error());
    });
    // This is the peak resident size so far, asset generation included. On Linux ru_maxrss is in
    // KiB, hence the division by 1024.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    // unzip -Z1 lists only the entry names, the outside counterpart of reading the board's index.
    const double unzip_ms = shell_ms("unzip -Z1 '" + board.string() + "' > /dev/null", 5);
    const double cp_ms = shell_ms("cp '" + board.string() + "' '" + copy.string() + "' && sync -f '" + copy.string() + "'", 3);
    fs::remove(copy);

    std::printf("board-mib %.0f\n", board_mib);
    std::printf("assets %d\nnodes %d\n", assets, nodes);
    std::printf("index-ms %.1f\n", index_ms);
    std::printf("asset-ms %.1f\n", asset_ms);
    std::printf("incremental-save-ms %.1f\n", save_ms);
    std::printf("whole-save-ms %.1f (host rewrite of every entry, decompressing and re-hashing)\n", whole_ms);
    std::printf("unzip-Z1-ms %.1f\n", unzip_ms);
    std::printf("cp-ms %.1f (with sync, as the save flushes to disk)\n", cp_ms);
    std::printf("max-rss-mib %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    // Ratios below 1 mean the host is faster: 12 ms against unzip's 40 ms prints 0.30.
    std::printf("index-ratio %.2f\n", index_ms / unzip_ms);
    std::printf("save-ratio %.2f\n", save_ms / cp_ms);
    return 0;
}
