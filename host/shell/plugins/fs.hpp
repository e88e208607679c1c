#pragma once
// Bodies of the fs plug-in's commands. Every path is resolved and checked against the scope first; the
// command then works on the resolved path, so what was checked is what is touched.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/capabilities.hpp"
#include "shell/plugins/scope.hpp"

namespace nookpane::shell::fsplugin {

struct FsContext {
    PathScope scope;
    PathVariables vars;
};

// The fs plug-in's scope as the main window's page has it: the grants' command scopes and the plug-in's global
// scope, with this process's folders. Other commands that take paths (the board files) keep to it too.
FsContext main_window_fs_context(const config::CapabilityTables& tables);

// Resolves a path and checks it against the scope, answering the resolved path or the fs plug-in's refusal text.
// Commands of other subsystems that take paths (board files, pictures) hold one of these.
using PathCheck = std::function<std::expected<std::string, std::string>(const std::string&)>;
PathCheck path_check(FsContext context);

using Bytes = std::vector<std::uint8_t>;

// Whole-file reads hold the file in memory and hand it to the page as one buffer: larger files are refused.
inline constexpr std::uint64_t kMaxWholeFileRead = 1ull << 30;

std::expected<Bytes, std::string> read_file(const FsContext& ctx, const std::string& path);

// At most `length` bytes from `offset` (fewer at the end of the file): a file's head without reading the rest.
std::expected<Bytes, std::string> read_file_range(const FsContext& ctx, const std::string& path, std::uint64_t offset,
                                                  std::uint64_t length);

// Replace: through a temporary sibling and a rename, so a failed write leaves the old content; the old file's
// permission bits are kept. Falls back to writing in place when the folder refuses new files.
// CreateNew: the same, but the file appears only if nothing holds its name, checked in the same step that puts it
// there; otherwise it fails with "File exists" and touches nothing.
enum class WriteMode { Replace, Append, CreateNew };
std::expected<void, std::string> write_file(const FsContext& ctx, const std::string& path,
                                            std::span<const std::uint8_t> bytes, WriteMode mode = WriteMode::Replace);

std::expected<bool, std::string> exists(const FsContext& ctx, const std::string& path);

// {isFile, isDirectory, size, mtime, atime (milliseconds since 1970 or null), readonly, mode}
std::expected<nlohmann::json, std::string> stat(const FsContext& ctx, const std::string& path);

// [{name, isDirectory, isFile, isSymlink}] sorted by name.
std::expected<nlohmann::json, std::string> read_dir(const FsContext& ctx, const std::string& path);

std::expected<void, std::string> mkdir(const FsContext& ctx, const std::string& path, bool recursive);

// A folder that is not empty needs `recursive`. Links are removed, never followed.
std::expected<void, std::string> remove(const FsContext& ctx, const std::string& path, bool recursive);

// With Refuse, an entry already at `to` is never replaced: the rename fails with "File exists", with no moment
// between the check and the move in which another program's new file could be lost.
enum class OnExisting { Replace, Refuse };
std::expected<void, std::string> rename(const FsContext& ctx, const std::string& from, const std::string& to,
                                        OnExisting existing = OnExisting::Replace);

std::expected<void, std::string> copy_file(const FsContext& ctx, const std::string& from, const std::string& to);

}  // namespace nookpane::shell::fsplugin
