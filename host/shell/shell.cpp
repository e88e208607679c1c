/*
 * Sets up the GTK and WebKit side of the program: one web context with the app's own scheme, and
 * the configured windows, each holding one web view. It also keeps the handlers that hold pages on
 * the app origin, ask the page before closing, and reload or replace a crashed page.
 * build_application must run first: it stores the context, reads the environment flags, starts GTK
 * and registers the scheme. run_application then creates the windows from an idle callback, or an
 * automation session creates them first, and runs the GTK loop until the last window is gone or
 * request_exit is called. Shell state lives in one function-local ShellState used from the UI
 * thread; only the managed-state map has its own lock.
 */
#include "shell/shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/paths.hpp"
#include "shell/bridge_transport.hpp"
#include "shell/crash_policy.hpp"
#include "shell/embedded_files.hpp"
#include "shell/owners.hpp"
#include "shell/plugins/local_file.hpp"
#include "shell/software_gl.hpp"
#include "shell/web_process_heap.hpp"

namespace nookpane::shell {

namespace {

struct WindowEntry {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // -1 never matches a real size, so the first configure event of a window always emits a
    // resize.
    int last_width = -1;
    int last_height = -1;
};

struct ShellState {
    // Empty until build_application stores the context; app_context and the request handlers
    // dereference it.
    std::optional<config::AppContext> context;
    WebKitWebsiteDataManager* data_manager = nullptr;
    WebKitWebContext* web_context = nullptr;
    bool automation = false;
    bool bench_paint = false;
    bool windows_created = false;
    std::function<void()> setup_hook;
    // std::less<> lets lookups by std::string_view work without building a std::string.
    std::map<std::string, WindowEntry, std::less<>> windows;
    int exit_code = 0;
    std::function<void(const std::string&)> external_link_handler;
    // The times of recent web process crashes; on_web_process_crash reads and updates them.
    std::deque<std::chrono::steady_clock::time_point> recent_crashes;
    // Set while the crash page is shown, so its about:blank address passes the navigation policy;
    // cleared once an app page commits.
    bool showing_crash_page = false;
};

ShellState& state() {
    static ShellState s;
    return s;
}

// The only lock in this file: the managed map may be reached from threads other than the UI
// thread.
std::mutex managed_mutex;
// Values are type-erased and keyed by their type; run_application clears the map after the main
// loop ends.
std::map<std::type_index, std::shared_ptr<void>>& managed_map() {
    static std::map<std::type_index, std::shared_ptr<void>> m;
    return m;
}

// Only the exact value "1" turns a flag on; "true" or "yes" count as off.
bool env_flag(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && std::string_view(v) == "1";
}

/** Under NOOKPANE_BENCH_PAINT: the wall-clock time at which a start-up step was done, for bench/startup. */
void bench_mark(const char* step) {
    if (!state().bench_paint) return;
    // g_get_real_time is in microseconds, so dividing by 1000 prints milliseconds with three
    // decimals: 123456789 µs prints 123456.789.
    std::printf("nookpane:startup-mark %s %.3f\n", step, static_cast<double>(g_get_real_time()) / 1000.0);
    std::fflush(stdout);
}

// A linear scan of the window table; a view that is not listed is refused.
bool is_our_view(WebKitWebView* view) {
    if (view == nullptr) return false;
    for (const auto& [label, entry] : state().windows)
        if (entry.view == view) return true;
    return false;
}

// The trailing slash keeps an address whose host only begins with the origin's text from counting
// as an app page.
bool is_app_page(std::string_view uri) {
    const std::string prefix = std::string(kAppOrigin) + "/";
    return uri.starts_with(prefix);
}

void answer_asset(WebKitURISchemeRequest* request) {
    // Requests from a web view outside the window table are answered 403 with a plain-text reason.
    if (!is_our_view(webkit_uri_scheme_request_get_web_view(request))) {
        constexpr std::string_view refusal = "page files are served to this program's own window only";
        transport::finish_request(request, 403, "text/plain; charset=utf-8",
                                  std::span(reinterpret_cast<const std::uint8_t*>(refusal.data()), refusal.size()));
        return;
    }
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // When the asset cannot be produced, the error text goes back as a 500 response.
    auto answer = asset_key_for_request(state().context->assets, uri != nullptr ? uri : "");
    if (!answer) {
        transport::finish_request(request, 500, "text/plain; charset=utf-8",
                                  std::span(reinterpret_cast<const std::uint8_t*>(answer.error().data()),
                                            answer.error().size()));
        return;
    }
    // The decoded buffer moves into the response and is freed when the response has been sent.
    auto* owned = new std::vector<std::uint8_t>(std::move(answer->bytes));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
    // Every asset response carries the program's Content-Security-Policy.
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(kContentSecurityPolicy).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Routing is checked in order: IPC paths first, then local-file paths, and everything else is
    // a page asset.
    if (path != nullptr && std::string_view(path).starts_with(transport::kIpcPathPrefix)) {
        transport::handle_ipc_request(request);
        return;
    }
    if (path != nullptr && std::string_view(path).starts_with(kLocalFileRoute)) {
        serve_local_file_request(request);
        return;
    }
    answer_asset(request);
}

gboolean on_delete_event(GtkWidget* widget, GdkEvent*, gpointer) {
    WindowEntry* entry = nullptr;
    for (auto& [label, e] : state().windows) {
        if (GTK_WIDGET(e.window) == widget) entry = &e;
    }
    // A widget outside the table, or one without a view, returns FALSE, so GTK goes on with its
    // default close.
    if (entry == nullptr || entry->view == nullptr) return FALSE;
    // The page decides when it listens (unsaved boards); a page that does not, or cannot answer, lets it close.
    static constexpr char kAsk[] = "window.__nookpaneBridge ? window.__nookpaneBridge.closeRequested() : false";
    // The widget is kept alive until the page answers; the callback adopts this reference and
    // releases it.
    g_object_ref(widget);
    webkit_web_view_evaluate_javascript(
        entry->view, kAsk, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GObjectPtr<GtkWidget> window(static_cast<GtkWidget*>(data));  // the reference taken above
            GErrorSlot error;
            GObjectPtr<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            // Only a boolean true keeps the window open. An error, a missing bridge or any other
            // value, such as the string "yes", closes it.
            const bool taken = value != nullptr && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
            if (!taken) gtk_widget_destroy(window.get());
        },
        widget);
    // TRUE stops GTK's default close; the callback above decides instead.
    return TRUE;
}

gboolean on_configure_event(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
    for (auto& [label, e] : state().windows) {
        if (GTK_WIDGET(e.window) != widget) continue;
        const int scale = gtk_widget_get_scale_factor(widget);
        // The event size is logical; scaling it matches what the window commands report.
        const int width = event->width * scale;
        const int height = event->height * scale;
        // Moves and configure events with the same size emit nothing.
        if (width != e.last_width || height != e.last_height) {
            e.last_width = width;
            e.last_height = height;
            emit_event(kWindowResizedEvent, {{"width", width}, {"height", height}});
        }
    }
    // FALSE lets GTK go on handling the event.
    return FALSE;
}

void on_window_destroy(GtkWidget* widget, gpointer) {
    for (auto it = state().windows.begin(); it != state().windows.end(); ++it) {
        if (GTK_WIDGET(it->second.window) == widget) {
            // When the main window goes, its page is detached from the transport.
            if (it->first == config::kMainWindowLabel) transport::attach_page(nullptr, {});
            state().windows.erase(it);
            break;
        }
    }
    // Destroying the last window ends the main loop.
    if (state().windows.empty()) gtk_main_quit();
}

void on_view_close(WebKitWebView* view, gpointer) {
    for (auto& [label, e] : state().windows) {
        if (e.view == view) {
            // Destroying the window fires on_window_destroy, which removes the entry.
            gtk_widget_destroy(GTK_WIDGET(e.window));
            return;
        }
    }
}

// Addresses the page tries to leave for go to the desktop's handler, which opens only allowed ones.
void hand_out(const char* uri) {
    if (uri != nullptr && state().external_link_handler) state().external_link_handler(uri);
}

// The main frame shows our own pages only. A page that tries to leave (a refresh, a link, a form, a script) is
// held where it is; web addresses go to the desktop's browser. New windows are never opened. Frames inside the
// page keep their own rules: whether a navigation is for the main frame is known only once its response
// arrives, so other addresses are judged there.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // New windows are always refused; an address outside the app is passed to the external
    // handler.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        std::fprintf(stderr, "new window refused: %s\n", uri != nullptr ? uri : "");
        if (uri != nullptr && !is_app_page(uri)) hand_out(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Responses for frames inside the page, and for sub-resources, keep WebKit's default
        // handling.
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response_decision);
        const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        const std::string_view address = uri != nullptr ? uri : "";
        // about:blank is allowed only while the crash page is being shown.
        if (is_app_page(address) || (state().showing_crash_page && address == "about:blank")) return FALSE;
        std::fprintf(stderr, "navigation away from the program refused: %s\n", uri != nullptr ? uri : "");
        webkit_policy_decision_ignore(decision);
        hand_out(uri);
        return TRUE;
    }
    return FALSE;
}

