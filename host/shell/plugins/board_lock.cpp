/*
 * Decides whether a lock file beside a board may be deleted, and deletes it when it may.
 * release_lock resolves the path within the fs scope without following the last name. It then
 * opens the file without following links and checks, in order: that it is a regular file, that no
 * other process holds an advisory lock on it, and whom its text names through
 * lock_owner_from_text. A named owner on another host, or a live process other than this one,
 * keeps the file. Anything else is unlinked.
 */
#include "shell/plugins/board_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include <nlohmann/json.hpp>

#include "shell/owners.hpp"

namespace nookpane::shell::fsplugin {
namespace {

constexpr std::size_t kLockTextLimit = 4096;

std::string trimmed(std::string_view s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::optional<pid_t> parse_pid(std::string_view digits) {
    long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must be consumed whole and the value must lie in 1..INT_MAX, so "12a", "0" and
    // "-5" are all rejected.
    if (ec != std::errc() || end != digits.data() + digits.size() || value <= 0 || value > INT_MAX) return std::nullopt;
    return static_cast<pid_t>(value);
}

std::string this_host() {
    char name[256] = {};
    // Passing one byte less than the buffer keeps its zeroed last byte as the terminator even when
    // the name is truncated.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Signal 0 only probes the process. EPERM means it exists but belongs to another user, so it
// counts as alive.
bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// True when another process holds an advisory lock on the open file (flock or a POSIX record lock).
bool held_by_another(int fd) {
    // When the flock attempt succeeds, this process now holds the lock, and the next line drops it
    // again. Other errors fall through to the record-lock probe.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return true;
    ::flock(fd, LOCK_UN);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK reports only conflicting locks, and the caller's own locks never conflict, so any
    // lock type other than F_UNLCK belongs to another process.
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return true;
    return false;
}

}  // namespace

std::optional<LockOwner> lock_owner_from_text(std::string_view text) {
    std::string body = trimmed(text);
    if (body.empty()) return std::nullopt;
    if (body.front() == '{') {
        auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return std::nullopt;
        auto pid = json.value("pid", nlohmann::json());
        // A missing, fractional, non-positive or too-large pid rejects the whole text, not just
        // the field.
        if (!pid.is_number_integer() || pid.get<long long>() <= 0 || pid.get<long long>() > INT_MAX) return std::nullopt;
        LockOwner owner{static_cast<pid_t>(pid.get<long long>()), {}};
        // "hostname" is read after "host", so when both are present "hostname" wins.
        for (const char* key : {"host", "hostname"})
            if (json.contains(key) && json[key].is_string()) owner.host = json[key].get<std::string>();
        return owner;
    }
    auto line_end = body.find('\n');
    std::string first = trimmed(std::string_view(body).substr(0, line_end));
    std::string host = line_end == std::string::npos ? "" : trimmed(std::string_view(body).substr(line_end + 1));
    // "1234@box" splits into pid text "1234" and host "box". This host replaces any host given on
    // the second line.
    if (auto at = first.find('@'); at != std::string::npos) {
        host = first.substr(at + 1);
        first.resize(at);
    }
    auto pid = parse_pid(first);
    if (!pid) return std::nullopt;
    // Only the first line of a multi-line host part is kept.
    if (auto nl = host.find('\n'); nl != std::string::npos) host = trimmed(host.substr(0, nl));
    return LockOwner{*pid, host};
}

std::expected<LockRelease, std::string> release_lock(const FsContext& ctx, const std::string& path) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::NoFollow);
    if (!real) return std::unexpected(real.error());
    UniqueFd fd(::open(real->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) return LockRelease::Absent;
        if (errno != ELOOP) return std::unexpected("release lock " + path + ": " + std::strerror(errno));
        // A link in the lock's place is removed as itself below; it names no owner.
    } else {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return std::unexpected("release lock " + path + ": " + std::strerror(errno));
        if (!S_ISREG(info.st_mode)) return std::unexpected("release lock " + path + ": not a regular file");
        // A held lock is kept without reading its text.
        if (held_by_another(fd.get())) return LockRelease::Kept;
        char buffer[kLockTextLimit];
        // Only the first kLockTextLimit bytes are examined. Text that names no owner leaves the
        // file to be removed.
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            if (auto owner = lock_owner_from_text(std::string_view(buffer, static_cast<std::size_t>(n)))) {
                // An empty host counts as this host.
                if (!owner->host.empty() && owner->host != this_host()) return LockRelease::Kept;
                // A lock naming this very process is removed even though the process is alive.
                if (owner->pid != ::getpid() && process_alive(owner->pid)) return LockRelease::Kept;
            }
        }
    }
    if (::unlink(real->c_str()) != 0) {
        // The file vanished between the checks and the unlink.
        if (errno == ENOENT) return LockRelease::Absent;
        return std::unexpected("release lock " + path + ": " + std::strerror(errno));
    }
    return LockRelease::Removed;
}

}  // namespace nookpane::shell::fsplugin
