#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace nookpane {

inline constexpr int kFileIconSize = 256;

// The desktop's themed icon for a file or folder as the bytes of a 256 × 256 8-bit RGBA PNG.
// A path that does not exist or has no icon answers "SHGetFileInfoW / SHDefExtractIconW failed", the text the
// front end knows. Main thread only (icon themes belong to GTK).
std::expected<std::vector<std::uint8_t>, std::string> get_file_icon(const std::string& path);

}  // namespace nookpane
