#pragma once
// A lock file left beside a board by another program: removed when the program leaves the board, unless a
// running process still owns it (it holds a lock on the file, or the file names a live process).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "shell/plugins/fs.hpp"

namespace nookpane::shell::fsplugin {

// The owner a lock file's text names: a process id, and the host it runs on when the text says.
struct LockOwner {
    pid_t pid = 0;
    std::string host;
};

// Reads "1234", "1234@host", "1234\nhost…" or a JSON object with "pid" (and "host" or "hostname").
std::optional<LockOwner> lock_owner_from_text(std::string_view text);

enum class LockRelease { Removed, Kept, Absent };

// Removes the lock file at `path` unless another running process owns it. A lock that names a process on
// another machine is kept: nothing here can tell whether it still runs.
std::expected<LockRelease, std::string> release_lock(const FsContext& ctx, const std::string& path);

}  // namespace nookpane::shell::fsplugin
