/*
 * Builds the compiled-in configuration and product identity as fresh values on each call, and
 * looks up windows by label in a configuration the caller passes in.
 */
#include "config/builtin_config.hpp"

namespace nookpane::config {

BuiltinConfig builtin_config() {
    BuiltinConfig c;
    c.product_name = "Nookpane";
    // The version is written here and again in product_info, both as text and as numbers, and
    // nothing ties them together, so a version change must touch all three.
    c.version = "0.2.3";
    c.identifier = "app.nookpane.desktop";
    c.frontend_dist = "../dist";
    c.dev_url = "http://localhost:1420/";

    WindowConfig w;
    // This label must equal the main-window label that every capability grant names, or every
    // command from this window is refused.
    w.label = "main";
    w.create = true;
    w.url = "index.html";
    w.drag_drop_enabled = false;
    w.center = false;
    w.width = 1280;
    w.height = 800;
    w.title = "Nookpane";
    w.decorations = false;
    w.shadow = true;
    w.visible = true;
    w.focus = true;
    w.resizable = true;
    c.windows.push_back(std::move(w));

    c.content_security_policy = std::nullopt;
    c.asset_protocol_enabled = false;
    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.png", "icons/icon.ico"};
    c.plugins = {
        {"fs", {{"requireLiteralLeadingDot", false}}},
        {"updater",
         {{"endpoints", nlohmann::json::array({kUpdateEndpoint})},
          {"pubkey", kUpdatePublicKey},
          {"windows", {{"installMode", "passive"}}}}},
    };
    return c;
}

ProductInfo product_info() {
    return ProductInfo{
        .name = "Nookpane",
        .version = {0, 2, 3},
        .version_text = "0.2.3",
        .authors = "Nookpane",
        .description = "Nookpane offline whiteboard",
        .package_name = "nookpane",
    };
}

// Linear search that returns the first window with an equal label; the pointer points into
// config.windows and is valid only while that vector is unchanged.
const WindowConfig* find_window(const BuiltinConfig& config, std::string_view label) {
    for (const auto& w : config.windows) {
        if (w.label == label) return &w;
    }
    return nullptr;
}

}  // namespace nookpane::config
