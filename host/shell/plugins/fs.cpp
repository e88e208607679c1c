/*
 * Carries out the fs plug-in's file commands, each on the path that check_path resolved against
 * the context's scope, so the command works on the very name it checked. Reads open the file once
 * and take its size and type from fstat on that descriptor, with whole reads capped at
 * kMaxWholeFileRead. Replacing writes go through a hidden temporary sibling that is synced and
 * then renamed over the target; they fall back to an in-place truncating write when the folder
 * refuses new files. Appends always write in place. Renames and create-new writes can use
 * rename_no_replace, so an entry already at the target is not overwritten. Each error is text that
 * names the operation and the path as the page gave it.
 */
#include "shell/plugins/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <optional>
#include <utility>

#include "shell/fd_io.hpp"
#include "shell/owners.hpp"

namespace nookpane::shell::fsplugin {
namespace {

namespace stdfs = std::filesystem;

// Reads errno when it is called, so it must run before any other call that could change errno.
std::string errno_text() { return std::strerror(errno); }

using Fd = UniqueFd;

// umask can only be read by setting it, so the first call sets 022 and restores the old mask at
// once. The result is cached in a function-local static, so the mask is swapped only on that first
// call.
mode_t process_umask() {
    static mode_t mask = [] {
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Opens with O_TRUNC to replace or O_APPEND to extend, creating a missing file as 0666 less the
// umask. A failed write and a failed close both answer errno. `shown` is the name used in error
// text.
std::expected<void, std::string> write_in_place(const std::string& path, std::span<const std::uint8_t> bytes,
                                                bool append, const std::string& shown) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666));
    if (fd.get() < 0) return std::unexpected("write file " + shown + ": " + errno_text());
    if (!write_all(fd.get(), bytes.data(), bytes.size()) || !close_reporting(fd))
        return std::unexpected("write file " + shown + ": " + errno_text());
    return {};
}

// Linux's no-replace rename; where the file system does not offer it, a hard link (which never replaces either)
// and the removal of the old name. Sets errno as rename(2) does.
int rename_no_replace(const char* from, const char* to) {
    // With RENAME_NOREPLACE the kernel fails with EEXIST when `to` exists, in the same step as the
    // move.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // Only these errors mean the call or the flag is unsupported here; any other, EEXIST included,
    // is the real answer.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // link also fails with EEXIST when `to` is taken, so the check and the creation stay one step.
    if (::link(from, to) != 0) return -1;
    // If the old name cannot be removed, the new link is taken away again so the file keeps one
    // name. errno is put back to the unlink failure so the caller reports that cause.
    if (::unlink(from) != 0) {
        int saved = errno;
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

std::expected<void, std::string> write_replacing(const std::string& path, std::span<const std::uint8_t> bytes,
                                                 const std::string& shown, bool create_new) {
    struct stat old {};
    // The old file decides three things: an early create-new refusal, the refusal of folders and
    // devices, and the permission bits to keep.
    bool had_old = ::stat(path.c_str(), &old) == 0;
    if (had_old && create_new) return std::unexpected("write file " + shown + ": " + std::strerror(EEXIST));
    if (had_old && !S_ISREG(old.st_mode)) return std::unexpected("write file " + shown + ": not a regular file");

    stdfs::path target(path);
    // The temporary sits in the target's own folder so the rename stays on one file system; for
    // /a/b.txt it is /a/.b.txt.nookpane-write-XXXXXX, with mkstemp filling in the X's.
    std::string tmp = (target.parent_path() / ("." + target.filename().string() + ".nookpane-write-XXXXXX")).string();
    int raw = ::mkstemp(tmp.data());
    if (raw < 0) {
        // A folder that refuses new entries may still hold a writable file, so an existing target
        // is rewritten in place. A new file has no such fallback and gets the mkstemp error.
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            if (had_old) return write_in_place(path, bytes, false, shown);
        }
        return std::unexpected("write file " + shown + ": " + errno_text());
    }
    Fd fd(raw);
    // Every failure after mkstemp removes the temporary, so a failed write leaves no extra file
    // behind.
    auto fail = [&](std::string text) -> std::expected<void, std::string> {
        ::unlink(tmp.c_str());
        return std::unexpected("write file " + shown + ": " + text);
    };
    // mkstemp creates the file as 0600. The old file's bits are copied, setuid, setgid and sticky
    // included; a new file gets what open with 0666 would give, e.g. 0644 under umask 022.
    mode_t mode = had_old ? (old.st_mode & 07777) : (0666 & ~process_umask());
    if (::fchmod(fd.get(), mode) != 0) return fail(errno_text());
    if (!write_all(fd.get(), bytes.data(), bytes.size())) return fail(errno_text());
    // The new content reaches the disk before its name replaces the old one.
    if (::fsync(fd.get()) != 0) return fail(errno_text());
    if (!close_reporting(fd)) return fail(errno_text());
    // The stat check above only gives an early answer. rename_no_replace repeats that check in the
    // same step as the move, so a file created in the meantime is not overwritten.
    if ((create_new ? rename_no_replace(tmp.c_str(), path.c_str()) : ::rename(tmp.c_str(), path.c_str())) != 0)
        return fail(errno_text());
    return {};
}

// Gives milliseconds since 1970 with the nanoseconds cut to whole milliseconds: 5 s plus 1999999
// ns gives 5001. A time of exactly zero counts as no time, which millis_json answers as null.
std::optional<double> millis(const timespec& t) {
    if (t.tv_sec == 0 && t.tv_nsec == 0) return std::nullopt;
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec / 1000000);
}

nlohmann::json millis_json(const timespec& t) {
    auto ms = millis(t);
    return ms ? nlohmann::json(*ms) : nlohmann::json(nullptr);
}

// Keeps the descriptor and its fstat result together, so readers use the size and type of the file
// actually opened.
struct OpenedForRead {
    Fd fd;
    struct stat info {};
};

// A file inside the scope opened for reading, with what fstat says of it; folders are refused.
std::expected<OpenedForRead, std::string> open_for_read(const FsContext& ctx, const std::string& path) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
    if (!real) return std::unexpected(real.error());
    OpenedForRead file{Fd(::open(real->c_str(), O_RDONLY | O_CLOEXEC))};
    if (file.fd.get() < 0) return std::unexpected("read file " + path + ": " + errno_text());
    if (::fstat(file.fd.get(), &file.info) != 0) return std::unexpected("read file " + path + ": " + errno_text());
    // Opening a folder read-only succeeds, so folders are refused only after fstat.
    if (S_ISDIR(file.info.st_mode)) return std::unexpected("read file " + path + ": is a directory");
    return file;
}

}  // namespace

