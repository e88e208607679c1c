#pragma once
// Local files served to the page at nookpane://localhost/__file/<percent-encoded absolute path>, so a video
// element can load a file from disk with byte ranges. Only files inside the fs scope are served, never as a
// document: the type comes from a list of media and image types (anything else is a download), and the
// response carries a sandbox policy, so a local HTML or SVG file cannot run script in the app's origin.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/plugins/fs.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace nookpane::shell {

inline constexpr std::string_view kLocalFileRoute = "/__file/";

// Longest range answered at once; media elements ask for the rest as they play.
inline constexpr std::uint64_t kMaxRangeBytes = 8ull << 20;

struct LocalFileResponse {
    int status = 500;
    std::string content_type = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string file;  // resolved path to read from; empty for error responses
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string body;  // error text
};

// The launch token a file address carries in its query ("?t=<token>"); empty when it has none. Only the app's
// own page knows the token, so a frame of another origin (a web card) can neither show the user's files nor
// learn which of them exist.
std::string_view file_address_token(std::string_view uri);

// `encoded_path` is what follows the route in the request path (query and fragment already cut).
LocalFileResponse plan_local_file_response(std::string_view encoded_path, std::optional<std::string_view> range,
                                           const fsplugin::FsContext& ctx);

// "%2Fhome%2Fa%20b.mp4" → "/home/a b.mp4"; nothing for a bad escape or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text);

// The type a local file is served with, by extension (case-insensitive).
std::string_view local_file_content_type(std::string_view path);

// Answers an app-scheme request whose path starts with kLocalFileRoute, checked against the global fs scope
// (UI thread; a range is read on the worker pool).
void serve_local_file_request(WebKitURISchemeRequest* request);

}  // namespace nookpane::shell
