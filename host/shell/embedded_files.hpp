#pragma once
// The front end's build output, stored in the executable as Brotli streams in a perfect-hash table, and the
// mapping from an app-scheme address to one of its files.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/perfect_hash.hpp"

namespace nookpane::shell {

inline constexpr std::string_view kAppScheme = "nookpane";
inline constexpr std::string_view kAppOrigin = "nookpane://localhost";

struct EmbeddedFile {
    std::string_view path;                // "/assets/index-abc.js"
    std::span<const std::uint8_t> data;   // one Brotli stream
};

// Entries sit at the slot the perfect hash gives their path. Views into data owned elsewhere (the generated
// table lives in the executable's read-only data).
struct EmbeddedFileTable {
    std::span<const EmbeddedFile> entries;
    std::uint64_t hash_key = 0;
    std::span<const DisplacementPair> pairs;
};

// The table generated from the front end's build output at build time.
const EmbeddedFileTable& front_end_files();

// The plain bytes of the file stored under `key`, or nothing (unknown key, or a stream that fails to decode).
std::optional<std::vector<std::uint8_t>> find_embedded_file(const EmbeddedFileTable& table, std::string_view key);

struct AssetAnswer {
    std::vector<std::uint8_t> bytes;
    std::string path;          // the table path that answered
    std::string content_type;
};

// The lookup key for a request address: query and fragment cut, scheme and host removed, one trailing "/"
// dropped, percent-decoded, "/"-joined. An address of another scheme or host gives "/index.html".
std::string request_key(std::string_view address);

// The file for a request address: the key, then key + ".html", key + "/index.html", then the page. The error is
// "asset not found: {key}" when not even the page can be produced.
std::expected<AssetAnswer, std::string> asset_key_for_request(const EmbeddedFileTable& table,
                                                              std::string_view address);

// The content type for the bytes of `requested_path`: known content first (an HTML document stays text/html
// when it stands in for a missing file), then the extension.
std::string content_type_for(std::string_view requested_path, std::span<const std::uint8_t> bytes);

}  // namespace nookpane::shell
