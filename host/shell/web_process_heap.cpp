/*
 * Decides the GLIBC_TUNABLES value the web processes get and writes it through
 * set_for_web_processes, so the value from before is kept for programs the host starts for the
 * user.
 */
#include "shell/web_process_heap.hpp"

#include <cstdlib>
#include <string_view>

#include "shell/software_gl.hpp"
#include "shell/user_environment.hpp"

namespace nookpane::shell {

namespace {

// GLIBC_TUNABLES is "name=value" pairs joined by ':'.
bool names_tunable(std::string_view tunables, std::string_view name) {
    while (!tunables.empty()) {
        const auto end = tunables.find(':');
        const auto pair = tunables.substr(0, end);
        // Compares the whole name before '=', so glibc.malloc.trim_threshold_x does not count as
        // the threshold.
        if (pair.substr(0, pair.find('=')) == name) return true;
        if (end == std::string_view::npos) break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> web_process_tunables(const char* tunables, bool trim_variable_set, bool software_gl) {
    if (!software_gl || trim_variable_set) return std::nullopt;
    const std::string_view current = tunables ? tunables : "";
    if (names_tunable(current, kTrimThresholdTunable)) return std::nullopt;
    std::string out(current);
    // Example: "glibc.malloc.arena_max=2" becomes
    // "glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=1073741824"; an unset or empty value
    // gets the pair alone.
    if (!out.empty()) out += ':';
    return out + kTrimThresholdTunable + '=' + kKeptHeapBytes;
}

bool keep_web_process_heap(const std::filesystem::path& dri) {
    const auto tunables = web_process_tunables(std::getenv(kTunablesVariable), std::getenv(kTrimThresholdVariable) != nullptr,
                                               uses_software_gl(std::getenv("LIBGL_ALWAYS_SOFTWARE"), dri));
    // When no value is needed nothing is written and the answer is false.
    return tunables && set_for_web_processes(kTunablesVariable, *tunables);
}

}  // namespace nookpane::shell