// A navigation held by the policy above is not an error to show in place of the page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer) {
    // TRUE marks these two policy errors as handled, so WebKit shows no error page for a held
    // navigation.
    return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI);
}

std::string crash_page_html(unsigned crashes) {
    const std::string& name = state().context->product.name;
    return "<!doctype html><meta charset=\"utf-8\"><title>" + name +
           "</title><body style=\"font-family:sans-serif;margin:3em;max-width:40em\"><h1>" + name +
           " stopped showing its window</h1><p>The page stopped working " + std::to_string(crashes) +
           " times within a minute, so it was not loaded again. Unsaved work is offered back from the recovery "
           "snapshots when the page starts.</p><p><a href=\"" + std::string(kAppOrigin) +
           "/\">Try again</a> or restart " + name + ".</p>";
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // Terminations asked for through the API keep WebKit's default handling.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit exceeded" : "crashed";
    // on_web_process_crash records this crash and decides between reloading after a pause and
    // giving up.
    const CrashAction action = on_web_process_crash(state().recent_crashes, std::chrono::steady_clock::now());
    if (action.give_up) {
        std::fprintf(stderr, "web process terminated: %s; %u times within a minute, not reloading\n", why,
                     action.recent);
        state().showing_crash_page = true;
        // The crash page is loaded with about:blank as its base, which decide_policy lets through
        // because showing_crash_page was set just before.
        webkit_web_view_load_html(view, crash_page_html(action.recent).c_str(), "about:blank");
        return TRUE;
    }
    std::fprintf(stderr, "web process terminated: %s; reloading in %lld ms\n", why,
                 static_cast<long long>(action.pause.count()));
    // The view is kept alive for the timer; g_object_unref as the destroy notify drops this
    // reference once the source ends.
    g_object_ref(view);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(action.pause.count()),
        [](gpointer data) -> gboolean {
            webkit_web_view_reload(WEBKIT_WEB_VIEW(data));
            return G_SOURCE_REMOVE;
        },
        view, g_object_unref);
    return TRUE;
}