// Reads until end of file rather than trusting st_size, so pipes, devices and growing files are
// read as well. A regular file already past the limit is refused before any byte is read.
std::expected<Bytes, std::string> read_file(const FsContext& ctx, const std::string& path) {
    auto opened = open_for_read(ctx, path);
    if (!opened) return std::unexpected(opened.error());
    const Fd& fd = opened->fd;
    const struct stat& info = opened->info;
    auto too_large = [&] {
        return std::unexpected("read file " + path + ": too large to read whole (more than " +
                               std::to_string(kMaxWholeFileRead) + " bytes)");
    };
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kMaxWholeFileRead) return too_large();
    Bytes out;
    out.reserve(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0);
    std::uint8_t buffer[1 << 16];
    for (;;) {
        // A file that grows while it is read, or a device without an end, stops at the same limit.
        if (out.size() > kMaxWholeFileRead) return too_large();
        // Reads 64 KiB at a time; EINTR retries and zero ends the file.
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected("read file " + path + ": " + errno_text());
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// The length limit and the offset's fit in off_t are both checked before the file is opened.
std::expected<Bytes, std::string> read_file_range(const FsContext& ctx, const std::string& path, std::uint64_t offset,
                                                  std::uint64_t length) {
    if (length > kMaxWholeFileRead)
        return std::unexpected("read file " + path + ": too large to read at once (more than " +
                               std::to_string(kMaxWholeFileRead) + " bytes)");
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::unexpected("read file " + path + ": offset out of range");
    auto opened = open_for_read(ctx, path);
    if (!opened) return std::unexpected(opened.error());
    const Fd& fd = opened->fd;
    const struct stat& info = opened->info;
    // For a regular file the length is cut to what lies past the offset: with size 100, offset 90
    // and length 50 it becomes 10, and offset 120 gives 0 and an empty answer. Other kinds keep
    // the requested length and stop at their end.
    if (S_ISREG(info.st_mode))
        length = std::min<std::uint64_t>(length, offset >= static_cast<std::uint64_t>(info.st_size)
                                                     ? 0
                                                     : static_cast<std::uint64_t>(info.st_size) - offset);
    Bytes out(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected("read file " + path + ": " + errno_text());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Trims the buffer to what pread delivered when the file ended early.
    out.resize(done);
    return out;
}

// Every mode follows links, so writing to a link changes its target.
std::expected<void, std::string> write_file(const FsContext& ctx, const std::string& path,
                                            std::span<const std::uint8_t> bytes, WriteMode mode) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
    if (!real) return std::unexpected(real.error());
    if (mode == WriteMode::Append) return write_in_place(*real, bytes, true, path);
    return write_replacing(*real, bytes, path, mode == WriteMode::CreateNew);
}

std::expected<bool, std::string> exists(const FsContext& ctx, const std::string& path) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
    if (!real) return std::unexpected(real.error());
    struct stat info {};
    if (::stat(real->c_str(), &info) == 0) return true;
    // ENOENT and ENOTDIR both mean absent, the latter when a middle part is a file. Errors such as
    // EACCES are answered as errors, not as false.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::unexpected("exists " + path + ": " + errno_text());
}

