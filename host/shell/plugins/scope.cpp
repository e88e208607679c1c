/*
 * Decides whether a path lies inside a plug-in's scope. Each pattern expands into a literal base
 * folder plus glob names. A path matches when it starts with that base by whole names and its
 * remaining names match the glob recursively, "*" within one name and "**" across names.
 * check_path resolves symlinks first, then path_in_scope tests deny patterns, then picked paths,
 * then allow patterns. Picks live in process-wide sets guarded by one mutex.
 */
#include "shell/plugins/scope.hpp"

#include "config/wildcard.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

namespace nookpane::shell {
namespace {

namespace fs = std::filesystem;

// Empty names are dropped, so "/a//b/" gives {"a","b"} and "" or "/" gives none. A text without
// any slash yields itself as one name.
std::vector<std::string_view> split_names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

using config::wildcard_matches;  // dot-names are matched like any other

// A trailing "**" matches at least one name unless `folder_itself` is set: "$HOME/**" allows what lies below
// home, not home itself (so a recursive remove of home stays refused).
bool names_match(const std::vector<std::string_view>& pattern, std::size_t pi,
                 const std::vector<std::string_view>& names, std::size_t ni, bool folder_itself) {
    if (pi == pattern.size()) return ni == names.size();
    if (pattern[pi] == "**") {
        bool last = pi + 1 == pattern.size();
        for (std::size_t skip = ni + (last && !folder_itself ? 1 : 0); skip <= names.size(); ++skip)
            if (names_match(pattern, pi + 1, names, skip, folder_itself)) return true;
        return false;
    }
    if (ni == names.size()) return false;
    // A literal or single-star name always consumes exactly one path name.
    return wildcard_matches(pattern[pi], names[ni]) && names_match(pattern, pi + 1, names, ni + 1, folder_itself);
}

bool has_prefix_names(std::string_view path, std::string_view base) {
    // A root base takes any absolute path. Otherwise the match must end on a name boundary:
    // "/srv/data" covers "/srv/data/x" and itself, but not "/srv/database".
    if (base == "/") return !path.empty() && path.front() == '/';
    if (!path.starts_with(base)) return false;
    return path.size() == base.size() || path[base.size()] == '/';
}

std::string canonical_or_same(const std::string& folder) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(folder, ec);
    // If resolution fails, the folder is returned unchanged. The result is normalised so it
    // compares like other bases.
    return ec ? folder : normalize_lexically(real.string());
}

struct PickedPaths {
    std::mutex lock;
    std::set<std::string> files;
    std::set<std::string> folders;
};

PickedPaths& picked() {
    static PickedPaths state;
    return state;
}

}  // namespace

// ".." at the root is dropped, so "/../x" gives "/x".
std::string normalize_lexically(std::string_view absolute_path) {
    std::vector<std::string_view> out;
    for (std::string_view name : split_names(absolute_path)) {
        if (name == ".") continue;
        if (name == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(name);
    }
    std::string result;
    for (std::string_view name : out) {
        result += '/';
        result += name;
    }
    return result.empty() ? "/" : result;
}

std::vector<ExpandedPattern> expand_path_pattern(std::string_view pattern, const PathVariables& vars) {
    std::string_view head = pattern.substr(0, pattern.find('/'));
    // A pattern with no slash, such as "$HOME", gets an empty rest, meaning the folder itself.
    std::string_view rest = head.size() < pattern.size() ? pattern.substr(head.size() + 1) : std::string_view{};

    std::vector<std::string> bases;
    if (head.starts_with('$')) {
        static const std::vector<std::pair<std::string_view, std::string PathVariables::*>> table = {
            {"$HOME", &PathVariables::home},           {"$DOCUMENT", &PathVariables::document},
            {"$DESKTOP", &PathVariables::desktop},     {"$DOWNLOAD", &PathVariables::download},
            {"$TEMP", &PathVariables::temp},           {"$APPDATA", &PathVariables::profile},
            {"$APPLOCALDATA", &PathVariables::profile}, {"$APPCONFIG", &PathVariables::profile},
            {"$APPCACHE", &PathVariables::profile},    {"$APPLOG", &PathVariables::profile},
            {"$RESOURCE", &PathVariables::resource},
        };
        auto it = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == head; });
        if (it == table.end()) return {};
        const std::string& folder = vars.*(it->second);
        // An unknown variable, or a folder that is empty or not absolute, expands to nothing, so
        // the pattern matches no path.
        if (folder.empty() || folder.front() != '/') return {};
        bases.push_back(normalize_lexically(folder));
        // A folder reached through a link (a symlinked home) is matched by its real place as well, since paths
        // are compared after their links are resolved.
        std::string real = canonical_or_same(bases.back());
        if (real != bases.back()) bases.push_back(real);
    } else if (head.size() == 2 && head[1] == ':' &&
               ((head[0] >= 'A' && head[0] <= 'Z') || (head[0] >= 'a' && head[0] <= 'z'))) {
        // Windows drives become the places where removable and extra disks are mounted.
        bases = {"/media", "/mnt", "/run/media"};
    } else if (head.empty() && pattern.starts_with('/')) {
        // A literal folder followed by glob names, e.g. "/media/**".
        std::string base, glob;
        for (std::string_view name : split_names(pattern)) {
            if (glob.empty() && name.find('*') == std::string_view::npos) {
                base += '/';
                base += name;
            } else {
                if (!glob.empty()) glob += '/';
                glob += name;
            }
        }
        // Absolute patterns are not resolved through links, unlike variable folders.
        return {{normalize_lexically(base), glob}};
    } else {
        return {};
    }

    std::vector<ExpandedPattern> out;
    for (std::string& base : bases) out.push_back({std::move(base), std::string(rest)});
    return out;
}

