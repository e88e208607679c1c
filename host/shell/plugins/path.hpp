#pragma once
// Bodies of the path plug-in: the base folders the page asks for, and POSIX path text functions with the
// semantics the page's own helpers use (a later absolute part does not replace earlier ones in `join`).

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/scope.hpp"

namespace nookpane::shell::pathplugin {

// "temp", "appData", "appLocalData", "appConfig", "appCache", "appLog", "home", "document", "desktop",
// "download", "resource" → the folder; an unknown name or a folder this system lacks is an error.
std::expected<std::string, std::string> resolve_directory(std::string_view directory, const PathVariables& vars);

std::string normalize(std::string_view path);             // "" → "."; keeps a leading "/"; drops a trailing "/"
std::string join(const std::vector<std::string>& parts);  // empty parts skipped; normalised
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);  // right-most absolute wins
std::string dirname(std::string_view path);    // "/a/b" → "/a", "/a" → "/", "a" → "."
std::string basename(std::string_view path, std::string_view ext = {});  // trailing "/" ignored; `ext` cut off
std::string extname(std::string_view path);    // ".c" of "a.b.c"; "" for ".bashrc" and "a."… → "."
bool is_absolute(std::string_view path);

}  // namespace nookpane::shell::pathplugin
