// The window plug-in: the controls the page's own title bar uses, and cheap queries. Sizes and positions are
// physical pixels, as the page's resize events report them.

#include <gtk/gtk.h>

#include <algorithm>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

constexpr const char* kKeepAboveKey = "nookpane-keep-above";

bool on_x11(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#else
    return false;
#endif
}

GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

nlohmann::json size_json(int width, int height, int scale) {
    return {{"width", width * scale}, {"height", height * scale}};
}

nlohmann::json position_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

void start_dragging(GtkWindow* window, const Responder& reply) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkSeat* seat = gdk ? gdk_display_get_default_seat(gdk_window_get_display(gdk)) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return reply.reject("start_dragging: no pointer");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The page asks from a press on its drag region (primary button), or after its own right-button drag failed
    // (secondary button). The window manager follows the button that is held; with none held the gesture is
    // already over, and starting a move would glue the window to the pointer until the next click.
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gdk, nullptr, &mask);
    guint button = (mask & GDK_BUTTON1_MASK)   ? GDK_BUTTON_PRIMARY
                   : (mask & GDK_BUTTON3_MASK) ? GDK_BUTTON_SECONDARY
                   : (mask & GDK_BUTTON2_MASK) ? GDK_BUTTON_MIDDLE
                                               : 0;
    if (button != 0) gtk_window_begin_move_drag(window, static_cast<gint>(button), x, y, GDK_CURRENT_TIME);
    reply.resolve(nlohmann::json(nullptr));
}

}  // namespace

bool window(std::string_view command, const Invocation& call, Responder reply) {
    auto label = plugin_args::optional_string(call, "label");
    if (!label) return reply.reject(label.error()), true;
    std::string name = label->value_or(call.window_label.empty() ? "main" : call.window_label);
    GtkWindow* window = window_by_label(name);
    if (!window) return reply.reject("window not found: " + name), true;
    GtkWidget* widget = GTK_WIDGET(window);
    const int scale = gtk_widget_get_scale_factor(widget);
    const GdkWindowState state = state_of(window);
    auto yes_no = [&](bool value) { reply.resolve(nlohmann::json(value)); };
    auto done = [&] { reply.resolve(nlohmann::json(nullptr)); };

    if (command == "start_dragging") return start_dragging(window, reply), true;
    if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
        else if (gtk_window_get_resizable(window)) gtk_window_maximize(window);
        return done(), true;
    }
    if (command == "is_maximized") return yes_no(gtk_window_is_maximized(window)), true;
    if (command == "is_minimized") return yes_no(state & GDK_WINDOW_STATE_ICONIFIED), true;
    if (command == "is_fullscreen") return yes_no(state & GDK_WINDOW_STATE_FULLSCREEN), true;
    if (command == "is_focused") return yes_no(gtk_window_is_active(window)), true;
    if (command == "is_visible") return yes_no(gtk_widget_get_visible(widget)), true;
    if (command == "is_decorated") return yes_no(gtk_window_get_decorated(window)), true;
    if (command == "is_resizable" || command == "is_maximizable") return yes_no(gtk_window_get_resizable(window)), true;
    if (command == "is_closable") return yes_no(gtk_window_get_deletable(window)), true;
    if (command == "is_minimizable" || command == "is_enabled") return yes_no(gtk_widget_get_sensitive(widget)), true;
    // GDK's X11 backend does not report the window manager's keep-above state, so the last request is the answer.
    if (command == "is_always_on_top")
        return yes_no((state & GDK_WINDOW_STATE_ABOVE) || g_object_get_data(G_OBJECT(window), kKeepAboveKey)), true;
    if (command == "minimize") return gtk_window_iconify(window), done(), true;
    if (command == "unmaximize") return gtk_window_unmaximize(window), done(), true;
    if (command == "close") {
        // The same path as the title bar's close: delete-event, where the shell asks the page.
        gtk_window_close(window);
        return done(), true;
    }
    if (command == "destroy") {
        done();
        gtk_widget_destroy(widget);
        return true;
    }
    if (command == "set_always_on_top") {
        auto value = plugin_args::flag(call, "value", false);
        if (!value) return reply.reject(value.error()), true;
        if (!on_x11(window))
            return reply.reject("set_always_on_top: keeping a window above others is not available on this display "
                                "(only under X11)"),
                   true;
        gtk_window_set_keep_above(window, *value);
        g_object_set_data(G_OBJECT(window), kKeepAboveKey, *value ? GINT_TO_POINTER(1) : nullptr);
        return done(), true;
    }
    if (command == "inner_size") {
        int w = 0, h = 0;
        gtk_window_get_size(window, &w, &h);
        return reply.resolve(size_json(w, h, scale)), true;
    }
    if (command == "outer_size" || command == "outer_position") {
        GdkWindow* gdk = gtk_widget_get_window(widget);
        GdkRectangle frame{};
        if (gdk) gdk_window_get_frame_extents(gdk, &frame);
        if (command == "outer_size") return reply.resolve(size_json(frame.width, frame.height, scale)), true;
        return reply.resolve(position_json(frame.x, frame.y, scale)), true;
    }
    if (command == "inner_position") {
        GdkWindow* gdk = gtk_widget_get_window(widget);
        int x = 0, y = 0;
        if (gdk) gdk_window_get_origin(gdk, &x, &y);
        return reply.resolve(position_json(x, y, scale)), true;
    }
    if (command == "scale_factor") return reply.resolve(nlohmann::json(static_cast<double>(scale))), true;
    if (command == "title") {
        const char* title = gtk_window_get_title(window);
        return reply.resolve(nlohmann::json(title ? title : "")), true;
    }
    return false;
}

}  // namespace nookpane::shell::plugin_commands
