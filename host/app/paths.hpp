#pragma once
// Where the program keeps its files on this machine. Every other module asks here instead of reading the
// environment itself, so the folder rules live in one place.

#include <expected>
#include <filesystem>
#include <string>

namespace nookpane::paths {

inline constexpr const char* kProfileName = "app.nookpane.desktop";
inline constexpr const char* kWebDataName = "EBWebView";

// The per-user local application data root: $LOCALAPPDATA when set and absolute, else $XDG_DATA_HOME when
// absolute, else ~/.local/share.
std::filesystem::path local_data_root();

// <local data root>/app.nookpane.desktop — app data and app local data alike.
std::filesystem::path profile_dir();

// <profile>/EBWebView — the web view's persistent data and cache.
std::filesystem::path web_data_dir();

// The private temporary folder <$TMPDIR or /tmp>/nookpane-<uid>, mode 0700, created on first use. Refused when
// the name is a symbolic link, not a folder, owned by another user, or open to others.
std::expected<std::filesystem::path, std::string> private_temp_dir();

// The same rule under an explicit parent folder; `private_temp_dir` uses it with the system's temp folder.
std::expected<std::filesystem::path, std::string> private_temp_dir_under(const std::filesystem::path& parent);

// The running program's executable. After an update has put a new file in its place, the kernel's link reads
// "<path> (deleted)"; the path then names the new program, which is what a restart must run.
std::expected<std::filesystem::path, std::string> program_path();

}  // namespace nookpane::paths
