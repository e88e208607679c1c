/*
 * Checks the compiled-in configuration. The updater's public key must be base64 of a minisign text
 * key: a comment line, then a base64 key line ending in a newline, whose decoded key is 42 bytes
 * starting with "Ed". The first updater endpoint must be https, and the built-in window icon must
 * decode to four bytes per pixel.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "config/app_context.hpp"
#include "config/builtin_config.hpp"

namespace nookpane::config {
namespace {

// GLib decodes the text, and the result is copied by length so embedded NUL bytes survive; GLib's
// buffer is freed afterwards.
std::string base64_decode(const std::string& text) {
    gsize size = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &size);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    g_free(bytes);
    return out;
}

TEST(BuiltinConfig, UpdaterKeyIsAMinisignPublicKeyInItsTextForm) {
    const auto config = builtin_config();
    const std::string pubkey = config.plugins["updater"]["pubkey"];
    ASSERT_EQ(pubkey.size(), 152u);
    const std::string text = base64_decode(pubkey);
    const auto line_end = text.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key "));
    // The key line runs from just past the first newline up to, but not including, the final
    // character, which the next check requires to be a newline; e.g. "c\nK\n" (size 4, line_end 1)
    // gives substr(2, 1) = "K".
    const std::string key_line = text.substr(line_end + 1, text.size() - line_end - 2);
    EXPECT_EQ(text.back(), '\n');
    const std::string key = base64_decode(key_line);
    ASSERT_EQ(key.size(), 42u);  // "Ed", 8-byte key id, 32-byte Ed25519 key
    EXPECT_EQ(key.substr(0, 2), "Ed");
    EXPECT_EQ(config.plugins["updater"]["endpoints"][0].get<std::string>().rfind("https://", 0), 0u);
}

TEST(BuiltinConfig, WindowIconDecodesFromTheExecutable) {
    const auto icon = builtin_window_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_GT(icon->width, 0);
    // Four bytes per pixel, so a 16×16 icon must carry exactly 1024 bytes.
    EXPECT_EQ(icon->pixels.size(), static_cast<std::size_t>(icon->width) * icon->height * 4);
}

}  // namespace
}  // namespace nookpane::config