// stat follows links, so a link reports its target's type and size. readonly asks access(W_OK) for
// the real user. mode holds the permission bits together with setuid, setgid and sticky.
std::expected<nlohmann::json, std::string> stat(const FsContext& ctx, const std::string& path) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
    if (!real) return std::unexpected(real.error());
    struct stat info {};
    if (::stat(real->c_str(), &info) != 0) return std::unexpected("stat " + path + ": " + errno_text());
    return nlohmann::json{
        {"isFile", S_ISREG(info.st_mode)},
        {"isDirectory", S_ISDIR(info.st_mode)},
        {"size", static_cast<std::uint64_t>(info.st_size)},
        {"mtime", millis_json(info.st_mtim)},
        {"atime", millis_json(info.st_atim)},
        {"readonly", ::access(real->c_str(), W_OK) != 0},
        {"mode", info.st_mode & 07777},
    };
}

std::expected<nlohmann::json, std::string> read_dir(const FsContext& ctx, const std::string& path) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
    if (!real) return std::unexpected(real.error());
    std::error_code ec;
    stdfs::directory_iterator it(*real, ec);
    if (ec) return std::unexpected("read dir " + path + ": " + ec.message());
    std::vector<nlohmann::json> entries;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected("read dir " + path + ": " + ec.message());
        std::error_code type_ec;
        // Per-entry type errors land in type_ec and are ignored, which reads as false. is_symlink
        // looks at the entry itself, while the other two follow links, so a link to a folder is
        // both isSymlink and isDirectory.
        bool link = it->is_symlink(type_ec);
        entries.push_back({{"name", it->path().filename().string()},
                           {"isDirectory", it->is_directory(type_ec)},
                           {"isFile", it->is_regular_file(type_ec)},
                           {"isSymlink", link}});
    }
    if (ec) return std::unexpected("read dir " + path + ": " + ec.message());
    // Compares names byte by byte, so capitals sort before lower-case letters.
    std::sort(entries.begin(), entries.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
    });
    return nlohmann::json(std::move(entries));
}

