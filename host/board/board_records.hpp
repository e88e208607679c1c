#pragma once
// Argument and reply records of the board-file commands (board_zip_index, board_zip_asset, board_zip_save).
// The JSON writers keep the keys in record order; the readers accept what the page sends.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nookpane::board {

// One asset entry of a board package.
struct AssetInfo {
    std::string name;  // "assets/" + id + ext
    std::string id;
    std::string ext;   // from the last dot on, dot included
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Reply of board_zip_index.
struct BoardIndex {
    std::string manifest;  // raw texts, not parsed
    std::string meta;
    std::string scene;
    std::vector<AssetInfo> assets;  // in entry order
    bool has_history = false;
};

// One new asset handed to board_zip_save: the entry name to write and a local file that holds the bytes.
struct BoardSaveAsset {
    std::string name;
    std::string path;
};

// Reply of board_zip_save.
struct BoardSaveResult {
    std::string content_hash;
    std::uint64_t mtime = 0;  // ms since 1970, 0 before 1970
    std::uint64_t size = 0;
    std::vector<AssetInfo> assets;  // kept in source order, then new in the order given
    // Old asset entries that could not be read as recorded (wrong CRC, unreadable data). Each was carried over
    // as stored and is listed in `assets` too, unless its stored bytes could not be read either.
    std::vector<std::string> damaged;
};

inline nlohmann::ordered_json to_json(const AssetInfo& a) {
    nlohmann::ordered_json j;
    j["name"] = a.name;
    j["id"] = a.id;
    j["ext"] = a.ext;
    j["size"] = a.size;
    j["crc"] = a.crc;
    return j;
}

inline nlohmann::ordered_json to_json(const std::vector<AssetInfo>& list) {
    auto j = nlohmann::ordered_json::array();
    for (const auto& a : list) j.push_back(to_json(a));
    return j;
}

inline nlohmann::ordered_json to_json(const BoardIndex& i) {
    nlohmann::ordered_json j;
    j["manifest"] = i.manifest;
    j["meta"] = i.meta;
    j["scene"] = i.scene;
    j["assets"] = to_json(i.assets);
    j["has_history"] = i.has_history;
    return j;
}

inline nlohmann::ordered_json to_json(const BoardSaveResult& r) {
    nlohmann::ordered_json j;
    j["content_hash"] = r.content_hash;
    j["mtime"] = r.mtime;
    j["size"] = r.size;
    j["assets"] = to_json(r.assets);
    j["damaged"] = r.damaged;
    return j;
}

// A new asset arrives as {name, path} or as a two-element array [name, path].
template <class Json>
std::expected<BoardSaveAsset, std::string> board_save_asset_from_json(const Json& j) {
    if (j.is_object()) {
        auto name = j.find("name");
        auto path = j.find("path");
        if (name == j.end() || !name->is_string()) return std::unexpected("asset: missing string `name`");
        if (path == j.end() || !path->is_string()) return std::unexpected("asset: missing string `path`");
        return BoardSaveAsset{name->template get<std::string>(), path->template get<std::string>()};
    }
    if (j.is_array() && j.size() == 2 && j[0].is_string() && j[1].is_string())
        return BoardSaveAsset{j[0].template get<std::string>(), j[1].template get<std::string>()};
    return std::unexpected("asset: expected {name, path} or [name, path]");
}

}  // namespace nookpane::board