// Reports the first paint with the page's own start-up steps (epoch milliseconds), for bench/startup.
constexpr char kFirstPaintScript[] = R"JS(
(function () {
  const at = (ms) => (ms === undefined || ms === null ? null : performance.timeOrigin + ms);
  let committed = null;
  const report = () =>
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      const evaluated = performance.getEntriesByName("nookpane:entry-evaluated")[0];
      window.webkit.messageHandlers.nookpaneBench.postMessage(JSON.stringify({
        navigation: performance.timeOrigin,
        page: at(nav && nav.responseEnd),
        evaluated: at(evaluated && evaluated.startTime),
        committed: at(committed),
        painted: at(performance.now()),
      }));
    }));
  const root = document.getElementById("root");
  if (!root || root.childElementCount > 0) { report(); return; }
  new MutationObserver((_, observer) => {
    if (root.childElementCount > 0) { committed = performance.now(); observer.disconnect(); report(); }
  }).observe(root, { childList: true });
})();
)JS";

WebKitWebView* create_web_view() {
    // Each view gets its own content manager, so scripts and message handlers never cross between
    // windows.
    GObjectPtr<WebKitUserContentManager> owned_content(webkit_user_content_manager_new());
    WebKitUserContentManager* content = owned_content.get();
    const std::string bootstrap = transport::bootstrap_script();
    const std::string app_pages = std::string(kAppOrigin) + "/*";
    // WebKit expects the allow list to end with nullptr; the bootstrap is injected only into app
    // pages.
    const gchar* allow_list[] = {app_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bootstrap.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // Released once added; the content manager holds its own reference.
    webkit_user_script_unref(script);
    if (state().bench_paint) {
        WebKitUserScript* paint = webkit_user_script_new(kFirstPaintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, paint);
        webkit_user_script_unref(paint);
        // The bench message handler exists only under NOOKPANE_BENCH_PAINT, so pages cannot post
        // to it otherwise.
        webkit_user_content_manager_register_script_message_handler(content, "nookpaneBench");
        g_signal_connect(content, "script-message-received::nookpaneBench",
                         G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                             GCharPtr timings(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
                             std::printf("nookpane:first-paint %s\n", timings ? timings.get() : "{}");
                             std::fflush(stdout);
                         }),
                         nullptr);
    }

    GObjectPtr<WebKitSettings> owned_settings(webkit_settings_new());
    WebKitSettings* settings = owned_settings.get();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    webkit_settings_set_enable_webgl(settings, TRUE);
    // Scripts cannot open windows without a user gesture; decide_policy refuses any that remain.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    // owned_content and owned_settings drop their references on return, while the view keeps its
    // own.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state().web_context,
                                              "user-content-manager", content, "settings", settings,
                                              "is-controlled-by-automation", state().automation ? TRUE : FALSE,
                                              nullptr));
    return view;
}

