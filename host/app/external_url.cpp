/*
 * Accepts a URL only when its scheme is one of a short fixed list and it has none of a set of
 * refused bytes, then hands it to the given launcher. launch_default_uri is a launcher that opens
 * the URI with GIO's default handler for its scheme, within the user launch context.
 */
#include "app/external_url.hpp"

#include <array>

#include <gio/gio.h>

#include "shell/user_environment.hpp"

namespace nookpane {

std::expected<void, std::string> launch_default_uri(const std::string& uri) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), shell::user_launch_context().get(), &error)) return {};
    // When GIO fails without setting an error, the text "no handler" is used.
    std::string message = error ? error->message : "no handler";
    g_clear_error(&error);
    return std::unexpected("open url failed: " + message);
}

std::expected<void, std::string> check_external_url(std::string_view url) {
    auto refuse = [&] { return std::unexpected("unsupported url: " + std::string(url)); };

    static constexpr std::array<std::string_view, 4> kPrefixes = {"http://", "https://", "mailto:", "tel:"};
    bool known_scheme = false;
    for (std::string_view prefix : kPrefixes) {
        if (url.size() < prefix.size()) continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == prefix[i];
        }
        if (same) {
            known_scheme = true;
            break;
        }
    }
    if (!known_scheme) return refuse();

    // The text arrives as UTF-8: U+0080..U+009F are the two-byte forms C2 80..C2 9F.
    for (size_t i = 0; i < url.size(); ++i) {
        const auto b = static_cast<unsigned char>(url[i]);
        if (b < 0x20 || b == '"' || b == 0x7F) return refuse();
        // A C2 byte at the very end has no following byte to test and is let through.
        if (b == 0xC2 && i + 1 < url.size()) {
            const auto next = static_cast<unsigned char>(url[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return refuse();
        }
    }
    return {};
}

// The launcher is called only for URLs the check accepts; a refusal is returned as it is.
std::expected<void, std::string> open_external_url(const std::string& url, bool new_tab, const UriLauncher& launch) {
    if (auto ok = check_external_url(url); !ok) return ok;
    return launch(url);
}

}  // namespace nookpane
