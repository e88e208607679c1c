#pragma once
// What the web processes are started with when GL is the software rasterizer. Every web process crash seen under
// software GL was the page painter's GL thread faulting inside the rasterizer; painting pages on the CPU takes
// that thread away, leaves the rasterizer to the compositor and the canvas, and paints faster than the rasterizer
// does. The web processes read the setting when they start, so it is set in the environment they inherit; programs
// the host starts for the user get the user's own value back (see user_environment).

#include <filesystem>

namespace nookpane::shell {

inline constexpr char kCpuPaintingVariable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether GL is the software rasterizer: no GPU render node ("renderD128", …) in `dri`, or the user asked for
// software GL (`always_software` is LIBGL_ALWAYS_SOFTWARE's value, null when unset).
bool uses_software_gl(const char* always_software, const std::filesystem::path& dri);

// Asks for pages painted on the CPU, only under software GL and never where the user set the variable either way;
// answers whether it did. Call before any thread starts.
bool paint_pages_on_cpu(const std::filesystem::path& dri = "/dev/dri");

}  // namespace nookpane::shell