void create_window(const config::WindowConfig& cfg) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), cfg.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(cfg.width), static_cast<int>(cfg.height));
    gtk_window_set_decorated(GTK_WINDOW(window), cfg.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), cfg.resizable ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), cfg.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window), cfg.always_on_top ? TRUE : FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), cfg.focusable ? TRUE : FALSE);
    // The icon is RGBA with 8 bits per channel, so a 64-pixel-wide icon has 256 bytes per row.
    // g_bytes_new copies the pixels.
    if (const auto& icon = state().context->window_icon) {
        GBytesPtr pixels(g_bytes_new(icon->pixels.data(), icon->pixels.size()));
        GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                               icon->height, icon->width * 4));
        gtk_window_set_icon(GTK_WINDOW(window), pixbuf.get());
    }

    WebKitWebView* view = create_web_view();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The entry exists before any signal is connected or the page loads, so every handler can find
    // it.
    state().windows[cfg.label] = WindowEntry{GTK_WINDOW(window), view};
    // The main window is attached to the transport before its page loads.
    if (cfg.label == config::kMainWindowLabel) transport::attach_page(view, cfg.label);

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), nullptr);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure_event), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                         const char* uri = webkit_web_view_get_uri(v);
                         // A committed app page ends crash-page mode.
                         if (event == WEBKIT_LOAD_COMMITTED && uri != nullptr && is_app_page(uri))
                             state().showing_crash_page = false;
                     }),
                     nullptr);

    const std::string url = std::string(kAppOrigin) + "/" + cfg.url;
    webkit_web_view_load_uri(view, url.c_str());
    bench_mark("load");
    // Maximizing before the window is shown means it does not first appear at its default size.
    if (cfg.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (cfg.visible) {
        gtk_widget_show_all(window);
        if (cfg.focus) gtk_window_present(GTK_WINDOW(window));
    } else {
        // A hidden window still shows its view, so a later show of the window displays the page as
        // well.
        gtk_widget_show(GTK_WIDGET(view));
    }
}

