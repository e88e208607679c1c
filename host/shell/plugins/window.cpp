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

// Key of the object data that records the last keep-above request on a window; is_always_on_top
// reads it.
constexpr const char* kKeepAboveKey = "nookpane-keep-above";

// Without X11 support compiled in, this is always false. With it, the check is made at run time,
// since GDK may have chosen Wayland.
bool on_x11(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#else
    return false;
#endif
}

// Before the window is realized there is no GdkWindow, so this gives 0 and every state query
// answers false.
GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// GTK reports logical pixels; multiplying by the scale factor gives physical ones, so 800×600 at
// scale 2 becomes 1600×1200.
nlohmann::json size_json(int width, int height, int scale) {
    return {{"width", width * scale}, {"height", height * scale}};
}

// The same scale conversion as size_json: a logical (100, 50) at scale 2 becomes (200, 100).
nlohmann::json position_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

// Starts a window-manager move from the pointer's current position. A window that is not yet
// realized, or a display with no pointer, is rejected.
void start_dragging(GtkWindow* window, const Responder& reply) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkSeat* seat = gdk ? gdk_display_get_default_seat(gdk_window_get_display(gdk)) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return reply.reject("start_dragging: no pointer");
    int x = 0, y = 0;
    // The position is in root-window coordinates, the frame that begin_move_drag expects.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The page asks from a press on its drag region (primary button), or after its own right-button drag failed
    // (secondary button). The window manager follows the button that is held; with none held the gesture is
    // already over, and starting a move would glue the window to the pointer until the next click.
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gdk, nullptr, &mask);
    // When more than one button is held, the first match wins: primary, then secondary, then
    // middle.
    guint button = (mask & GDK_BUTTON1_MASK)   ? GDK_BUTTON_PRIMARY
                   : (mask & GDK_BUTTON3_MASK) ? GDK_BUTTON_SECONDARY
                   : (mask & GDK_BUTTON2_MASK) ? GDK_BUTTON_MIDDLE
                                               : 0;
    if (button != 0) gtk_window_begin_move_drag(window, static_cast<gint>(button), x, y, GDK_CURRENT_TIME);
    // The reply is null whether or not a move was started.
    reply.resolve(nlohmann::json(nullptr));
}

// The window a call names ("label", else the caller's own) and what most commands read of it.
struct WindowCall {
    // call and reply are references, valid only while the handler runs, so a WindowCall must not
    // be kept after run returns.
    const Invocation& call;
    const Responder& reply;
    GtkWindow* window;
    GtkWidget* widget;
    // The widget's scale factor, read once for the size and position commands.
    int scale;
    GdkWindowState state;

    void done() const { reply.resolve(nlohmann::json(nullptr)); }
    void answer(bool value) const { reply.resolve(nlohmann::json(value)); }
};

// Resolves the target window, then runs the command. An explicit label wins; otherwise the
// caller's window is used, or "main" when the caller has no label. A call from "settings" with no
// label therefore acts on "settings".
PluginHandler on_window(void (*run)(const WindowCall&)) {
    return unscoped([run](const Invocation& call, Responder reply) {
        auto label = plugin_args::optional_string(call, "label");
        if (!label) return reply.reject(label.error());
        std::string name = label->value_or(call.window_label.empty() ? "main" : call.window_label);
        GtkWindow* window = window_by_label(name);
        if (!window) return reply.reject("window not found: " + name);
        GtkWidget* widget = GTK_WIDGET(window);
        run(WindowCall{call, reply, window, widget, gtk_widget_get_scale_factor(widget), state_of(window)});
    });
}

// A window that is neither maximized nor resizable is left unchanged, yet the call still resolves.
void toggle_maximize(const WindowCall& w) {
    if (gtk_window_is_maximized(w.window)) gtk_window_unmaximize(w.window);
    else if (gtk_window_get_resizable(w.window)) gtk_window_maximize(w.window);
    w.done();
}

void set_always_on_top(const WindowCall& w) {
    auto value = plugin_args::flag(w.call, "value", false);
    if (!value) return w.reply.reject(value.error());
    // Under Wayland the request is rejected before anything is changed.
    if (!on_x11(w.window))
        return w.reply.reject(
            "set_always_on_top: keeping a window above others is not available on this display (only under X11)");
    gtk_window_set_keep_above(w.window, *value);
    // A true request stores a non-null marker and false stores nullptr, which clears it.
    g_object_set_data(G_OBJECT(w.window), kKeepAboveKey, *value ? GINT_TO_POINTER(1) : nullptr);
    w.done();
}

