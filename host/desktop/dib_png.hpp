#pragma once
// Conversions between PNG files and packed device-independent bitmaps (a BITMAPINFOHEADER followed by pixel
// rows), the form bitmaps take on the clipboard and in drops, and the BMP file that wraps one for "image/bmp".
// Plain functions over bytes: no display, no clipboard.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace nookpane::desktop {

using Bytes = std::vector<std::uint8_t>;

// A 24- or 32-bit BI_RGB / BI_BITFIELDS bitmap, rows up or down, to an 8-bit RGBA PNG. 32-bit pixels keep their
// fourth byte as alpha, except that a bitmap whose fourth bytes are all 0 is taken as opaque: most programs
// that write 32-bit bitmaps leave that byte unused, and their pictures would otherwise paste invisible.
// Errors, checked in this order: "DIB too small", "bad BITMAPINFOHEADER", "invalid DIB dimensions",
// "unsupported DIB bit count {}", "unsupported DIB compression", "DIB missing pixels", "DIB pixel buffer short",
// "out of memory for {}x{}", then the encoder's "png header: {}" / "png data: {}".
std::expected<Bytes, std::string> dib_to_png(std::span<const std::uint8_t> dib);

// Any PNG (first frame) to a 40-byte-header, 32-bit, bottom-up DIB whose pixels are composited over white and
// stored opaque, so programs that ignore alpha show what the picture looks like.
// Errors: "png read_info: {}", "out of memory decoding {}x{}", "png next_frame: {}", "invalid png size {}x{}",
// "out of memory for {}x{}".
std::expected<Bytes, std::string> png_to_dib(std::span<const std::uint8_t> png);

// A DIB with the 14-byte BITMAPFILEHEADER in front: the bytes of a .bmp file.
Bytes dib_to_bmp_file(std::span<const std::uint8_t> dib);

// The DIB inside a .bmp file (the bytes after its 14-byte file header), or an empty span when `bmp` does not
// start with "BM" or is no longer than the header.
std::span<const std::uint8_t> bmp_file_dib(std::span<const std::uint8_t> bmp);

}  // namespace nookpane::desktop
