/*
 * Prepares the main window once its web view exists. It attaches the clipboard and drop helpers
 * and starts right-button tracking. It then brings the window up in a fixed order: deiconify,
 * centre, show, raise, present. Centring picks the monitor that holds the window, else the primary
 * monitor, else the first one.
 */
#include "app/setup_hook.hpp"

#include <algorithm>
#include <iostream>

#include "app/window_drag.hpp"
#include "desktop/clipboard_owner.hpp"
#include "desktop/drop_target.hpp"
#include "shell/shell.hpp"

namespace nookpane {

void center_window_on_monitor(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!display) return;
    GdkMonitor* monitor = nullptr;
    // A window not yet realised has no GdkWindow, so the primary monitor is used instead.
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) {
        monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    }
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;

    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // A window wider than the monitor keeps its left edge at area.x: for width 1920 and a
    // 2000-pixel window the offset is 0, not -40.
    const int x = area.x + std::max(0, (area.width - width) / 2);
    const int y = area.y + std::max(0, (area.height - height) / 2);
    gtk_window_move(window, x, y);
}

void setup_app(GtkWindow* window, WebKitWebView* web_view) {
    // Without both objects nothing is attached and the window is not touched.
    if (!window || !web_view) return;

    if (auto attached = desktop::attach_clipboard_owner(window, web_view); !attached) {
        std::cerr << "clipboard owner attach failed: " << attached.error() << '\n';
    }
    if (auto attached = desktop::attach_drop_target(web_view); !attached) {
        std::cerr << "drop target attach failed: " << attached.error() << '\n';
    }
    track_right_button(web_view);

    // The front end's pin button assumes a window that is shown, centred, focused and not kept above.
    gtk_window_deiconify(window);
    // Centring comes before showing, so the window appears in its final place.
    center_window_on_monitor(window);
    gtk_widget_show(GTK_WIDGET(window));
    // Setting keep-above and clearing it at once raises the window while leaving it not kept
    // above.
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_keep_above(window, FALSE);
    gtk_window_present(window);
}

// Either lookup may give null, which setup_app treats as "no main window".
void setup_main_window() { setup_app(shell::window_by_label("main"), shell::web_view_by_label("main")); }

}  // namespace nookpane
