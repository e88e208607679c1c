#pragma once
// Bodies of the board-file commands: list a board package without reading its assets, read one asset, and
// write a new package from an old one, copying what did not change. No state is kept between calls: every
// call opens the file again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_records.hpp"

namespace nookpane::board {

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kMetaEntry = "meta/doc.json";
inline constexpr std::string_view kSceneEntry = "board/scene.json";
inline constexpr std::string_view kContentHashPlaceholder = "__NOOKPANE_CONTENT_HASH__";

struct AssetName {
    std::string id;
    std::string ext;  // from the last dot on, dot included; empty when the rest has no dot past its first byte
};

// The one asset-name rule shared with the front end: "assets/" + a non-empty rest that holds no "/", no "\"
// and no ".."; the rest splits at its last dot unless that dot is its first byte (then the whole rest is the
// id and the extension is empty). Anything else is not an asset entry.
std::optional<AssetName> parse_asset_entry_name(std::string_view name);

// Entry names written on Windows may use "\"; every reader sees them with "/".
std::string normalize_entry_name(std::string_view name);

std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view text);

struct HashedAsset {
    std::string ext;
    std::string sha256;
};

// The content hash: "meta/doc.json:" + meta, "board/scene.json:" + scene, then per asset id in ascending
// byte order (= code-point order) "assets/" + id + ext + ":" + sha256, joined by "\n", SHA-256 in hex.
std::string board_content_hash(std::string_view meta, std::string_view scene,
                               const std::map<std::string, HashedAsset>& assets);

// Removes the temporary files that saves of `board` left behind when their process ended mid-save (killed, or
// the machine went down): hidden files beside the board named after it, of no running process. Returns how
// many were removed. Opening (indexing) and saving a board call it.
std::size_t remove_stale_temp_files(const std::filesystem::path& board);

std::expected<BoardIndex, std::string> board_zip_index(const std::filesystem::path& path);

std::expected<std::vector<std::uint8_t>, std::string> board_zip_asset(const std::filesystem::path& path,
                                                                      std::string_view name);

struct BoardSaveArgs {
    std::filesystem::path source;
    std::filesystem::path target;
    std::string scene;
    std::string meta;
    std::string manifest;
    std::vector<BoardSaveAsset> assets;
    std::vector<std::string> removed;
};

std::expected<BoardSaveResult, std::string> board_zip_save(const BoardSaveArgs& args);

}  // namespace nookpane::board
