/*
 * Implements the path plug-in on path text alone. resolve_directory maps a base-directory name to
 * a folder held in PathVariables. join and resolve glue parts together and pass the result through
 * normalize, which collapses ".", ".." and repeated slashes. dirname, basename and extname cut the
 * text around its last slash.
 */
#include "shell/plugins/path.hpp"

namespace nookpane::shell::pathplugin {
namespace {

// Stops at length 1, so "/" and "///" both stay "/".
std::string_view trim_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

// All five app* names map to the same profile folder.
std::expected<std::string, std::string> resolve_directory(std::string_view directory, const PathVariables& vars) {
    const std::string* folder = nullptr;
    if (directory == "temp") folder = &vars.temp;
    else if (directory == "appData" || directory == "appLocalData" || directory == "appConfig" ||
             directory == "appCache" || directory == "appLog")
        folder = &vars.profile;
    else if (directory == "home") folder = &vars.home;
    else if (directory == "document") folder = &vars.document;
    else if (directory == "desktop") folder = &vars.desktop;
    else if (directory == "download") folder = &vars.download;
    else if (directory == "resource") folder = &vars.resource;
    else return std::unexpected("unknown base directory: " + std::string(directory));
    // When temp is empty and temp_refusal is set, the refusal text is reported instead of the
    // generic "no temp folder" error.
    if (folder == &vars.temp && folder->empty() && !vars.temp_refusal.empty()) return std::unexpected(vars.temp_refusal);
    if (folder->empty()) return std::unexpected("no " + std::string(directory) + " folder on this system");
    return *folder;
}

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    bool absolute = path.front() == '/';
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // `<=` lets the text after the last slash be handled, and an empty last name is skipped. For
    // example, "/a/./b/../c/" gives "/a/c".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // In an absolute path, ".." at the root is dropped ("/.." gives "/"). In a relative
            // path it is kept when nothing can be popped ("../a/../.." gives "../..").
            if (!out.empty() && out.back() != "..") out.pop_back();
            else if (!absolute) out.push_back(name);
            continue;
        }
        out.push_back(name);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i) result += '/';
        result += out[i];
    }
    // An empty result, as from "a/..", becomes ".".
    return result.empty() ? "." : result;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
    std::string resolved;
    // Walks from the right, prepending parts until an absolute one. For example,
    // {"/x","y","/z","w"} gives "/z/w"; with no absolute part, cwd is prefixed.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->empty()) continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
        if (it->front() == '/') return normalize(resolved);
    }
    return normalize(std::string(cwd) + (resolved.empty() ? "" : "/" + resolved));
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    path = trim_trailing_slashes(path);
    std::size_t cut = path.rfind('/');
    if (cut == std::string_view::npos) return ".";
    // "a/b/" is trimmed to "a/b" and gives "a", and "//a" gives "/" because the trim keeps a lone
    // slash.
    std::string_view parent = trim_trailing_slashes(path.substr(0, cut));
    return parent.empty() ? "/" : std::string(parent);
}

std::string basename(std::string_view path, std::string_view ext) {
    path = trim_trailing_slashes(path);
    if (path == "/") return "";
    std::size_t cut = path.rfind('/');
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // `ext` is cut only from a longer name, so basename(".c", ".c") stays ".c".
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.remove_suffix(ext.size());
    return std::string(name);
}

std::string extname(std::string_view path) {
    std::string name = basename(path);
    std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden name such as ".bashrc", which gives "". "a." gives ".".
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace nookpane::shell::pathplugin
