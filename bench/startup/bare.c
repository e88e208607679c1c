/* The baseline for bench/startup: the least a GTK + WebKitGTK program needs to show a page from a custom
 * scheme. It reports its first paint and start-up steps the same way nookpane does under NOOKPANE_BENCH_PAINT=1. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char kPage[] = "<!doctype html><html><body><div id=\"root\">bare</div></body></html>";
/* The two nested animation frames post only after a frame following document end has been drawn.
   Both times are in milliseconds since 1970: timeOrigin, and timeOrigin plus the elapsed
   performance.now(). */
static const char kPaint[] =
    "requestAnimationFrame(() => requestAnimationFrame(() => "
    "window.webkit.messageHandlers.nookpaneBench.postMessage(JSON.stringify({"
    "navigation: performance.timeOrigin, painted: performance.timeOrigin + performance.now()}))));";

/* g_get_real_time gives microseconds since 1970, so dividing by 1000 puts the marks on the page's
   millisecond scale. The flush sends each line at once when stdout is a pipe. */
static void mark(const char* step) {
    printf("nookpane:startup-mark %s %.3f\n", step, (double)g_get_real_time() / 1000.0);
    fflush(stdout);
}

static void painted(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer data) {
    /* The message is the JSON text built in kPaint, printed unchanged. */
    char* timings = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    printf("nookpane:first-paint %s\n", timings);
    g_free(timings);
    fflush(stdout);
}

/* Every request on the bare scheme gets the same page whatever its path; the length leaves out the
   string's closing NUL. */
static void serve(WebKitURISchemeRequest* request, gpointer data) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
    webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
    g_object_unref(stream);
}

int main(int argc, char** argv) {
    mark("shell");
    gtk_init(&argc, &argv);
    mark("gtk");
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    /* Injected at document end in the top frame only, so the paint script runs once per page load. */
    WebKitUserScript* script = webkit_user_script_new(kPaint, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    /* This name must match the one kPaint posts to and the signal detail below. */
    webkit_user_content_manager_register_script_message_handler(content, "nookpaneBench");
    g_signal_connect(content, "script-message-received::nookpaneBench", G_CALLBACK(painted), NULL);
    WebKitSettings* settings = webkit_settings_new();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    /* Marked once the load is requested, before the window is shown; the load itself completes
       later, inside gtk_main. */
    mark("load");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
