#include "desktop/drop_target.hpp"

#include <iostream>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/drop_data.hpp"
#include "shell/bridge.hpp"

namespace nookpane::desktop {
namespace {

// The drop being read: GTK hands each requested target back in its own "drag-data-received", so the targets are
// asked for one after another and the record is finished when the last one arrived.
struct PendingDrop {
    GdkDragContext* context = nullptr;
    std::vector<GdkAtom> wanted;
    std::size_t next = 0;
    guint time = 0;
    DropData data;
    ~PendingDrop() {
        if (context) g_object_unref(context);
    }
};

std::unique_ptr<PendingDrop> pending;

// Drags that start inside the page (moving an item, selecting text) are the page's own: WebKit handles them.
bool from_inside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) != nullptr; }

// A point of the web view in device pixels of its top-level window, as the page's drop records give it.
std::pair<double, double> window_point(GtkWidget* widget, gint x, gint y) {
    int tx = x, ty = y;
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), x, y, &tx, &ty);
    const int scale = gtk_widget_get_scale_factor(widget);
    return {static_cast<double>(tx) * scale, static_cast<double>(ty) * scale};
}

// The last hint sent, so that a drag standing still sends nothing more.
struct DragHint {
    bool over = false;
    double x = 0;
    double y = 0;
    bool files = false;
    bool operator==(const DragHint&) const = default;
};
DragHint last_hint;

void send_drag_hint(const DragHint& hint) {
    if (hint == last_hint) return;
    last_hint = hint;
    shell::emit_event(kNativeDragEvent,
                      {{"phase", hint.over ? "over" : "leave"}, {"x", hint.x}, {"y", hint.y}, {"files", hint.files}});
}

bool offers_files(GdkDragContext* context) {
    std::vector<std::string> names;
    for (const GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
        gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
        if (name) names.emplace_back(name);
        g_free(name);
    }
    return drag_offers_files(names);
}

std::optional<std::string> write_image(std::string_view bytes, std::string_view ext) {
    const auto folder = drop_image_folder(g_get_user_runtime_dir());
    if (!folder) return std::nullopt;
    return write_drop_image(*folder, bytes, ext);
}

void emit_drop(NativeDrop drop) {
    if (drop.paths.empty() && drop.imagePaths.empty() && drop.urls.empty()) {
        std::cerr << "drop: unsupported format\n";
    } else {
        std::cerr << "drop: paths=" << drop.paths.size() << " images=" << drop.imagePaths.size()
                  << " urls=" << drop.urls.size() << '\n';
    }
    // The page reads the drop after the drag source has let go, as it would after a drop in the page itself.
    auto* held = new NativeDrop(std::move(drop));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 40,
        [](gpointer data) -> gboolean {
            shell::emit_event(kNativeDropEvent, nlohmann::json::parse(to_json(*static_cast<NativeDrop*>(data)).dump()));
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<NativeDrop*>(data); });
}

void request_next_or_finish(GtkWidget* widget) {
    auto& drop = *pending;
    if (drop.next < drop.wanted.size()) {
        gtk_drag_get_data(widget, drop.context, drop.wanted[drop.next++], drop.time);
        return;
    }
    gtk_drag_finish(drop.context, TRUE, FALSE, drop.time);
    auto done = std::move(pending);
    emit_drop(reduce_drop(done->data, write_image));
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
    if (from_inside(context)) return FALSE;
    gdk_drag_status(context, choose_drop_action(gdk_drag_context_get_actions(context)), time);
    // The page sees no drag motion of its own for drags the host takes, so it is told where the drag is.
    const auto [wx, wy] = window_point(widget, x, y);
    send_drag_hint({true, wx, wy, offers_files(context)});
    return TRUE;
}

// GTK sends this also right before "drag-drop", so the page's hint ends with every drag.
void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
    if (from_inside(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    send_drag_hint({false, last_hint.x, last_hint.y, false});
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
    if (from_inside(context)) return FALSE;
    pending = std::make_unique<PendingDrop>();
    pending->context = GDK_DRAG_CONTEXT(g_object_ref(context));
    pending->time = time;
    std::tie(pending->data.x, pending->data.y) = window_point(widget, x, y);
    const GList* offered = gdk_drag_context_list_targets(context);
    for (const char* name : kDropTargets) {
        const GdkAtom atom = gdk_atom_intern_static_string(name);
        if (g_list_find(const_cast<GList*>(offered), atom)) pending->wanted.push_back(atom);
    }
    request_next_or_finish(widget);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                           guint, guint, gpointer) {
    if (!pending || pending->context != context) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const gint length = gtk_selection_data_get_length(selection);
    if (length >= 0) {
        gchar* target = gdk_atom_name(gtk_selection_data_get_target(selection));
        const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(selection));
        store_drop_target(pending->data, target ? target : "",
                          bytes ? std::string(bytes, static_cast<std::size_t>(length)) : std::string());
        g_free(target);
    }
    request_next_or_finish(widget);
}

}  // namespace

std::expected<void, std::string> attach_drop_target(WebKitWebView* web_view) {
    if (!web_view) return std::unexpected("no web view");
    // Connected before WebKit's own class handlers run, so a drop from another program reaches us first.
    g_signal_connect(web_view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(web_view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
    g_signal_connect(web_view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    g_signal_connect(web_view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
    return {};
}

}  // namespace nookpane::desktop
