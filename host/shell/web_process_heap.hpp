#pragma once
// The web process's heap under software GL. When one GL thread reads or writes a texture, the software rasterizer
// looks through every other GL thread's queued drawing records for it without a lock, and may read a record that
// its rasterizer thread has just freed. Such a late read is harmless while the memory stays mapped; it faults when
// the C library has handed the top of its heap back to the system meanwhile. A trim threshold far above what the
// process frees at once keeps that memory mapped. The web processes read the setting when they start, so it is set
// in the environment they inherit; programs the host starts for the user get the user's own value back (see
// user_environment).

#include <filesystem>
#include <optional>
#include <string>

namespace nookpane::shell {

inline constexpr char kTunablesVariable[] = "GLIBC_TUNABLES";
inline constexpr char kTrimThresholdTunable[] = "glibc.malloc.trim_threshold";
// The same setting's older spelling, a variable of its own.
inline constexpr char kTrimThresholdVariable[] = "MALLOC_TRIM_THRESHOLD_";
// 1 GiB: the heap gives memory back only after that much at its top is free.
inline constexpr char kKeptHeapBytes[] = "1073741824";

// What GLIBC_TUNABLES should hold (`tunables` is its value, null when unset), or nothing to leave it as it is: only
// under software GL, and never where the user chose a trim threshold in either spelling; other tunables are kept.
std::optional<std::string> web_process_tunables(const char* tunables, bool trim_variable_set, bool software_gl);

// Sets GLIBC_TUNABLES when web_process_tunables says so; answers whether it did. Call before any thread starts.
bool keep_web_process_heap(const std::filesystem::path& dri = "/dev/dri");

}  // namespace nookpane::shell
