/*
 * Saves performance reports as files. The caller's name is filtered to a safe character set and
 * must end in ".json". The contents are written under <base>/Nookpane/perf, and the written path
 * comes back as valid UTF-8 text.
 */
#include "app/perf_report.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include "app/paths.hpp"
#include "shell/fd_io.hpp"

namespace nookpane {
namespace fs = std::filesystem;

// With no '/' kept, the name stays one component; "../x.json" becomes "..x.json" inside the
// folder.
std::string filter_perf_report_name(std::string_view name) {
    std::string kept;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (ok) kept.push_back(c);
    }
    return kept;
}

std::expected<std::string, std::string> perf_save_report_under(const fs::path& base, std::string_view name,
                                                               std::string_view contents) {
    const std::string file_name = filter_perf_report_name(name);
    // Needs at least one character before ".json", so ".json" alone is refused.
    if (file_name.size() <= 5 || !file_name.ends_with(".json")) return std::unexpected("invalid perf report name");

    const fs::path folder = base / "Nookpane" / "perf";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected("create perf dir: " + ec.message());

    const fs::path file = folder / file_name;
    // O_TRUNC replaces a report that already has the same name.
    shell::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // errno comes from whichever of open, write or close failed first.
    if (!fd || !shell::write_all(fd.get(), contents.data(), contents.size()) || !shell::close_reporting(fd))
        return std::unexpected("write perf report: " + std::string(std::strerror(errno)));

    // The answer travels as JSON text, which must be valid UTF-8 whatever bytes the folder names hold.
    const std::string raw = file.string();
    // Invalid byte sequences are replaced, so the answered path may differ from the bytes on disk.
    shell::GCharPtr valid(g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size())));
    std::string path(valid.get());
    return path;
}

std::expected<std::string, std::string> perf_save_report(std::string_view name, std::string_view contents) {
    return perf_save_report_under(paths::local_data_root(), name, contents);
}

}  // namespace nookpane
