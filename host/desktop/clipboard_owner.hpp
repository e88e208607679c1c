#pragma once
// The desktop clipboard (CLIPBOARD selection) as the page's commands use it: text, file lists and images,
// and the claim of a copied image whose picture the page renders after the claim (delayed rendering: the
// clipboard announces "image/png" and "image/bmp" at once and serves them when a program pastes).
//
// Threads: `attach_clipboard_owner`, the setters, `claim_clipboard_image` and `cancel_clipboard_image` run on
// the UI thread. The getters run on a worker and wait there for the UI thread's answer, so a slow or hung
// owner in another program never freezes the window. `deliver_clipboard_png` runs on a worker.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace nookpane::desktop {

// Records `window` as the clipboard owner; claims fail until it is recorded. Called once by the setup hook.
// A claim still waiting for its picture is given up when the window goes, or when `web_view`'s page reloads or
// its web process ends: the page that would have submitted it is gone.
std::expected<void, std::string> attach_clipboard_owner(GtkWindow* window, WebKitWebView* web_view);

std::expected<std::uint64_t, std::string> claim_clipboard_image();
// The picture for `generation`, as the bytes of a PNG file.
std::expected<void, std::string> deliver_clipboard_png(std::uint64_t generation, std::span<const std::uint8_t> png);
std::expected<void, std::string> cancel_clipboard_image(std::uint64_t generation);

std::expected<void, std::string> set_clipboard_text(const std::string& text);
std::expected<void, std::string> set_clipboard_files(const std::vector<std::string>& paths);
std::expected<void, std::string> set_clipboard_png(std::span<const std::uint8_t> png);

// Worker threads only.
std::expected<std::string, std::string> get_clipboard_text();
std::expected<std::vector<std::string>, std::string> get_clipboard_files();
// A PNG of the clipboard's image ("image/png", else a converted "image/bmp"); empty when there is none.
std::expected<std::vector<std::uint8_t>, std::string> read_clipboard_png();

}  // namespace nookpane::desktop
