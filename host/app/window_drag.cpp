#include "app/window_drag.hpp"

#include <atomic>

#include "shell/owners.hpp"

#include <gdk/gdkx.h>

namespace nookpane {
namespace {

constexpr const char* kLastRightPress = "nookpane-last-right-press";
constexpr guint kReleasePollMs = 8;

std::atomic<bool> g_drag_busy{false};

gboolean remember_right_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
        g_object_set_data_full(G_OBJECT(widget), kLastRightPress, gdk_event_copy(reinterpret_cast<GdkEvent*>(event)),
                               reinterpret_cast<GDestroyNotify>(gdk_event_free));
    }
    return FALSE;  // the page still gets the press
}

struct PointerState {
    int root_x = 0;
    int root_y = 0;
    bool right_down = false;
};

PointerState pointer_state(GdkDisplay* display) {
    PointerState state;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return state;
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    GdkModifierType mask{};
    gdk_window_get_device_position(root, pointer, &state.root_x, &state.root_y, &mask);
    state.right_down = (mask & GDK_BUTTON3_MASK) != 0;
    return state;
}

// While the window manager moves the window the page sees no release, so the busy flag follows the button
// itself; when it comes up the web view gets the release it missed, so the page's gesture ends too.
struct DragWatch {
    GdkDisplay* display;
    GWeakRef web_view;
    GdkEvent* press;  // owned copy, may be null
};

gboolean watch_release(gpointer data) {
    auto* watch = static_cast<DragWatch*>(data);
    if (pointer_state(watch->display).right_down) return G_SOURCE_CONTINUE;

    if (shell::GObjectPtr<GtkWidget> held{static_cast<GtkWidget*>(g_weak_ref_get(&watch->web_view))}) {
        GtkWidget* view = held.get();
        GdkWindow* target = gtk_widget_get_window(view);
        if (watch->press && target) {
            GdkEvent* release = gdk_event_copy(watch->press);
            release->button.type = GDK_BUTTON_RELEASE;
            release->button.time = GDK_CURRENT_TIME;
            GdkDevice* device = gdk_event_get_device(release);
            if (device) {
                gdk_window_get_device_position_double(target, device, &release->button.x, &release->button.y, nullptr);
                gdk_device_get_position_double(device, nullptr, &release->button.x_root, &release->button.y_root);
            }
            release->button.state = static_cast<GdkModifierType>(release->button.state | GDK_BUTTON3_MASK);
            gtk_widget_event(view, release);
            gdk_event_free(release);
        }
    }
    g_drag_busy.store(false);
    return G_SOURCE_REMOVE;
}

void free_watch(gpointer data) {
    auto* watch = static_cast<DragWatch*>(data);
    g_weak_ref_clear(&watch->web_view);
    if (watch->press) gdk_event_free(watch->press);
    delete watch;
}

}  // namespace

void track_right_button(WebKitWebView* web_view) {
    if (!web_view) return;
    g_signal_connect(web_view, "button-press-event", G_CALLBACK(remember_right_press), nullptr);
}

bool window_drag_busy() { return g_drag_busy.load(); }

std::expected<void, std::string> begin_window_drag(GtkWindow* window, WebKitWebView* web_view) {
    if (!window) return std::unexpected(std::string("current webview is not a WebviewWindow"));
    // The pointer's button state, which ends the drag, can be read only from an X server.
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) {
        return std::unexpected(std::string("window drag needs an X11 display"));
    }
    if (g_drag_busy.exchange(true)) return {};

    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk_window) {
        g_drag_busy.store(false);
        return {};
    }
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);

    GdkDisplay* display = gdk_window_get_display(gdk_window);
    const PointerState now = pointer_state(display);
    if (!now.right_down) {
        g_drag_busy.store(false);
        return {};
    }

    GdkEvent* press = nullptr;
    guint32 time = GDK_CURRENT_TIME;
    if (web_view) {
        if (auto* last = static_cast<GdkEvent*>(g_object_get_data(G_OBJECT(web_view), kLastRightPress))) {
            press = gdk_event_copy(last);
            time = gdk_event_get_time(last);
        }
    }
    // The drag starts from where the pointer is now, not where it was pressed, so the window keeps its offset
    // to the pointer instead of jumping by the distance already dragged in the page.
    gtk_window_begin_move_drag(window, GDK_BUTTON_SECONDARY, now.root_x, now.root_y, time);

    auto* watch = new DragWatch{display, {}, press};
    g_weak_ref_init(&watch->web_view, web_view);
    g_timeout_add_full(G_PRIORITY_DEFAULT, kReleasePollMs, watch_release, watch, free_watch);
    return {};
}

}  // namespace nookpane
