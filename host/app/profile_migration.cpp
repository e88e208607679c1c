/*
 * Copies the old profile folder into the new one at start-up, without ever overwriting.
 * migrate_profile_under checks that the old folder exists and that no marker is present, then runs
 * copy_profile_dir. It writes the marker only when every entry was copied. A partial copy leaves
 * no marker, so the next launch tries again and skips everything already copied.
 * copy_file_exclusive does the per-file work.
 */
#include "app/profile_migration.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/paths.hpp"
#include "shell/fd_io.hpp"


namespace nookpane {
namespace profile {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

using shell::UniqueFd;

// Copies one file's contents, permission bits and times. The target is created exclusively, so a file that
// appeared meanwhile is never overwritten; a half-written target is removed so that the next launch retries it
// instead of keeping a truncated file forever.
std::expected<void, std::string> copy_file_exclusive(const fs::path& from, const fs::path& to) {
    // O_NONBLOCK keeps a FIFO in the old profile from blocking start-up; it is refused just below.
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // UniqueFd holds -1 on failure, so only errno has to be passed on.
    if (in.get() < 0) return std::unexpected(errno_text(errno));
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return std::unexpected(errno_text(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
    // Back to blocking reads once the file is known to be regular, so read never reports EAGAIN.
    int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    // The owner's write bit is added so the new file can be written even when the source is
    // read-only; fchmod restores the exact bits after the copy.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (st.st_mode & 07777) | S_IWUSR));
    if (out.get() < 0) return std::unexpected(errno_text(errno));
    // The target exists from here on, so every later failure removes it.
    auto fail = [&](int err) -> std::expected<void, std::string> {
        ::unlink(to.c_str());
        return std::unexpected(errno_text(err));
    };
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (!shell::write_all(out.get(), buf, static_cast<std::size_t>(n))) return fail(errno);
    }
    ::fchmod(out.get(), st.st_mode & 07777);
    // Index 0 is the access time and index 1 the modification time, as futimens expects.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // A failed close can mean lost data, so it also removes the target.
    if (!shell::close_reporting(out)) return fail(errno);
    return {};
}

bool exists_following_links(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

bool exists_as_entry(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::expected<bool, std::string> copy_profile_dir(const fs::path& source, const fs::path& target,
                                                  std::ostream& diag) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return std::unexpected("create " + target.string() + ": " + ec.message());
    if (!fs::is_directory(target, ec)) {
        return std::unexpected("create " + target.string() + ": " + std::make_error_code(std::errc::not_a_directory).message());
    }

    fs::directory_iterator it(source, ec);
    if (ec) return std::unexpected("list " + source.string() + ": " + ec.message());

    bool complete = true;
    // Advancing through increment(ec) reports errors in ec instead of throwing; the loop stops on
    // the first one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path entry = it->path();
        const fs::path to = target / entry.filename();

        struct stat lst {};
        struct stat st {};
        // lstat tells whether the entry itself is a link, and stat tells what it leads to; both
        // results decide the branch below.
        const bool have_lstat = ::lstat(entry.c_str(), &lst) == 0;
        const bool is_link = have_lstat && S_ISLNK(lst.st_mode);
        const bool have_stat = ::stat(entry.c_str(), &st) == 0;

        // Only real folders recurse. A hard error below ends the whole copy, while an incomplete
        // subfolder only marks this level incomplete.
        if (have_stat && S_ISDIR(st.st_mode) && !is_link) {
            auto sub = copy_profile_dir(entry, to, diag);
            if (!sub) return sub;
            if (!*sub) complete = false;
            continue;
        }

        // A link that leads to a regular file falls through and is copied as a file.
        if (is_link && !(have_stat && S_ISREG(st.st_mode))) {
            // A link to a folder, a dangling link or a loop: keep the link itself rather than follow it.
            if (exists_as_entry(to)) continue;
            fs::copy_symlink(entry, to, ec);
            if (ec) {
                diag << "profile migrate: " << entry.string() << ": " << ec.message() << '\n';
                complete = false;
                ec.clear();
            }
            continue;
        }

        // Anything already at the target, including a dangling link, is kept and counts as done.
        if (exists_following_links(to) || exists_as_entry(to)) continue;
        auto copied = copy_file_exclusive(entry, to);
        if (!copied) {
            diag << "profile migrate: " << entry.string() << ": " << copied.error() << '\n';
            complete = false;
        }
    }
    // An error from advancing the iterator is reported here with the source folder's name.
    if (ec) return std::unexpected("read entry in " + source.string() + ": " + ec.message());
    return complete;
}

void migrate_profile_under(const std::optional<fs::path>& root, std::ostream& diag) {
    if (!root) return;
    const fs::path old_dir = *root / kOldProfileName;
    const fs::path new_dir = *root / kNewProfileName;

    struct stat st {};
    // stat follows links, so an old profile that is a link to a folder is still migrated.
    if (::stat(old_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const fs::path marker = new_dir / kMigratedMarker;
    // The marker's presence alone means the migration is done, whatever it holds.
    if (exists_as_entry(marker)) return;

    auto result = copy_profile_dir(old_dir, new_dir, diag);
    if (!result) {
        diag << "profile migrate failed: " << result.error() << '\n';
        return;
    }
    // With no marker written, the next launch copies again; entries present by then are skipped.
    if (!*result) {
        diag << "profile migrate: partial copy; will retry next launch\n";
        return;
    }
    {
        // A marker that cannot be created is not reported; the next launch then repeats the copy,
        // which overwrites nothing.
        UniqueFd fd(::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd) {
            [[maybe_unused]] auto n = ::write(fd.get(), "1", 1);
        }
    }
    diag << "profile migrate: " << kOldProfileName << " -> " << kNewProfileName << " OK\n";
}

}  // namespace profile

// Diagnostics go to standard error.
void migrate_profile() { profile::migrate_profile_under(paths::local_data_root(), std::cerr); }

}  // namespace nookpane
