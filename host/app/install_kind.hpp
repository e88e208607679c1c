#pragma once

#include <filesystem>
#include <string>

namespace nookpane {

// "installed" when a regular file `uninstall.exe` lies beside the running executable, else "portable".
// Never fails: every obstacle answers "portable".
std::string install_kind();

// The same rule for a given executable path.
std::string install_kind_for(const std::filesystem::path& executable);

}  // namespace nookpane
