#pragma once
// A decoded picture as every decoder here hands it on: 8-bit RGBA rows top to bottom, straight alpha.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace nookpane::imaging {

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes
};

// No decoder may allocate more than this for one picture: a crafted header must give an error, not take the
// process down with an out-of-memory abort.
inline constexpr std::uint64_t kMaxDecodeBytes = 512ull * 1024 * 1024;

// Whether a width × height picture of `bytes_per_pixel` fits the decode budget (zero sides do not).
inline bool fits_decode_budget(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel = 4) {
    if (width == 0 || height == 0 || width > 0xFFFFFFFFull || height > 0xFFFFFFFFull) return false;
    return width * height <= kMaxDecodeBytes / bytes_per_pixel;
}

inline std::string too_large_text(std::uint64_t width, std::uint64_t height) {
    return "image too large: " + std::to_string(width) + "x" + std::to_string(height);
}

// A zeroed picture of that size, or the budget's error.
inline std::expected<Picture, std::string> blank_picture(std::uint64_t width, std::uint64_t height) {
    if (!fits_decode_budget(width, height)) return std::unexpected(too_large_text(width, height));
    Picture p;
    p.width = static_cast<std::uint32_t>(width);
    p.height = static_cast<std::uint32_t>(height);
    p.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
    return p;
}

// Linear-light samples (floating-point formats) to 8-bit sRGB.
std::uint8_t linear_to_srgb8(float v);
// A 0…1 sample to 8 bits, rounded; out-of-range values are clamped.
inline std::uint8_t unit_to8(float v) {
    const float s = v * 255.0f + 0.5f;
    return s <= 0.0f ? 0 : s >= 255.0f ? 255 : static_cast<std::uint8_t>(s);
}

}  // namespace nookpane::imaging
