/*
 * Serves the front end's embedded files. A request address becomes a table key, and the key and
 * its fallbacks are looked up through the perfect hash. The matching Brotli stream is decoded, and
 * a content type is chosen from the bytes first and the requested name second. slot_for only picks
 * a slot, so the path comparison afterwards is what rejects keys not in the table.
 */
#include "shell/embedded_files.hpp"

#include "shell/content_types.hpp"
#include "shell/owners.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <brotli/decode.h>
#include <glib.h>

namespace nookpane::shell {

namespace {

// Decodes one whole Brotli stream into memory, or gives nothing when the decoder cannot be created
// or the stream is damaged, truncated or followed by extra bytes.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::size_t avail_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::array<std::uint8_t, 64 * 1024> chunk{};
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // Each pass fills at most one 64 KiB chunk and appends what was written. The loop ends on
    // success, on error, or on a need for more input, which for a stream given whole means it was
    // cut short.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t avail_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.insert(out.end(), chunk.data(), next_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Input left over after the stream's end is damage too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns %XX escapes into bytes; a % not followed by two hex digits stays literal, so "100%" and
// "%zz" pass unchanged while "%41" becomes "A".
std::string percent_decode(std::string_view in) {
    std::string raw;
    raw.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                raw.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        raw.push_back(in[i]);
    }
    // Decoded bytes need not be UTF-8; g_utf8_make_valid replaces invalid sequences, so the key
    // that comes out is always valid UTF-8.
    if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) return raw;
    GCharPtr valid(g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())));
    std::string out(valid.get());
    return out;
}

bool starts_with_ci(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    if (bytes.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(bytes[i]) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// Guesses a type from the leading bytes. The HTML markers are tested after a UTF-8 byte order mark
// and leading whitespace, and the binary signatures at the very first byte.
std::optional<std::string_view> sniffed_type(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    std::size_t skip = 0;
    if (starts_with(bytes, "\xEF\xBB\xBF"sv)) skip = 3;
    while (skip < bytes.size() && std::isspace(bytes[skip])) ++skip;
    const auto text = bytes.subspan(skip);
    if (starts_with_ci(text, "<!doctype html") || starts_with_ci(text, "<html")) return "text/html";
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return "image/gif";
    // WebP needs at least 12 bytes: RIFF at offset 0 and WEBP at offset 8, with the four bytes
    // between them left unchecked.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF"sv) && starts_with(bytes.subspan(8), "WEBP"sv)) return "image/webp";
    if (starts_with(bytes, "\0asm"sv)) return "application/wasm";
    if (starts_with(bytes, "wOF2"sv)) return "font/woff2";
    if (starts_with(bytes, "wOFF"sv)) return "font/woff";
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> find_embedded_file(const EmbeddedFileTable& table, std::string_view key) {
    // An empty table answers nothing, which also keeps slot_for from dividing by zero.
    if (table.pairs.empty() || table.entries.empty()) return std::nullopt;
    const auto slot = slot_for(key_hash(table.hash_key, key), table.pairs,
                               static_cast<std::uint32_t>(table.entries.size()));
    const EmbeddedFile& entry = table.entries[slot];
    // Every key hashes to some slot, so a key not in the table lands on another file's entry; the
    // path comparison rejects it.
    if (entry.path != key) return std::nullopt;
    return brotli_decode(entry.data);
}

std::string request_key(std::string_view address) {
    if (auto cut = address.find_first_of("?#"); cut != std::string_view::npos) address = address.substr(0, cut);
    std::string_view path;
    if (address.starts_with(kAppOrigin)) {
        path = address.substr(kAppOrigin.size());
        // "nookpane://localhostile" is another host, not a path.
        if (!path.empty() && path.front() != '/') path = {};
    }
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    if (decoded.empty()) {
        decoded = "index.html";
    } else if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    std::replace(decoded.begin(), decoded.end(), '\\', '/');
    return "/" + decoded;
}

std::expected<AssetAnswer, std::string> asset_key_for_request(const EmbeddedFileTable& table,
                                                              std::string_view address) {
    const std::string key = request_key(address);
    // For the key "/docs" the tries are "/docs", "/docs.html", "/docs/index.html" and
    // "/index.html". The first one that decodes answers, and path records which one it was.
    for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        if (auto bytes = find_embedded_file(table, candidate)) {
            // Typing uses the requested key, not the candidate that answered. The page that stands
            // in for a missing "/x.js" is typed text/html when its bytes sniff as HTML.
            std::string type = content_type_for(key, *bytes);
            return AssetAnswer{std::move(*bytes), std::move(candidate), std::move(type)};
        }
    }
    return std::unexpected("asset not found: " + key);
}

// Sniffed content wins. Without it, a name with no dot gives application/octet-stream, a known
// extension gives its table type, and an unknown extension gives text/html.
std::string content_type_for(std::string_view requested_path, std::span<const std::uint8_t> bytes) {
    if (auto sniffed = sniffed_type(bytes)) return std::string(*sniffed);
    const auto name_start = requested_path.rfind('/');
    const std::string_view name =
        name_start == std::string_view::npos ? requested_path : requested_path.substr(name_start + 1);
    if (name.rfind('.') == std::string_view::npos) return "application/octet-stream";
    if (auto type = content_type_by_extension(name)) return std::string(*type);
    return "text/html";
}

}  // namespace nookpane::shell
