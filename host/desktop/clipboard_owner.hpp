#pragma once

#include <expected>
#include <string>

#include <gtk/gtk.h>

namespace nookpane::desktop {

// Makes `window` the owner of the host's clipboard work (delayed rendering of copied images). Called once by the
// main window's setup hook; the error is reported there and never stops start-up.
std::expected<void, std::string> attach_clipboard_owner(GtkWindow* window);

}  // namespace nookpane::desktop
