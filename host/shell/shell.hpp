#pragma once
// Our desktop web-view shell: one GTK window per configured window, a WebKit web view filling it, the app
// scheme serving the embedded front end, and the command bridge (bridge.hpp). GTK is touched only on the main
// thread; everything here except the managed-state registry is main-thread only.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "config/app_context.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace nookpane::shell {

// The page's content security policy. Scripts only from the app itself (plus wasm and blob workers); styles
// inline because React sets style attributes; images and media from data/blob URLs; web cards in frames.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval' blob:; "
    "worker-src 'self' blob:; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https: http:; "
    "media-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' data: blob:; "
    "frame-src 'self' https: http: data: blob:; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'none'";

// Window events sent to the page (bridge.hpp `emit_event`, page `listen`).
//   "nookpane://window-close-requested"  payload null. Sent when the user or the window manager asks the window
//        to close. When the page has a listener the window stays open and the page decides (it destroys the window
//        through the command layer); without one the window closes at once.
//   "nookpane://window-resized"          payload {width, height}: the new inner size in physical pixels.
inline constexpr std::string_view kWindowCloseRequestedEvent = "nookpane://window-close-requested";
inline constexpr std::string_view kWindowResizedEvent = "nookpane://window-resized";

// Build the application: display connection, web context with its persistent data folder, app scheme, and
// automation when NOOKPANE_AUTOMATION=1. The only failure that reaches `main`.
std::expected<void, std::string> build_application(config::AppContext context);

// Called once on the UI thread right after the configured windows exist.
void set_setup_hook(std::function<void()> hook);

// Receives the addresses the page tried to leave for or open in a new window (the main frame only ever shows
// the program's own pages); it decides which may go to the desktop's handler. UI thread.
void set_external_link_handler(std::function<void(const std::string& uri)> handler);

// Runs the event loop until the last window is gone or an exit is requested; returns the exit code.
int run_application();

// True when the program runs under the end-to-end harness (NOOKPANE_AUTOMATION=1). UI thread.
bool under_automation();

// Ends the event loop with `code` (process exit, restart after an update).
void request_exit(int code);

// The context handed to `build_application`; valid from then on.
const config::AppContext& app_context();

// The window and web view of a label ("main"); null when that window does not exist (yet, or any more).
GtkWindow* window_by_label(std::string_view label);
WebKitWebView* web_view_by_label(std::string_view label);

// Managed state: one value per type, registered once and shared with command bodies. A second value of the
// same type is refused (false). Thread-safe. Cleared when the event loop ends.
bool manage_state(std::type_index type, std::shared_ptr<void> value);
std::shared_ptr<void> managed_state(std::type_index type);

template <class T>
bool manage(std::shared_ptr<T> value) {
    return manage_state(typeid(T), std::move(value));
}

template <class T>
std::shared_ptr<T> managed() {
    return std::static_pointer_cast<T>(managed_state(typeid(T)));
}

}  // namespace nookpane::shell
