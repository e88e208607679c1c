#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace nookpane {

// Carries the former application's profile folder over into this one, once, before the web view exists.
// Never stops start-up; reports on stderr only.
void migrate_profile();

namespace profile {

inline constexpr const char* kOldProfileName = "app.vemlo.desktop";
inline constexpr const char* kNewProfileName = "app.nookpane.desktop";
inline constexpr const char* kMigratedMarker = ".profile-migrated";

// Copies `source` into `target` without ever overwriting: anything already present in the target wins.
// The value is true when every entry was copied; a file that could not be copied is reported on `diag` and
// makes it false. An error (a folder that cannot be created or listed) stops the copy.
// Symbolic links that do not lead to a regular file are recreated as links, never followed, so a link to a
// parent folder or a link loop cannot make the copy recurse.
std::expected<bool, std::string> copy_profile_dir(const std::filesystem::path& source,
                                                  const std::filesystem::path& target, std::ostream& diag);

// The migration under a given local-data root (absent: nothing to migrate).
void migrate_profile_under(const std::optional<std::filesystem::path>& root, std::ostream& diag);

}  // namespace profile
}  // namespace nookpane
