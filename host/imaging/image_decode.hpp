#pragma once
// rasterize_image_file: decode an image file written by the front end into the bytes of an 8-bit RGBA PNG.
// The special families (SVG, Photoshop, JPEG XL, camera raw) are tried by hint and content first, then the
// general decoder, then every family again regardless, and the system's loaders last.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/picture.hpp"

namespace nookpane::imaging {

using PngBytes = std::vector<std::uint8_t>;

// Trim white space at both ends, drop leading dots, lower-case ASCII letters; absent gives "".
std::string normalize_hint(const std::optional<std::string>& hint);

bool is_camera_raw_ext(std::string_view ext);

std::expected<PngBytes, std::string> decode_image_file(const std::filesystem::path& path, std::string_view hint);
// The same routing over bytes already in memory.
std::expected<PngBytes, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes, std::string_view hint);

// The families as pictures, so that thumbnails can fit them before encoding.
std::expected<Picture, std::string> svg_picture(std::span<const std::uint8_t> bytes);
std::expected<Picture, std::string> jxl_picture(std::span<const std::uint8_t> bytes);
std::expected<Picture, std::string> raw_picture(std::span<const std::uint8_t> bytes, std::string_view ext);

// The command body: `path` and the optional hint as the page sends them.
std::expected<PngBytes, std::string> rasterize_image_file(const std::string& path, const std::optional<std::string>& hint);

}  // namespace nookpane::imaging
