#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace nookpane {

// Keeps only ASCII letters, digits, '-', '.' and '_', so that no name can leave the report folder.
std::string filter_perf_report_name(std::string_view name);

// Writes one performance report into <local data>/Nookpane/perf/ and answers the written file's path.
std::expected<std::string, std::string> perf_save_report(std::string_view name, std::string_view contents);

// The same under an explicit base folder.
std::expected<std::string, std::string> perf_save_report_under(const std::filesystem::path& base,
                                                               std::string_view name, std::string_view contents);

}  // namespace nookpane
