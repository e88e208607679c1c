/*
 * Decides whether GL falls back to the software rasterizer and, only then, asks web processes to
 * paint pages on the CPU through the environment they inherit.
 */
#include "shell/software_gl.hpp"

#include <cstdlib>
#include <string_view>

#include "shell/user_environment.hpp"

namespace nookpane::shell {

bool uses_software_gl(const char* always_software, const std::filesystem::path& dri) {
    // The values the GL loader reads as yes.
    const std::string_view asked = always_software ? always_software : "";
    if (asked == "1" || asked == "true" || asked == "yes" || asked == "y") return true;
    std::error_code ec;
    // An unreadable or missing folder sets ec and ends the loop, so a machine without /dev/dri
    // counts as software GL.
    for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD")) return false;
    }
    return true;
}

bool paint_pages_on_cpu(const std::filesystem::path& dri) {
    // The getenv check runs first, so a value the user set either way is never overwritten; the
    // answer is whether the variable was actually set.
    return std::getenv(kCpuPaintingVariable) == nullptr && uses_software_gl(std::getenv("LIBGL_ALWAYS_SOFTWARE"), dri) &&
           set_for_web_processes(kCpuPaintingVariable, "1");
}

}  // namespace nookpane::shell
