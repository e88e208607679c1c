#pragma once
// The compiled-in configuration: identity, the one window, front-end location and plug-in settings.
// There is no configuration file; everything here is a constant of the build.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nookpane::config {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct ProductInfo {
    std::string name;
    SemVer version;
    std::string version_text;
    std::string authors;
    std::string description;
    std::string package_name;
};

// The window description. Only the settings that mean something on this platform are kept; the others
// (macOS, iOS and Windows-only ones) have no counterpart here.
struct WindowConfig {
    std::string label;
    bool create = true;
    std::string url;  // page path served from the embedded files
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x, y;
    double width = 800, height = 600;  // inner size, logical pixels
    std::optional<double> min_width, min_height, max_width, max_height;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true, focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false, always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    bool javascript_disabled = false;
    bool general_autofill_enabled = true;
};

struct BuiltinConfig {
    std::string product_name;
    std::string version;
    std::string identifier;  // also the profile folder's name
    std::string frontend_dist;
    std::string dev_url;
    std::vector<WindowConfig> windows;
    std::optional<std::string> content_security_policy;  // none: the shell serves its own fixed policy
    bool asset_protocol_enabled = false;
    std::vector<std::string> bundle_icons;
    // Plug-in name → its settings ("fs", "updater").
    nlohmann::json plugins = nlohmann::json::object();
};

// The update feed: an address of ours with nothing published behind it yet, and the minisign public key that
// verifies packages (a public value, in its 152-character Base64 form).
inline constexpr const char* kUpdateEndpoint = "https://updates.nookpane.invalid/latest.json";
inline constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0JFRjlGMjE5OTBGRTQyMQpSV1FoNUErWklaL3Z5NGFNaUhRTnEwMCtj"
    "NEpZR3ZFY01BS01rRW9BU0J6MDZBc0JBemtINGk0Ygo=";

BuiltinConfig builtin_config();
ProductInfo product_info();
// The window labelled `label`, or nothing.
const WindowConfig* find_window(const BuiltinConfig& config, std::string_view label);

}  // namespace nookpane::config
