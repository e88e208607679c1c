#pragma once
// The general raster decoder: recognises a format by its content and decodes it with that format's own library
// to 8-bit RGBA (16-bit samples scaled, linear floating-point samples encoded as sRGB, grey spread, missing
// alpha 255). Every routine checks the picture against the decode budget before it allocates.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "imaging/picture.hpp"

namespace nookpane::imaging {

using Bytes = std::span<const std::uint8_t>;

std::expected<Picture, std::string> decode_general(Bytes bytes);

// Formats without a signature (TGA, the text formats), chosen by an extension such as "tga" or "xpm".
std::expected<Picture, std::string> decode_by_extension(Bytes bytes, std::string_view ext);

// The system's image loaders (gdk-pixbuf) as the last resort; errors read "pixbuf …".
std::expected<Picture, std::string> decode_with_pixbuf(Bytes bytes, const char* loader_type = nullptr);

// One decoder per family, also used directly where the family is known.
std::expected<Picture, std::string> decode_jpeg(Bytes bytes);
std::expected<Picture, std::string> decode_gif_first_frame(Bytes bytes);
std::expected<Picture, std::string> decode_webp(Bytes bytes);
std::expected<Picture, std::string> decode_tiff(Bytes bytes);
std::expected<Picture, std::string> decode_exr(Bytes bytes);
std::expected<Picture, std::string> decode_qoi(Bytes bytes);
std::expected<Picture, std::string> decode_dds(Bytes bytes);
std::expected<Picture, std::string> decode_pam(Bytes bytes);
// jp2 files and bare j2k/j2c code streams, told apart by their signatures.
bool looks_like_jpeg2000(Bytes bytes);
std::expected<Picture, std::string> decode_jpeg2000(Bytes bytes);
std::expected<Picture, std::string> decode_with_stb(Bytes bytes);

}  // namespace nookpane::imaging
