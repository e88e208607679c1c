#pragma once
// Everything the shell needs before the first window exists, built once at start-up and never changed.

#include <cstdint>
#include <optional>
#include <vector>

#include "config/builtin_config.hpp"
#include "config/capabilities.hpp"
#include "shell/embedded_files.hpp"

namespace nookpane::config {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom, not premultiplied
};

struct AppContext {
    BuiltinConfig config;
    ProductInfo product;
    std::optional<RgbaImage> window_icon;
    PermissionManifests manifests;
    CapabilityTables capabilities;
    shell::EmbeddedFileTable assets;
};

// The window icon compiled into the executable, decoded; nothing when it cannot be decoded.
std::optional<RgbaImage> builtin_window_icon();

AppContext build_app_context(shell::EmbeddedFileTable assets);

}  // namespace nookpane::config
