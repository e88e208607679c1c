/*
 * Chooses "installed" or "portable" from what lies beside the executable, which is read from the
 * process's own link.
 */
#include "app/install_kind.hpp"

#include <system_error>

namespace nookpane {
namespace fs = std::filesystem;

std::string install_kind_for(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    // A bare file name has an empty parent and counts as portable.
    if (executable.empty() || folder.empty()) return "portable";
    std::error_code ec;
    // Any error, such as denied access, makes is_regular_file false and so answers "portable".
    return fs::is_regular_file(folder / "uninstall.exe", ec) ? "installed" : "portable";
}

std::string install_kind() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "portable";
    return install_kind_for(exe);
}

}  // namespace nookpane