// The rectangle includes the window manager's frame; it stays all zeros when the window is not
// realized.
GdkRectangle frame_extents(const WindowCall& w) {
    GdkWindow* gdk = gtk_widget_get_window(w.widget);
    GdkRectangle frame{};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    return frame;
}

}  // namespace

PluginCommands window_commands() {
    using W = const WindowCall&;
    // Every entry goes through on_window, so each command accepts an optional label.
    return {
        {"start_dragging", on_window([](W w) { start_dragging(w.window, w.reply); })},
        {"toggle_maximize", on_window(toggle_maximize)},
        {"internal_toggle_maximize", on_window(toggle_maximize)},
        {"is_maximized", on_window([](W w) { w.answer(gtk_window_is_maximized(w.window)); })},
        {"is_minimized", on_window([](W w) { w.answer(w.state & GDK_WINDOW_STATE_ICONIFIED); })},
        {"is_fullscreen", on_window([](W w) { w.answer(w.state & GDK_WINDOW_STATE_FULLSCREEN); })},
        {"is_focused", on_window([](W w) { w.answer(gtk_window_is_active(w.window)); })},
        {"is_visible", on_window([](W w) { w.answer(gtk_widget_get_visible(w.widget)); })},
        {"is_decorated", on_window([](W w) { w.answer(gtk_window_get_decorated(w.window)); })},
        {"is_resizable", on_window([](W w) { w.answer(gtk_window_get_resizable(w.window)); })},
        {"is_maximizable", on_window([](W w) { w.answer(gtk_window_get_resizable(w.window)); })},
        {"is_closable", on_window([](W w) { w.answer(gtk_window_get_deletable(w.window)); })},
        {"is_minimizable", on_window([](W w) { w.answer(gtk_widget_get_sensitive(w.widget)); })},
        {"is_enabled", on_window([](W w) { w.answer(gtk_widget_get_sensitive(w.widget)); })},
        // GDK's X11 backend does not report the window manager's keep-above state, so the last request is the
        // answer.
        {"is_always_on_top", on_window([](W w) {
             // True when GDK reports the window as above, or when the last request was true. A
             // false request clears the marker, so then only GDK's state counts.
             w.answer((w.state & GDK_WINDOW_STATE_ABOVE) || g_object_get_data(G_OBJECT(w.window), kKeepAboveKey));
         })},
        {"minimize", on_window([](W w) { gtk_window_iconify(w.window), w.done(); })},
        {"unmaximize", on_window([](W w) { gtk_window_unmaximize(w.window), w.done(); })},
        // The same path as the title bar's close: delete-event, where the shell asks the page.
        {"close", on_window([](W w) { gtk_window_close(w.window), w.done(); })},
        {"destroy", on_window([](W w) {
             // The reply goes out first. The destroy handler detaches the transport for the main
             // window and may quit the main loop.
             w.done();
             gtk_widget_destroy(w.widget);
         })},
        {"set_always_on_top", on_window(set_always_on_top)},
        {"inner_size", on_window([](W w) {
             int width = 0, height = 0;
             // gtk_window_get_size gives the client area without the frame, in logical pixels.
             gtk_window_get_size(w.window, &width, &height);
             w.reply.resolve(size_json(width, height, w.scale));
         })},
        {"outer_size", on_window([](W w) {
             GdkRectangle frame = frame_extents(w);
             w.reply.resolve(size_json(frame.width, frame.height, w.scale));
         })},
        {"outer_position", on_window([](W w) {
             GdkRectangle frame = frame_extents(w);
             w.reply.resolve(position_json(frame.x, frame.y, w.scale));
         })},
        {"inner_position", on_window([](W w) {
             GdkWindow* gdk = gtk_widget_get_window(w.widget);
             int x = 0, y = 0;
             // The client area's origin in root coordinates; (0, 0) is reported when the window is
             // not realized.
             if (gdk) gdk_window_get_origin(gdk, &x, &y);
             w.reply.resolve(position_json(x, y, w.scale));
         })},
        {"scale_factor", on_window([](W w) { w.reply.resolve(nlohmann::json(static_cast<double>(w.scale))); })},
        {"title", on_window([](W w) {
             const char* title = gtk_window_get_title(w.window);
             // A window with no title answers an empty string rather than null.
             w.reply.resolve(nlohmann::json(title ? title : ""));
         })},
    };
}

}  // namespace nookpane::shell::plugin_commands
