#pragma once

#include <expected>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace nookpane {

// Remembers the web view's last right-button press, which a window drag hands to the window manager.
// Called once for the main web view, before the page can ask for a drag.
void track_right_button(WebKitWebView* web_view);

// Lets the window manager move `window` with the pointer while the right button stays down (a maximised
// window is restored first). Answers at once; a call during a running drag, or without the right button held,
// starts nothing. A missing window answers "current webview is not a WebviewWindow". UI thread only.
std::expected<void, std::string> begin_window_drag(GtkWindow* window, WebKitWebView* web_view);

// True from an accepted drag until its right button is released.
bool window_drag_busy();

}  // namespace nookpane
