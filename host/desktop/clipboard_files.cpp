/*
 * Converts between path lists and the clipboard's file-list formats using GLib's URI helpers. It
 * also trims text to a UTF-16 unit budget by walking UTF-8 lead bytes, without decoding whole
 * characters.
 */
#include "desktop/clipboard_files.hpp"

#include <glib.h>

#include <memory>

namespace nookpane::desktop {

namespace {

using GString_ = std::unique_ptr<gchar, decltype(&g_free)>;

std::string file_uri(const std::string& path) {
    // A relative path yields an empty string, and so does a path GLib refuses to convert; callers
    // then skip it in the URI forms.
    if (path.empty() || path.front() != '/') return {};
    GString_ uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), g_free);
    return uri ? std::string(uri.get()) : std::string();
}

}  // namespace

CopiedFilesPayloads copied_files_payloads(const std::vector<std::string>& paths) {
    CopiedFilesPayloads out;
    out.gnome_copied_files = "copy";
    for (const auto& path : paths) {
        // The text form keeps every path, relative ones included, joined by newlines with no
        // trailing one.
        if (!out.text.empty()) out.text += '\n';
        out.text += path;
        const std::string uri = file_uri(path);
        if (uri.empty()) continue;
        out.gnome_copied_files += "\n" + uri;
        out.uri_list += uri + "\r\n";
    }
    return out;
}

std::vector<std::string> local_paths_from_uri_text(std::string_view text) {
    std::vector<std::string> out;
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
        const bool was_first = first;
        first = false;
        if (line.empty() || line.front() == '#') continue;
        // Only the very first line can be the verb. If that line is blank or a comment, a later
        // "copy" goes to the URI parser like any other line.
        if (was_first && (line == "copy" || line == "cut")) continue;
        gchar* host = nullptr;
        GString_ path(g_filename_from_uri(line.c_str(), &host, nullptr), g_free);
        GString_ host_owner(host, g_free);
        // A file URI that names another machine does not name a file here.
        const bool here = !host || std::string_view(host) == "localhost" || std::string_view(host) == g_get_host_name();
        if (path && *path && here) out.emplace_back(path.get());
    }
    return out;
}

std::string cut_to_utf16_units(std::string_view text, std::size_t max_units) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Length comes from the lead byte; e.g. "a€😀" is 1+3+4 bytes and 1+1+2 units, so a budget
        // of 3 stops after "€".
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t need = length == 4 ? 2 : 1;  // beyond the BMP a character takes a surrogate pair
        if (units + need > max_units) break;
        units += need;
        i += length;
    }
    // min keeps a truncated final sequence, whose claimed length steps past the end, from slicing
    // out of range.
    return std::string(text.substr(0, std::min(i, text.size())));
}

}  // namespace nookpane::desktop