void create_configured_windows() {
    // The idle callback and an automation session may both ask; only the first creates the
    // windows.
    if (state().windows_created) return;
    state().windows_created = true;
    for (const auto& w : state().context->config.windows) {
        if (w.create) create_window(w);
    }
    // The setup hook runs once, after the configured windows exist.
    if (state().setup_hook) state().setup_hook();
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) {
    create_configured_windows();
    // Null when no main window was configured.
    return web_view_by_label(config::kMainWindowLabel);
}

// The automation session is told the product's name and version, and gets the view it asks for
// from on_automation_create_web_view.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    const auto& product = state().context->product;
    webkit_application_info_set_name(info, product.name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(product.version.major),
                                        static_cast<guint64>(product.version.minor),
                                        static_cast<guint64>(product.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

}  // namespace

std::expected<void, std::string> build_application(config::AppContext context) {
    auto& s = state();
    s.context = std::move(context);
    // Read before anything else, because create_web_view and the web context setup depend on it.
    s.automation = env_flag("NOOKPANE_AUTOMATION");
    // Set by bench/startup only: prints "nookpane:first-paint" with the page's timings on standard output once the
    // mounted page has painted, and the start-up steps' times before it.
    s.bench_paint = env_flag("NOOKPANE_BENCH_PAINT");
    bench_mark("shell");
    // Before any thread that reads the environment starts, and before the web processes inherit it.
    keep_web_process_heap();
    paint_pages_on_cpu();

    // X11 first: keep-above and window moves need it.
    gdk_set_allowed_backends("x11,wayland");
    // Fails without a display; the caller gets the error instead of a crash.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("gtk init: cannot open display"));
    bench_mark("gtk");

    const auto data_dir = paths::web_data_dir();
    std::error_code ec;
    // A folder that cannot be created is only reported; start-up continues.
    std::filesystem::create_directories(data_dir, ec);
    if (ec) std::fprintf(stderr, "web data folder %s: %s\n", data_dir.c_str(), ec.message().c_str());
    s.data_manager = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                     data_dir.c_str(), nullptr);
    s.web_context = webkit_web_context_new_with_website_data_manager(s.data_manager);
    // Every request for the app scheme, page or IPC, enters through on_app_scheme_request.
    webkit_web_context_register_uri_scheme(s.web_context, std::string(kAppScheme).c_str(), on_app_scheme_request,
                                           nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.web_context);
    // Marked secure and CORS-enabled so pages on the app scheme get secure-context features and
    // cross-origin requests against it.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
    if (s.automation) {
        webkit_web_context_set_automation_allowed(s.web_context, TRUE);
        g_signal_connect(s.web_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }
    return {};
}

void set_setup_hook(std::function<void()> hook) { state().setup_hook = std::move(hook); }

void set_external_link_handler(std::function<void(const std::string& uri)> handler) {
    state().external_link_handler = std::move(handler);
}

int run_application() {
    // Runs once, at high idle priority, as soon as gtk_main starts turning the loop.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer) -> gboolean {
            create_configured_windows();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    gtk_main();
    {
        std::lock_guard lock(managed_mutex);
        // Managed values are destroyed after the loop ends, under the same lock their setters use.
        managed_map().clear();
    }
    return state().exit_code;
}

bool under_automation() { return state().automation; }

void request_exit(int code) {
    // run_application returns this code once gtk_main ends.
    state().exit_code = code;
    gtk_main_quit();
}

const config::AppContext& app_context() { return *state().context; }

GtkWindow* window_by_label(std::string_view label) {
    auto it = state().windows.find(label);
    return it != state().windows.end() ? it->second.window : nullptr;
}

WebKitWebView* web_view_by_label(std::string_view label) {
    auto it = state().windows.find(label);
    return it != state().windows.end() ? it->second.view : nullptr;
}

bool manage_state(std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard lock(managed_mutex);
    // The first value stored for a type wins; a second one returns false and leaves the old value
    // in place.
    return managed_map().emplace(type, std::move(value)).second;
}

std::shared_ptr<void> managed_state(std::type_index type) {
    std::lock_guard lock(managed_mutex);
    auto it = managed_map().find(type);
    // Null when nothing was stored for the type.
    return it != managed_map().end() ? it->second : nullptr;
}

}  // namespace nookpane::shell
