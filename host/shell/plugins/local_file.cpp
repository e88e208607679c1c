/*
 * Turns a local-file request, a percent-encoded path with an optional Range header, into a plan
 * for the caller to serve: status, headers, file, offset and length. The path is decoded, checked
 * against the fs scope with links followed, and must name a regular file; failures become 400, 403
 * or 404 with a text body. Answers name a content type only for passive media and carry a sandbox
 * policy, nosniff and no-store. One byte range is honoured with 206 and capped at kMaxRangeBytes,
 * while a range that is not understood falls back to the whole file.
 */
#include "shell/plugins/local_file.hpp"

#include "shell/content_types.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nookpane::shell {
namespace {

LocalFileResponse error_response(int status, std::string text) {
    LocalFileResponse out;
    out.status = status;
    out.body = std::move(text);
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts only a whole run of decimal digits. An empty text, a sign, a space or a value past
// 2^64-1 gives nothing.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct ByteRange {
    std::uint64_t first, last;  // inclusive
};

// One range of "bytes=a-b", "bytes=a-" or "bytes=-n"; several ranges are answered with the first one.
// Nothing for a range that is malformed; `unsatisfiable` for one that starts past the end.
std::optional<ByteRange> parse_range(std::string_view header, std::uint64_t size, bool& unsatisfiable) {
    // Examples for a 1000-byte file: bytes=100- gives 100..999 and bytes=-300 gives 700..999.
    // bytes=-5000 gives the whole file. bytes=1000- and bytes=-0 are unsatisfiable, and bytes=5-3
    // is malformed.
    unsatisfiable = false;
    while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
    if (!header.starts_with("bytes=")) return std::nullopt;
    header.remove_prefix(6);
    header = header.substr(0, header.find(','));
    while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
    std::size_t dash = header.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view a = header.substr(0, dash), b = header.substr(dash + 1);
    if (a.empty()) {
        auto suffix = parse_number(b);
        if (!suffix) return std::nullopt;
        if (*suffix == 0 || size == 0) {
            unsatisfiable = true;
            return std::nullopt;
        }
        std::uint64_t n = std::min(*suffix, size);
        return ByteRange{size - n, size - 1};
    }
    auto first = parse_number(a);
    if (!first) return std::nullopt;
    // An open end is first set to the start so the order check passes, and is later replaced by
    // the last byte. A closed end past the file is cut to size - 1.
    std::optional<std::uint64_t> last = b.empty() ? std::optional<std::uint64_t>(*first) : parse_number(b);
    if (!last || *last < *first) return std::nullopt;
    if (*first >= size) {
        unsatisfiable = true;
        return std::nullopt;
    }
    if (b.empty()) last = size - 1;
    return ByteRange{*first, std::min(*last, size - 1)};
}

}  // namespace

// Drops anything after #, then answers the undecoded value of the first t= pair in the query. The
// answer is empty when there is no query or no such pair.
std::string_view file_address_token(std::string_view uri) {
    if (auto hash = uri.find('#'); hash != std::string_view::npos) uri = uri.substr(0, hash);
    auto question = uri.find('?');
    if (question == std::string_view::npos) return {};
    std::string_view query = uri.substr(question + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (pair.starts_with("t=")) return pair.substr(2);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

// Fails on a % without two hex digits after it and on %00, so the decoded path never holds a NUL
// that would end it early at the system call.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

std::string_view local_file_content_type(std::string_view path) {
    // Local files are only ever displayed: anything that could run with the program's origin goes as bytes.
    auto type = content_type_by_extension(path);
    return type && is_passive_media_type(*type) ? *type : "application/octet-stream";
}

LocalFileResponse plan_local_file_response(std::string_view encoded_path, std::optional<std::string_view> range,
                                           const fsplugin::FsContext& ctx) {
    auto path = percent_decode(encoded_path);
    if (!path) return error_response(400, "bad file address");
    // Links are followed, so stat and the served file are both the name check_path resolved.
    auto real = check_path(ctx.scope, ctx.vars, *path, LastName::Follow);
    if (!real) return error_response(403, real.error());
    struct stat info {};
    if (::stat(real->c_str(), &info) != 0) return error_response(404, "file not found: " + *path);
    if (!S_ISREG(info.st_mode)) return error_response(404, "not a file: " + *path);
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);

    LocalFileResponse out;
    out.file = *real;
    out.content_type = std::string(local_file_content_type(*real));
    out.headers = {{"Accept-Ranges", "bytes"},
                   {"Content-Security-Policy", "sandbox"},
                   {"X-Content-Type-Options", "nosniff"},
                   {"Cache-Control", "no-store"}};
    if (!range) {
        out.status = 200;
        out.length = size;
        return out;
    }
    bool unsatisfiable = false;
    auto byte_range = parse_range(*range, size, unsatisfiable);
    if (unsatisfiable) {
        LocalFileResponse refused = error_response(416, "range not satisfiable");
        refused.headers = {{"Content-Range", "bytes */" + std::to_string(size)}};
        return refused;
    }
    if (!byte_range) {  // a range we do not understand: the whole file, as HTTP allows
        out.status = 200;
        out.length = size;
        return out;
    }
    // A range is served at most kMaxRangeBytes long, and the client asks again for the rest. With
    // a cap of C, bytes=0- on a larger file answers 0..C-1, and Content-Range still shows the full
    // size.
    std::uint64_t last = std::min(byte_range->last, byte_range->first + kMaxRangeBytes - 1);
    out.status = 206;
    out.offset = byte_range->first;
    out.length = last - byte_range->first + 1;
    out.headers.emplace_back("Content-Range", "bytes " + std::to_string(byte_range->first) + "-" +
                                                  std::to_string(last) + "/" + std::to_string(size));
    return out;
}

}  // namespace nookpane::shell
