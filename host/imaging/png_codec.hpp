#pragma once
// PNG in and out through libpng, entirely in memory.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture.hpp"

namespace nookpane::imaging {

// 8-bit RGBA, not interlaced, the "sub" filter at zlib level 1 (fast; lossless all the same).
// "png header: {}" / "png data: {}".
std::expected<std::vector<std::uint8_t>, std::string> encode_rgba_png(const Picture& picture);

bool is_png(std::span<const std::uint8_t> bytes);

// Any PNG to 8-bit RGBA (16-bit scaled, grey spread, palette expanded, alpha 255 where missing).
std::expected<Picture, std::string> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace nookpane::imaging
