#pragma once
// What a drop from another program carries, reduced to the page's drop record. The GTK side gathers the raw
// targets; everything here is plain and needs no display.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gdk/gdk.h>

#include "desktop/clipboard_records.hpp"

namespace nookpane::desktop {

// The raw bytes of the targets a drop offered, as the drag source sent them; absent when not offered.
struct DropData {
    double x = 0;  // device pixels in the top-level window
    double y = 0;
    std::optional<std::string> uri_list;      // "text/uri-list"
    std::optional<std::string> netscape_url;  // "_NETSCAPE_URL": UTF-8 "address\ntitle"
    std::optional<std::string> moz_url;       // "text/x-moz-url": UTF-16 "address\ntitle"
    std::optional<std::string> html;          // "text/html": UTF-8, or UTF-16 with a byte-order mark
    std::optional<std::string> png;           // "image/png"
};

// The targets read from a drop, in the order they are asked for.
inline constexpr const char* kDropTargets[] = {"text/uri-list", "_NETSCAPE_URL", "text/x-moz-url", "text/html",
                                               "image/png"};

// Reported to the page while a drag from another program moves over the window, and once when it leaves or is
// dropped: {"phase": "over" | "leave", "x", "y" (device pixels in the top-level window), "files"}. Nothing of
// what is dragged is read before the drop.
inline constexpr const char* kNativeDragEvent = "nookpane-native-drag";

// Whether a drag offering these targets may carry files or folders: a list of addresses without the link targets
// with which browsers offer a dragged link or picture.
bool drag_offers_files(const std::vector<std::string>& targets);

// Stores one target's bytes in `data`; false for a target that is not one of kDropTargets.
bool store_drop_target(DropData& data, std::string_view target, std::string bytes);

// The effect a drag is answered with: copy, else move, else link among those the source allows; copy when none.
GdkDragAction choose_drop_action(GdkDragAction allowed);

// Little-endian UTF-16 up to the first unit 0, bad units replaced by U+FFFD; an odd last byte is ignored.
std::string utf16le_to_utf8(std::string_view bytes);

// HTML as a drag source sends it: UTF-8 (a BOM skipped) or UTF-16 with a BOM, or little-endian without one when
// its second byte is 0. Invalid UTF-8 is repaired with U+FFFD.
std::string decode_dropped_html(std::string_view bytes);

// The image addresses of `src=` attributes (also data-src and the like), in order, without repeats; only web
// addresses and data:image addresses: a page's HTML must not make the board read local files.
std::vector<std::string> html_image_sources(std::string_view html);

// "png", "jpg", "gif", "webp", "bmp", "svg", or "bin" for bytes of no known image kind.
std::string sniff_image_ext(std::string_view bytes);
bool has_image_extension(std::string_view name);
// Whether a dropped address may be handed to the page: image addresses and data:image addresses of sane size.
bool accept_drop_url(std::string_view address);

// Writes dropped image bytes under a fresh name in `folder`; the path, or none when it cannot be written.
using ImageWriter = std::function<std::optional<std::string>(std::string_view bytes, std::string_view ext)>;

// "nookpane-drop" in `base` (the user's runtime folder) for dropped image data: created 0700, and refused when it
// is a link or not ours.
std::optional<std::filesystem::path> drop_image_folder(const std::filesystem::path& base);
// Writes `bytes` as a new file "drop_{pid}_{ms}_{n}.{ext}" in `folder`, never following or replacing a file.
std::optional<std::string> write_drop_image(const std::filesystem::path& folder, std::string_view bytes,
                                            std::string_view ext);

// The page's drop record: local paths sorted without repeats, the written image, and up to 8 accepted addresses.
NativeDrop reduce_drop(const DropData& data, const ImageWriter& write_image);

}  // namespace nookpane::desktop
