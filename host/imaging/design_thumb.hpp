#pragma once
// design_thumbnail: a preview PNG of a design file in the private temporary folder. Tried in turn by file
// type: the thumbnail embedded in a Photoshop document, its flattened composite, the preview inside a Sketch or
// Figma archive, and the desktop's thumbnail cache.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "imaging/imaging_records.hpp"
#include "imaging/picture.hpp"

namespace nookpane::imaging {

// `maxEdge` raised to at least 64 and lowered to at most 2048; 512 when absent.
std::uint32_t thumbnail_edge(std::optional<std::uint32_t> max_edge);

// Scaled to fit edge × edge with its aspect kept (smaller pictures are enlarged), area-averaged.
std::expected<Picture, std::string> fit_to_edge(const Picture& picture, std::uint32_t edge);

// The first embedded JPEG thumbnail of a Photoshop file that decodes, read from the header and the
// image-resource section only.
std::expected<Picture, std::string> psd_embedded_thumbnail(const std::filesystem::path& path);

// The first preview PNG of a Sketch or Figma archive ("previews/preview.png", "quicklook/preview.png",
// "preview.png"); an entry over 64 MiB is refused.
std::expected<Picture, std::string> archive_preview(const std::filesystem::path& path);

// Nothing when no method made a picture; errors only for a failed temporary write or PNG encoding.
std::expected<std::optional<DesignThumbnail>, std::string> make_design_thumbnail(const std::filesystem::path& path,
                                                                                std::uint32_t edge);

// A new file "nookpane_thumb_{pid}_{ns}.png" in `dir`, created exclusively; "write temp png: {}".
std::expected<std::filesystem::path, std::string> write_thumbnail_png(const std::filesystem::path& dir,
                                                                      std::span<const std::uint8_t> png);

}  // namespace nookpane::imaging
