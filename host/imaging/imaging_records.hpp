#pragma once
// Reply record of design_thumbnail; the JSON writer keeps the keys in record order.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nookpane::imaging {

struct DesignThumbnail {
    std::string png_path;  // the preview PNG written into the private temporary folder
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string kind;  // "psd-thumb", "psd", "zip-preview" or "shell": which source gave the preview
};

inline nlohmann::ordered_json to_json(const DesignThumbnail& t) {
    nlohmann::ordered_json j;
    j["png_path"] = t.png_path;
    j["width"] = t.width;
    j["height"] = t.height;
    j["kind"] = t.kind;
    return j;
}

// design_thumbnail answers null when no method made a picture.
inline nlohmann::ordered_json to_json(const std::optional<DesignThumbnail>& t) {
    return t ? to_json(*t) : nlohmann::ordered_json(nullptr);
}

}  // namespace nookpane::imaging