// Plain mkdir fails if the folder exists or its parent is missing. create_directories makes every
// missing parent and succeeds on an existing folder.
std::expected<void, std::string> mkdir(const FsContext& ctx, const std::string& path, bool recursive) {
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
    if (!real) return std::unexpected(real.error());
    if (!recursive) {
        if (::mkdir(real->c_str(), 0777) != 0) return std::unexpected("mkdir " + path + ": " + errno_text());
        return {};
    }
    std::error_code ec;
    stdfs::create_directories(*real, ec);
    if (ec) return std::unexpected("mkdir " + path + ": " + ec.message());
    return {};
}

std::expected<void, std::string> remove(const FsContext& ctx, const std::string& path, bool recursive) {
    // The last name is not followed, and lstat sees the link itself, so removing a link, even one
    // to a folder, only unlinks it.
    auto real = check_path(ctx.scope, ctx.vars, path, LastName::NoFollow);
    if (!real) return std::unexpected(real.error());
    struct stat info {};
    if (::lstat(real->c_str(), &info) != 0) return std::unexpected("remove " + path + ": " + errno_text());
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(real->c_str()) != 0) return std::unexpected("remove " + path + ": " + errno_text());
        return {};
    }
    // rmdir fails on a folder that still has entries, which is why `recursive` is needed for
    // those.
    if (!recursive) {
        if (::rmdir(real->c_str()) != 0) return std::unexpected("remove " + path + ": " + errno_text());
        return {};
    }
    // Before a whole tree is deleted, it is searched for folders that the scope forbids changing
    // anywhere below it.
    if (holds_denied_folder(ctx.scope, ctx.vars, *real))
        return std::unexpected("forbidden path: " + path + " holds a folder that may not be changed");
    std::error_code ec;
    stdfs::remove_all(*real, ec);  // does not follow links inside the tree
    if (ec) return std::unexpected("remove " + path + ": " + ec.message());
    return {};
}

std::expected<void, std::string> rename(const FsContext& ctx, const std::string& from, const std::string& to,
                                        OnExisting existing) {
    // Neither name is followed at its last part, so a link is moved as a link and a link at `to`
    // is what gets replaced.
    auto real_from = check_path(ctx.scope, ctx.vars, from, LastName::NoFollow);
    if (!real_from) return std::unexpected(real_from.error());
    auto real_to = check_path(ctx.scope, ctx.vars, to, LastName::NoFollow);
    if (!real_to) return std::unexpected(real_to.error());
    // Moving a folder moves everything it holds, so both the source and a target that could be
    // replaced are searched for forbidden folders.
    for (const auto& [shown, real] : {std::pair{&from, &*real_from}, std::pair{&to, &*real_to}})
        if (holds_denied_folder(ctx.scope, ctx.vars, *real))
            return std::unexpected("forbidden path: " + *shown + " holds a folder that may not be changed");
    const int moved = existing == OnExisting::Refuse ? rename_no_replace(real_from->c_str(), real_to->c_str())
                                                     : ::rename(real_from->c_str(), real_to->c_str());
    if (moved != 0) return std::unexpected("rename " + from + " to " + to + ": " + errno_text());
    return {};
}

std::expected<void, std::string> copy_file(const FsContext& ctx, const std::string& from, const std::string& to) {
    auto real_from = check_path(ctx.scope, ctx.vars, from, LastName::Follow);
    if (!real_from) return std::unexpected(real_from.error());
    auto real_to = check_path(ctx.scope, ctx.vars, to, LastName::Follow);
    if (!real_to) return std::unexpected(real_to.error());
    std::error_code ec;
    // Copying onto the same file, even through another name or a link, is refused. If either file
    // is missing, equivalent sets ec and answers false, and copy_file then sets ec again with its
    // own outcome.
    if (stdfs::equivalent(*real_from, *real_to, ec))
        return std::unexpected("copy file " + from + " to " + to + ": source and target are the same file");
    stdfs::copy_file(*real_from, *real_to, stdfs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected("copy file " + from + " to " + to + ": " + ec.message());
    return {};
}

}  // namespace nookpane::shell::fsplugin
