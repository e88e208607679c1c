#pragma once
// Small image files made in the test: encoders of the formats' own libraries and hand-made headers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/picture.hpp"

namespace nookpane::imaging::fixtures {

using Bytes = std::vector<std::uint8_t>;

// A w × h picture whose pixel (x, y) is a smooth gradient with the given alpha.
Picture gradient(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255);
Bytes png(const Picture& p);
Bytes jpeg(const Picture& p, int quality = 95);
Bytes text(std::string_view s);
Bytes gzip(const Bytes& b);
Bytes big_endian(std::uint64_t v, int n);

// A Photoshop file: header, empty colour data, the given resource section, no layers, raw image data of
// `channels` planes at `depth` bits (version 2 writes the wider layer length).
Bytes psd(std::uint16_t version, std::uint32_t w, std::uint32_t h, std::uint16_t channels, std::uint16_t depth,
          std::uint16_t mode, const Bytes& resources, const Bytes& planes);
// One image-resource block.
Bytes psd_resource(std::uint16_t id, const Bytes& data);
// The data of a thumbnail resource holding `jpeg_bytes`.
Bytes psd_thumbnail_data(std::uint32_t w, std::uint32_t h, const Bytes& jpeg_bytes);

// A lossless JPEG 2000 picture: a jp2 file (`container`) or a bare code stream. Each component lies on its own
// grid (`dx`, `dy` steps over the w × h image); `sample` gives component c's value at its own (x, y).
struct Jpeg2000Component {
    std::uint32_t dx = 1, dy = 1, precision = 8;
    bool is_signed = false;
    bool is_alpha = false;
};
Bytes jpeg2000(bool container, std::uint32_t w, std::uint32_t h, int colour_space,
               const std::vector<Jpeg2000Component>& components,
               const std::function<int(std::uint32_t c, std::uint32_t x, std::uint32_t y)>& sample);

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

}  // namespace nookpane::imaging::fixtures
