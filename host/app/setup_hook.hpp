#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace nookpane {

// Runs once on the UI thread when the main window and its web view exist: attaches the clipboard owner and the
// drop target (failures go to stderr), starts tracking the right button for window drags, then brings the window
// up: out of the minimised state, centred on its monitor, shown, raised above and back, focused. Window requests
// that fail are ignored; start-up never fails here. Null arguments (no main window) skip everything.
void setup_app(GtkWindow* window, WebKitWebView* web_view);

// The setup hook as the shell runs it: setup_app on the window and web view labelled "main".
void setup_main_window();

// Centres `window` on the monitor that holds it (or the primary one before it is realised), keeping its top-left
// corner on that monitor when it is larger.
void center_window_on_monitor(GtkWindow* window);

}  // namespace nookpane
