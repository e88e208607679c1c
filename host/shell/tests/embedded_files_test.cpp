/*
 * Tests the embedded front-end table: the SipHash functions behind lookup, the perfect hash that
 * gives each path its own slot, how request addresses map to stored files and content types, and
 * that damaged or absent files count as not found. Fixture builds a table as the build step does:
 * it generates a perfect hash over the paths, Brotli-compresses each file and stores it at its
 * path's slot. The last test checks the table built into the program.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <map>
#include <random>
#include <set>

#include "shell/embedded_files.hpp"
#include "shell/perfect_hash.hpp"

namespace nookpane::shell {
namespace {

TEST(SipHash, MatchesPublishedVectors) {
    // Key 00 01 .. 0f, message 00 01 .. (n-1), from the SipHash reference implementation.
    const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
    std::vector<std::uint8_t> msg(16);
    for (int i = 0; i < 16; ++i) msg[i] = static_cast<std::uint8_t>(i);
    // first(n) takes the leading n bytes, so one buffer serves every message length.
    const auto m = std::span<const std::uint8_t>(msg);
    // The 2 and 4 are SipHash's compression and finalization round counts.
    EXPECT_EQ(siphash64(2, 4, k0, k1, m.first(0)), 0x726fdb47dd0e0e31ull);
    EXPECT_EQ(siphash64(2, 4, k0, k1, m.first(8)), 0x93f5f5799a932462ull);
    EXPECT_EQ(siphash64(2, 4, k0, k1, m.first(15)), 0xa129ca6149be45e5ull);
    EXPECT_EQ(siphash128(2, 4, k0, k1, m.first(0)), (Hash128{0xe6a825ba047f81a3ull, 0x930255c71472f66dull}));
}

TEST(PerfectHash, ReproducesTheSlotsOfAKnownTable) {
    // A table generated elsewhere with the same formula: key, pairs and the slot of each path.
    const std::uint64_t key = 0xe207de9eb6020399ull;
    // Seven pairs serve all 32 slots; slot_for takes a path's keyed hash, these pairs and the slot
    // count, and must return that path's index in by_slot.
    const DisplacementPair pairs[] = {{1, 0}, {2, 18}, {5, 16}, {3, 1}, {1, 7}, {9, 23}, {0, 31}};
    const char* by_slot[] = {
        "/assets/bash-Yzrsuije.js",          "/index.html",
        "/assets/markdown-Cvjx9yec.js",      "/assets/index.esm-DwoHwzQb.js",
        "/assets/json-Cp-IABpG.js",          "/assets/index-CM_ZIfId.js",
        "/assets/browserAll-l90nFQLS.js",    "/assets/javascript-wDzz0qaB.js",
        "/assets/WebGPURenderer-B70rQ1yX.js", "/assets/webworkerAll-BgXrl3H9.js",
        "/assets/index-Bq0ma8si.js",         "/assets/path-C-RJa0xK.js",
        "/assets/c-BIGW1oBm.js",             "/assets/sql-BLtJtn59.js",
        "/assets/hlsl-D3lLCCz7.js",          "/assets/index-RyMtdAwP.js",
        "/assets/RenderTargetSystem-DmuuHYLq.js", "/assets/lua-BaeVxFsk.js",
        "/assets/python-B6aJPvgy.js",        "/assets/pdf.worker.min-CIqJB0yW.mjs",
        "/assets/shaderlab-Dg9Lc6iA.js",     "/assets/index-Mr3kO_vL.css",
        "/assets/index-MSsQ28oZ.js",         "/assets/WebGLRenderer-6RAnSqPv.js",
        "/assets/glsl-DplSGwfg.js",          "/assets/cpp-DHVmOwCr.js",
        "/assets/typescript-BPQ3VLAy.js",    "/assets/nookWorker-aEUdKotN.js",
        "/assets/getTexelRangeRects-DEbsnHkm.js", "/assets/yaml-Buea-lGh.js",
        "/assets/csharp-COcwbKMJ.js",        "/assets/CanvasRenderer-k3UHa_li.js",
    };
    for (std::uint32_t slot = 0; slot < 32; ++slot) {
        // The worker's file was renamed after that table was made; its old name is not known.
        if (slot == 27) continue;
        EXPECT_EQ(slot_for(key_hash(key, by_slot[slot]), pairs, 32), slot) << by_slot[slot];
    }
}

TEST(PerfectHash, GeneratesDistinctSlotsForSetsOfAnySize) {
    std::mt19937 rng(7);
    // The sizes include 1, 2 and counts that are not powers of two, and the seed 7 makes the paths
    // the same on every run.
    for (std::size_t n : {1u, 2u, 5u, 6u, 32u, 200u}) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < n; ++i) keys.push_back("/assets/chunk-" + std::to_string(rng()) + ".js");
        auto hash = generate_perfect_hash(keys);
        ASSERT_TRUE(hash) << hash.error();
        std::set<std::uint32_t> used;
        for (std::size_t i = 0; i < n; ++i) {
            // slots[i] is the slot the generator chose for keys[i]; recomputing it from hash_key
            // and pairs must agree, and the set must reach n distinct slots, one per key.
            const auto slot = slot_for(key_hash(hash->hash_key, keys[i]), hash->pairs, static_cast<std::uint32_t>(n));
            EXPECT_EQ(slot, hash->slots[i]);
            used.insert(slot);
        }
        EXPECT_EQ(used.size(), n);
    }
    // A repeated path cannot receive two distinct slots, so generation fails.
    const std::vector<std::string> twice{"/a", "/a"};
    EXPECT_FALSE(generate_perfect_hash(twice));
}

// A table built the way the build step builds one, owning its data.
struct Fixture {
    std::vector<std::string> paths;
    // streams and entries are indexed by slot, not by the sorted order of paths.
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<EmbeddedFile> entries;
    std::vector<DisplacementPair> pairs;
    EmbeddedFileTable table;

    // paths comes from the std::map in sorted order, and slots[i] then places each file at its
    // hash slot.
    explicit Fixture(const std::map<std::string, std::string>& files) {
        for (const auto& [path, content] : files) paths.push_back(path);
        auto hash = generate_perfect_hash(paths);
        if (!hash) throw std::runtime_error(hash.error());
        streams.resize(paths.size());
        entries.resize(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string& content = files.at(paths[i]);
            // BrotliEncoderMaxCompressedSize bounds the output; size goes in as the capacity and
            // comes back as the compressed length, which resize keeps, at quality 5 with a 22-bit
            // window.
            std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
            std::size_t size = out.size();
            BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                                  reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
            out.resize(size);
            const auto slot = hash->slots[i];
            streams[slot] = std::move(out);
            entries[slot] = EmbeddedFile{paths[i], streams[slot]};
        }
        pairs = hash->pairs;
        table = EmbeddedFileTable{entries, hash->hash_key, pairs};
    }
    // Flips every bit of the stream stored for path, leaving the entry itself in place.
    void damage(std::string_view path) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].path == path) {
                for (auto& b : streams[i]) b = static_cast<std::uint8_t>(~b);
            }
        }
    }
};

const std::string kPage = "<!doctype html><html><body><div id=\"root\"></div></body></html>";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// The site covers each content type checked, a page named without .html, a folder holding its own
// index, a path with a space and files with no or unknown extensions; the wasm content has an
// explicit length because it contains NUL bytes.
std::map<std::string, std::string> site() {
    return {
        {"/index.html", kPage},
        {"/assets/main.js", "export const main = 1;"},
        {"/assets/pdf.worker.mjs", "self.onmessage = () => {};"},
        {"/assets/style.css", "body{}"},
        {"/docs.html", "<!DOCTYPE html><p>docs"},
        {"/guide/index.html", "<html><p>guide"},
        {"/a b.js", "space"},
        {"/probe.wasm", std::string("\0asm\1\0\0\0", 8)},
        {"/data.json", "{}"},
        {"/icon.svg", "<svg/>"},
        {"/font.woff2", "wOF2...."},
        {"/noext", "plain"},
        {"/img.png", kPng},
        {"/notes.xyz", "other"},
    };
}

TEST(EmbeddedFiles, RequestAddressesMapToFilesAndTypes) {
    Fixture f(site());
    struct Case {
        const char* address;
        const char* path;
        const char* type;
    };
    // Query strings and fragments are cut at the first ? or #, and escapes and backslashes resolve
    // to the stored path; no matching file, a dot segment, bad UTF-8, another scheme or a
    // look-alike host fall back to /index.html.
    const Case cases[] = {
        {"nookpane://localhost", "/index.html", "text/html"},
        {"nookpane://localhost/", "/index.html", "text/html"},
        {"nookpane://localhost/index.html", "/index.html", "text/html"},
        {"nookpane://localhost/assets/main.js?v=2", "/assets/main.js", "text/javascript"},
        {"nookpane://localhost/assets/main.js#top", "/assets/main.js", "text/javascript"},
        {"nookpane://localhost/assets/main.js?a#b?c", "/assets/main.js", "text/javascript"},
        {"nookpane://localhost/assets/pdf.worker.mjs", "/assets/pdf.worker.mjs", "text/javascript"},
        {"nookpane://localhost/assets/style.css", "/assets/style.css", "text/css"},
        {"nookpane://localhost/assets/nope.js", "/index.html", "text/html"},
        {"nookpane://localhost/assets/", "/index.html", "text/html"},
        {"nookpane://localhost/%61ssets/main%2Ejs", "/assets/main.js", "text/javascript"},
        {"nookpane://localhost/a%20b.js", "/a b.js", "text/javascript"},
        {"nookpane://localhost/assets\\main.js", "/assets/main.js", "text/javascript"},
        {"nookpane://localhost/assets/./main.js", "/index.html", "text/html"},
        {"nookpane://localhost/docs", "/docs.html", "text/html"},
        {"nookpane://localhost/guide", "/guide/index.html", "text/html"},
        {"nookpane://localhost/guide/", "/guide/index.html", "text/html"},
        {"nookpane://localhost/probe.wasm", "/probe.wasm", "application/wasm"},
        {"nookpane://localhost/data.json", "/data.json", "application/json"},
        {"nookpane://localhost/icon.svg", "/icon.svg", "image/svg+xml"},
        {"nookpane://localhost/font.woff2", "/font.woff2", "font/woff2"},
        {"nookpane://localhost/img.png", "/img.png", "image/png"},
        {"nookpane://localhost/noext", "/noext", "application/octet-stream"},
        {"nookpane://localhost/notes.xyz", "/notes.xyz", "text/html"},
        {"nookpane://localhost/%FF.js", "/index.html", "text/html"},
        {"https://example.com/assets/main.js", "/index.html", "text/html"},
        {"nookpane://localhostile/assets/main.js", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        // An extensionless path reaches name.html or name/index.html, whichever is stored;
        // notes.xyz is typed text/html while noext gets application/octet-stream.
        auto answer = asset_key_for_request(f.table, c.address);
        ASSERT_TRUE(answer) << c.address << ": " << answer.error();
        EXPECT_EQ(answer->path, c.path) << c.address;
        EXPECT_EQ(answer->content_type, c.type) << c.address;
        // The bytes are compared with the uncompressed content, so each answer has been
        // decompressed from its stream.
        const std::string expected = site().at(c.path);
        EXPECT_EQ(std::string(answer->bytes.begin(), answer->bytes.end()), expected) << c.address;
    }
}

TEST(EmbeddedFiles, RequestKeysKeepDotsAndDecodeToValidText) {
    const std::pair<const char*, const char*> cases[] = {
        {"nookpane://localhost/../x", "/../x"},
        {"nookpane://localhost/a//b", "/a//b"},
        {"nookpane://localhost/%E4%BD%A0.js", "/\u4f60.js"},
        {"nookpane://localhost/%FF.js", "/\ufffd.js"},
        {"nookpane://localhost/%zz", "/%zz"},
        {"nookpane://localhost//", "/"},
    };
    // request_key only decodes: dot segments and a//b stay as written, bytes that are not valid
    // UTF-8 become U+FFFD, %zz is kept, and an address ending in // gives /.
    for (const auto& [address, key] : cases) EXPECT_EQ(request_key(address), key) << address;
}

TEST(EmbeddedFiles, DamagedStreamsCountAsMissing) {
    Fixture f(site());
    f.damage("/assets/main.js");
    // A stream that fails to decode counts as no file, so the request falls back to the page.
    EXPECT_FALSE(find_embedded_file(f.table, "/assets/main.js"));
    auto answer = asset_key_for_request(f.table, "nookpane://localhost/assets/main.js");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path, "/index.html");
    EXPECT_EQ(answer->content_type, "text/html");

    f.damage("/index.html");
    auto none = asset_key_for_request(f.table, "nookpane://localhost/assets/main.js?x");
    // With the page damaged as well there is no fallback, and the error names the requested path
    // without its query.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "asset not found: /assets/main.js");
}

TEST(EmbeddedFiles, TablesWithoutThePageOrWithoutEntriesAnswerNotFound) {
    Fixture without_page(std::map<std::string, std::string>{{"/assets/main.js", "x"}});
    // The root maps to /index.html, so a table lacking it answers not found for that path.
    EXPECT_EQ(asset_key_for_request(without_page.table, "nookpane://localhost/").error(), "asset not found: /index.html");
    const EmbeddedFileTable empty{};
    EXPECT_FALSE(find_embedded_file(empty, "/index.html"));
    // A default table has no entries, and both lookups answer not found.
    EXPECT_EQ(asset_key_for_request(empty, "nookpane://localhost/x").error(), "asset not found: /x");
}

TEST(EmbeddedFiles, TheBuiltTableHoldsEveryFileInItsOwnSlotAndThePage) {
    const EmbeddedFileTable& table = front_end_files();
    ASSERT_FALSE(table.entries.empty()) << "the front end was not built before the host";
    std::set<std::string_view> paths;
    // Each stored path must hash back to its own index, decode, and appear once, and the page must
    // be typed as HTML.
    for (std::uint32_t slot = 0; slot < table.entries.size(); ++slot) {
        const auto& entry = table.entries[slot];
        EXPECT_EQ(slot_for(key_hash(table.hash_key, entry.path), table.pairs,
                           static_cast<std::uint32_t>(table.entries.size())),
                  slot)
            << entry.path;
        EXPECT_TRUE(find_embedded_file(table, entry.path)) << entry.path;
        paths.insert(entry.path);
    }
    // Equal counts mean no path is stored twice.
    EXPECT_EQ(paths.size(), table.entries.size());
    auto page = find_embedded_file(table, "/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(content_type_for("/index.html", *page), "text/html");
}

}  // namespace
}  // namespace nookpane::shell
