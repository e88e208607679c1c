#pragma once
// Photoshop documents (PSD, and PSB with its wider lengths): the header, the image-resource section and the
// flattened composite that the file stores after its layers.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "imaging/picture.hpp"

namespace nookpane::imaging {

struct PsdHeader {
    std::uint16_t version = 0;  // 1 = PSD, 2 = PSB
    std::uint16_t channels = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint16_t depth = 0;
    std::uint16_t color_mode = 0;
};

inline constexpr std::size_t kPsdHeaderSize = 26;

// The 26-byte header; nothing when the signature is not "8BPS" or the version is neither 1 nor 2.
std::optional<PsdHeader> read_psd_header(std::span<const std::uint8_t> bytes);

// The composite as 8-bit RGBA: RGB, grey, CMYK and indexed colour, 8 or 16 bits, raw or run-length data.
// Errors read "psd: …".
std::expected<Picture, std::string> psd_composite(std::span<const std::uint8_t> bytes);

}  // namespace nookpane::imaging
