/*
 * Works out the per-user data, profile and temp folders from environment variables and the account
 * database, and finds the running executable. The data root feeds the profile and web data
 * folders. The temp folder is created with owner-only access and checked through lstat before it
 * is used.
 */
#include "app/paths.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nookpane::paths {

namespace {

std::filesystem::path absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all count as absent, so a relative path never becomes a
    // folder root.
    if (value == nullptr || value[0] != '/') return {};
    return std::filesystem::path(value);
}

std::filesystem::path home_dir() {
    if (auto home = absolute_env("HOME"); !home.empty()) return home;
    // The account database is used when $HOME is unusable; "/" is the last resort.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path local_data_root() {
    if (auto root = absolute_env("LOCALAPPDATA"); !root.empty()) return root;
    if (auto root = absolute_env("XDG_DATA_HOME"); !root.empty()) return root;
    return home_dir() / ".local" / "share";
}

std::filesystem::path profile_dir() { return local_data_root() / kProfileName; }

std::filesystem::path web_data_dir() { return profile_dir() / kWebDataName; }

std::expected<std::filesystem::path, std::string> private_temp_dir_under(const std::filesystem::path& parent) {
    const auto dir = parent / ("nookpane-" + std::to_string(getuid()));
    // EEXIST is accepted because an existing folder is checked below like a new one.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected("temp folder " + dir.string() + ": " + std::strerror(errno));
    }
    // lstat, not stat: a link planted by someone else must not redirect our files.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        return std::unexpected("temp folder " + dir.string() + ": " + std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) return std::unexpected("temp folder " + dir.string() + ": is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return std::unexpected("temp folder " + dir.string() + ": not a folder");
    if (st.st_uid != getuid()) {
        return std::unexpected("temp folder " + dir.string() + ": owned by another user");
    }
    // A folder open to group or others is narrowed to 0700 rather than refused; only a failed
    // chmod is an error.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        return std::unexpected("temp folder " + dir.string() + ": " + std::strerror(errno));
    }
    return dir;
}

std::expected<std::filesystem::path, std::string> private_temp_dir() {
    auto parent = absolute_env("TMPDIR");
    if (parent.empty()) parent = "/tmp";
    return private_temp_dir_under(parent);
}

std::expected<std::filesystem::path, std::string> program_path() {
    std::error_code ec;
    std::string link = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return std::unexpected("cannot find the program: " + ec.message());
    constexpr std::string_view kDeleted = " (deleted)";
    // Drops the kernel's " (deleted)" suffix so the path names whatever file now sits there.
    if (link.ends_with(kDeleted)) link.resize(link.size() - kDeleted.size());
    return std::filesystem::path(link);
}

}  // namespace nookpane::paths
