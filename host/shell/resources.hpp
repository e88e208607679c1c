#pragma once
// Files compiled into the executable besides the front end (generated at build time by host/tools/embed_files).
// The byte spans end with an extra 0 past their size, so text files can be read as C strings.

#include <span>

namespace nookpane::resources {

extern const std::span<const unsigned char> window_icon_png;     // host/config/window_icon.png
extern const std::span<const unsigned char> bridge_bootstrap_js;  // host/shell/bridge_bootstrap.js

}  // namespace nookpane::resources
