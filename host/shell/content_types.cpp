/*
 * Maps a path's file extension to a content type by a linear search of a fixed table, and tells
 * passive media types apart from all other types.
 */
#include "shell/content_types.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace nookpane::shell {

std::optional<std::string_view> content_type_by_extension(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html"},         {"htm", "text/html"},          {"js", "text/javascript"},
        {"mjs", "text/javascript"},    {"css", "text/css"},           {"json", "application/json"},
        {"map", "application/json"},   {"wasm", "application/wasm"},  {"svg", "image/svg+xml"},
        {"png", "image/png"},          {"jpg", "image/jpeg"},         {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},          {"webp", "image/webp"},        {"ico", "image/x-icon"},
        {"avif", "image/avif"},        {"bmp", "image/bmp"},          {"woff2", "font/woff2"},
        {"woff", "font/woff"},         {"ttf", "font/ttf"},           {"otf", "font/otf"},
        {"txt", "text/plain"},         {"bcmap", "application/octet-stream"},
        {"pfb", "application/octet-stream"},                          {"pdf", "application/pdf"},
        {"mp4", "video/mp4"},          {"m4v", "video/mp4"},          {"mov", "video/quicktime"},
        {"webm", "video/webm"},        {"mkv", "video/x-matroska"},   {"ogv", "video/ogg"},
        {"avi", "video/x-msvideo"},    {"mp3", "audio/mpeg"},         {"m4a", "audio/mp4"},
        {"aac", "audio/aac"},          {"wav", "audio/wav"},          {"flac", "audio/flac"},
        {"ogg", "audio/ogg"},          {"oga", "audio/ogg"},          {"opus", "audio/ogg"},
    };
    // Only the last path segment counts, so a dot in a directory name is ignored: "v1.2/readme"
    // gives the name "readme", which has no dot and so gives nothing; "a/b.tar.gz" looks up "gz",
    // which is not in the table.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // The extension is copied so it can be lowercased: "Photo.JPG" looks up "jpg" and gives
    // image/jpeg.
    std::string ext(name.substr(dot + 1));
    // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [e, type] : kTypes)
        if (e == ext) return type;
    return std::nullopt;
}

bool is_passive_media_type(std::string_view type) {
    // SVG is markup that can carry scripts, so it is refused before the image/ prefix test below
    // would accept it.
    if (type == "image/svg+xml") return false;
    return type.starts_with("image/") || type.starts_with("audio/") || type.starts_with("video/") ||
           type == "application/pdf";
}

}  // namespace nookpane::shell