bool path_matches(const ExpandedPattern& pattern, std::string_view path, bool folder_itself) {
    if (!has_prefix_names(path, pattern.base)) return false;
    // The tail keeps its leading slash, and split_names drops it. For example, base "/srv" with
    // glob "**" and path "/srv/a/b" leaves names {"a","b"}, which match.
    std::string_view tail = pattern.base == "/" ? path : path.substr(pattern.base.size());
    return names_match(split_names(pattern.glob), 0, split_names(tail), 0, folder_itself);
}

bool url_matches(std::string_view pattern, std::string_view url) {
    // An address is one long "name": its "*" also spans "/".
    return wildcard_matches(pattern, url);
}

std::expected<std::string, std::string> resolve_command_path(std::string_view path, LastName last) {
    if (path.empty()) return std::unexpected("path is empty");
    if (path.find('\0') != std::string_view::npos) return std::unexpected("path contains a NUL byte");
    if (path.front() != '/') return std::unexpected("path must be absolute: " + std::string(path));

    std::error_code ec;
    if (last == LastName::Follow) {
        // weakly_canonical resolves the links of the existing part and keeps any missing trailing
        // names as written.
        fs::path real = fs::weakly_canonical(fs::path(std::string(path)), ec);
        if (ec) return std::unexpected("resolve path " + std::string(path) + ": " + ec.message());
        return normalize_lexically(real.string());
    }

    // Only the folder part is resolved; the last name stays the entry the command acts on.
    std::string trimmed(path);
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::size_t cut = trimmed.rfind('/');
    std::string name = trimmed.substr(cut + 1);
    // Trailing slashes are trimmed first, so "/a/b/" names "b". "/" leaves an empty name and is
    // refused.
    if (name.empty() || name == "." || name == "..")
        return std::unexpected("path does not name an entry: " + std::string(path));
    // cut 0 means the entry sits directly under the root.
    fs::path folder = fs::weakly_canonical(fs::path(cut == 0 ? "/" : trimmed.substr(0, cut)), ec);
    if (ec) return std::unexpected("resolve path " + std::string(path) + ": " + ec.message());
    return normalize_lexically((folder / name).string());
}

bool path_in_scope(const PathScope& scope, const PathVariables& vars, std::string_view lexical_path,
                   std::string_view resolved_path) {
    // Deny patterns are tested against both the resolved and the lexical form and include the
    // folder itself. A link leading into a denied place, or a denied place named through a link,
    // is refused before picks or allows are consulted.
    for (const std::string& pattern : scope.deny)
        for (const ExpandedPattern& expanded : expand_path_pattern(pattern, vars))
            if (path_matches(expanded, resolved_path, true) || path_matches(expanded, lexical_path, true))
                return false;
    if (picked_path_allows(resolved_path)) return true;
    for (const std::string& pattern : scope.allow)
        for (const ExpandedPattern& expanded : expand_path_pattern(pattern, vars))
            if (path_matches(expanded, resolved_path)) return true;
    return false;
}

std::expected<std::string, std::string> check_path(const PathScope& scope, const PathVariables& vars,
                                                   std::string_view path, LastName last) {
    auto resolved = resolve_command_path(path, last);
    if (!resolved) return resolved;
    // The lexical form comes from the caller's text, so a denied place is still caught when links
    // would resolve it elsewhere.
    if (!path_in_scope(scope, vars, normalize_lexically(path), *resolved))
        return std::unexpected("forbidden path: " + std::string(path) + " is outside the allowed folders");
    return resolved;
}

bool holds_denied_folder(const PathScope& scope, const PathVariables& vars, std::string_view resolved_folder) {
    for (const std::string& pattern : scope.deny)
        for (const ExpandedPattern& expanded : expand_path_pattern(pattern, vars)) {
            // The denied place: the pattern's folder with the literal names that follow it ("EBWebView").
            std::string place = expanded.base;
            for (std::string_view name : split_names(expanded.glob)) {
                if (name.find('*') != std::string_view::npos) break;
                if (place != "/") place += '/';
                place += name;
            }
            if (place != resolved_folder && has_prefix_names(place, resolved_folder)) return true;
        }
    return false;
}

void allow_picked_path(const fs::path& path, bool directory) {
    std::string text = path.string();
    // Empty or relative picks are ignored.
    if (text.empty() || text.front() != '/') return;
    std::string lexical = normalize_lexically(text);
    // Picks are stored under their resolved form because picked_path_allows is given resolved
    // paths.
    std::string real = canonical_or_same(lexical);
    PickedPaths& state = picked();
    std::lock_guard guard(state.lock);
    auto& set = directory ? state.folders : state.files;
    set.insert(real);
}

bool picked_path_allows(std::string_view resolved_path) {
    PickedPaths& state = picked();
    std::lock_guard guard(state.lock);
    // A picked file must match exactly. A picked folder allows itself and everything below it.
    if (state.files.contains(std::string(resolved_path))) return true;
    return std::any_of(state.folders.begin(), state.folders.end(),
                       [&](const std::string& folder) { return has_prefix_names(resolved_path, folder); });
}

void clear_picked_paths() {
    PickedPaths& state = picked();
    std::lock_guard guard(state.lock);
    state.files.clear();
    state.folders.clear();
}

}  // namespace nookpane::shell
