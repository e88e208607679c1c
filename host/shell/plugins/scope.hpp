#pragma once
// Path and address scopes of the fs and opener plug-ins.
//
// A path pattern starts with a folder variable ("$HOME/**"), a Windows drive ("C:/**", mapped to the mount
// roots) or an absolute path, followed by glob components: "*" matches any run of characters inside one name,
// "**" any number of names; names starting with "." are matched by both. Only those two are special, so a
// bracket or question mark in a folder name is literal. Paths are checked after symlinks are resolved, and
// commands then work on the resolved path, so a link inside an allowed folder cannot lead out of it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nookpane::shell {

// The folders behind the path variables. Empty members are folders this system does not have; patterns
// naming them match nothing.
struct PathVariables {
    std::string home;
    std::string document;
    std::string desktop;
    std::string download;
    std::string temp;      // the private temporary folder
    std::string temp_refusal;  // why there is none when `temp` is empty: "temp folder {path}: {reason}"
    std::string profile;   // $APPDATA, $APPLOCALDATA, $APPCONFIG, $APPCACHE and $APPLOG all name it
    std::string resource;  // the executable's folder
};

// The variables of this process: home and XDG user folders, the private temporary folder, the profile folder
// and the executable's folder.
PathVariables system_path_variables();

// A pattern with its variable replaced: `base` is a literal absolute folder, `glob` the components after it
// ("" for the folder itself).
struct ExpandedPattern {
    std::string base;
    std::string glob;
};

// Expands one pattern; a drive pattern gives one entry per mount root, an unknown variable or an empty folder
// gives none.
std::vector<ExpandedPattern> expand_path_pattern(std::string_view pattern, const PathVariables& vars);

// True when `path` (absolute, normalised) matches the expanded pattern. A trailing "**" matches only what lies
// below its folder unless `folder_itself` is set; deny patterns set it, so that "X/**" also keeps the folder X
// itself from being removed or renamed away.
bool path_matches(const ExpandedPattern& pattern, std::string_view path, bool folder_itself = false);

// Glob over whole addresses: "*" matches any run of characters (the opener's "https://*").
bool url_matches(std::string_view pattern, std::string_view url);

// "/a/./b//c/../d" → "/a/b/d"; ".." never climbs above the root; no trailing "/" except for the root.
std::string normalize_lexically(std::string_view absolute_path);

// How a command uses the last name of its path: Follow reads or writes through it (read_file, stat), NoFollow
// acts on the entry itself (remove, rename: removing a link removes the link, not its target).
enum class LastName { Follow, NoFollow };

// The path a command works on: the caller's absolute path with every symlink of its existing part resolved
// (with NoFollow, all but the last name). Refuses relative paths and NUL bytes.
std::expected<std::string, std::string> resolve_command_path(std::string_view path, LastName last);

struct PathScope {
    std::vector<std::string> allow;  // patterns
    std::vector<std::string> deny;
};

// True when the resolved path matches an allow pattern or lies in a picked file or folder, and neither it
// nor its lexical form matches a deny pattern. Deny wins over picks as well.
bool path_in_scope(const PathScope& scope, const PathVariables& vars, std::string_view lexical_path,
                   std::string_view resolved_path);

// Resolves `path` and checks it against the scope; the error is the text the page sees.
std::expected<std::string, std::string> check_path(const PathScope& scope, const PathVariables& vars,
                                                   std::string_view path, LastName last);

// True when a deny pattern's folder lies strictly below `resolved_folder`: removing or renaming the folder
// would take the denied place with it.
bool holds_denied_folder(const PathScope& scope, const PathVariables& vars, std::string_view resolved_folder);

// Files and folders picked in a file dialog, allowed for the rest of the run (process-wide, thread-safe).
// A picked folder allows everything below it.
void allow_picked_path(const std::filesystem::path& path, bool directory);
bool picked_path_allows(std::string_view resolved_path);
// For tests: forget every pick.
void clear_picked_paths();

}  // namespace nookpane::shell
