/*
 * Carries commands between the page and the host. A page POST to the command path arrives in
 * handle_ipc_request, which refuses it unless refusal_for accepts the method, web view, launch
 * token, origin and page address. It then decodes the key and arguments and passes an Invocation
 * with a Responder to the installed handler. The Responder's shared State lets only one answer
 * through, and its callback posts the delivery back to the UI thread, where deliver finishes the
 * scheme request. Blocking work runs on a detached worker pool, and channel messages and events
 * become script evaluated in the web view set by attach_page; with no view attached they are
 * dropped.
 */
#include "shell/bridge.hpp"

#include <condition_variable>
#include <deque>
#include <cstdio>
#include <mutex>
#include <thread>

#include <glib.h>
#include <webkit2/webkit2.h>

#include "shell/bridge_transport.hpp"
#include "shell/embedded_files.hpp"
#include "shell/owners.hpp"
#include "shell/resources.hpp"

namespace nookpane::shell {

// ---- Responder ------------------------------------------------------------------------------------------------

struct Responder::State {
    // Guards `answered` and `done`. It is held only while deciding which answer wins, never while
    // `done` runs.
    std::mutex mutex;
    bool answered = false;
    std::function<void(Outcome)> done;

    // The first caller takes `done` out under the lock and marks the state answered; every later
    // caller returns at once. `done` runs after the lock is released, so a callback that calls
    // answered() does not block on this non-recursive mutex.
    void answer(Outcome outcome) {
        std::function<void(Outcome)> f;
        {
            std::lock_guard lock(mutex);
            if (answered) return;
            answered = true;
            f = std::move(done);
        }
        if (f) f(std::move(outcome));
    }

    // Runs when the last Responder copy releases the shared State. If nothing answered, `done`
    // receives the drop error here, on whichever thread released that last copy.
    ~State() {
        if (!answered && done) done(std::unexpected(std::string("command dropped without a reply")));
    }
};

Responder::Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Each copy of the returned Responder shares this one State, so they all share its single answer.
Responder Responder::to(std::function<void(Outcome)> done) {
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    return Responder(std::move(state));
}

void Responder::resolve(Reply reply) const { state_->answer(std::move(reply)); }

void Responder::reject(std::string message) const { state_->answer(std::unexpected(std::move(message))); }

// Takes the same lock as answer(), so an answer made on another thread is seen. It reads true as
// soon as the answer is claimed, possibly while `done` is still running.
bool Responder::answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
}

// ---- Threads --------------------------------------------------------------------------------------------------

void run_on_ui_thread(std::function<void()> work) {
    // Always queued, never run inline: work posted from several places keeps the order it was posted in, and a
    // thread that happens to own no main loop never ends up running GTK code itself.
    auto* boxed = new std::function<void()>(std::move(work));
    // The callback runs once (G_SOURCE_REMOVE), and the destroy notify then deletes the boxed
    // function. The notify also deletes it if the source is removed without running.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

namespace {

// A fixed set of detached threads that take jobs from one FIFO deque guarded by mutex_, with
// ready_ signalling new work. The workers loop forever and never exit.
class WorkerPool {
public:
    explicit WorkerPool(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            // Each thread captures `this`, so the pool must outlive every worker; pool() ensures
            // this by never deleting it.
            std::thread([this] { work(); }).detach();
        }
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        // Notified after the lock is released, so the woken worker does not block straight away on
        // the mutex. One job needs only one worker.
        ready_.notify_one();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                // The predicate guards against spurious wakeups. The job is moved out and popped
                // before unlocking, then run without the lock so other workers can take jobs
                // meanwhile.
                ready_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Catching here keeps an exception from leaving the thread function, where it would
            // call std::terminate.
            try {
                job();
            } catch (...) {
                std::fprintf(stderr, "worker job failed: %s\n", current_exception_text().c_str());
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

WorkerPool& pool() {
    // Never destroyed: a worker may be blocked in a network call when the process exits.
    static WorkerPool* p = new WorkerPool(std::max(4u, std::thread::hardware_concurrency()));
    return *p;
}

}  // namespace

void run_blocking(std::function<void()> work) { pool().post(std::move(work)); }

void run_blocking_for(Responder reply, std::string command, std::function<void()> work) {
    // The job holds a copy of `reply`, so the call's State lives until the job is destroyed. If
    // `work` neither answers nor keeps a copy, the drop rejection fires then. If `work` answers
    // and then throws, this reject is ignored because the first answer wins.
    pool().post([reply = std::move(reply), command = std::move(command), work = std::move(work)] {
        try {
            work();
        } catch (...) {
            reply.reject(command + " failed: " + current_exception_text());
        }
    });
}

// The bare `throw;` rethrows the exception currently being handled; called outside a catch block
// it ends in std::terminate.
std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// ---- JSON -----------------------------------------------------------------------------------------------------

std::expected<nlohmann::json, std::string> parse_json_bounded(std::string_view text) {
    // One pass over the text counts open arrays and objects outside strings; the parser only sees text whose
    // nesting is known to be within bounds.
    std::size_t depth = 0;
    // `escaped` marks the character after a backslash inside a string. In `"a\"["` the escaped
    // quote does not end the string, so the bracket is not counted.
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Counts one level per opener. With kMaxJsonDepth at 512, text with 512 nested `[`
            // reaches the parser, and the 513th opener is refused before any parsing.
            if (++depth > kMaxJsonDepth)
                return std::unexpected("nested too deeply (more than " + std::to_string(kMaxJsonDepth) + " levels)");
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer at depth 0 leaves the count at zero; the parser reports the stray bracket.
            --depth;
        }
    }
    try {
        // Parse failures come as nlohmann::json::exception, whose what() text becomes the error.
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

// ---- Page delivery --------------------------------------------------------------------------------------------

namespace {

// The one attached web view and its window label. handle_ipc_request reads `label` for every call
// and compares `view` with the requesting view.
struct PageState {
    WebKitWebView* view = nullptr;  // UI thread only
    std::string label;
};
PageState& page() {
    static PageState p;
    return p;
}

// Guards command_handler. set_command_handler writes it, and handle_ipc_request copies it under
// this lock.
std::mutex handler_mutex;
CommandHandler command_handler;

// error_handler_t::replace puts U+FFFD in place of invalid UTF-8 instead of throwing, so any
// string can be sent.
std::string js_json(const nlohmann::json& value) {
    // ASCII-only output is a valid JavaScript expression whatever the text holds.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The view is checked on the UI thread when the script runs, not when it is posted. No completion
// callback is given, so script results and errors are ignored. Scripts posted at the same idle
// priority run in posting order, which keeps channel sends in order.
void evaluate_in_page(std::string script) {
    run_on_ui_thread([script = std::move(script)] {
        if (page().view == nullptr) return;
        webkit_web_view_evaluate_javascript(page().view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace

void Channel::send(const nlohmann::json& message) const {
    // The `window.__nookpaneBridge&&` guard makes the script do nothing on a page where the
    // bootstrap has not defined the bridge.
    evaluate_in_page("window.__nookpaneBridge&&window.__nookpaneBridge.channel(" + std::to_string(id_) + "," +
                     js_json(message) + ");");
}

void emit_event(std::string_view name, const nlohmann::json& payload) {
    // The name goes through js_json so it reaches the page as a quoted, escaped string literal.
    evaluate_in_page("window.__nookpaneBridge&&window.__nookpaneBridge.event(" + js_json(std::string(name)) + "," +
                     js_json(payload) + ");");
}

void set_command_handler(CommandHandler handler) {
    std::lock_guard lock(handler_mutex);
    command_handler = std::move(handler);
}

// ---- Transport ------------------------------------------------------------------------------------------------

namespace transport {

const std::string& launch_token() {
    // Built once, under the thread-safe initialisation of a function-local static, so every caller
    // sees the same token.
    static const std::string token = [] {
        static constexpr char kHex[] = "0123456789abcdef";
        unsigned char bytes[16] = {};
        // The kernel's generator; GLib's g_random is only a fallback, it is not meant for secrets.
        bool filled = false;
        if (std::FILE* f = std::fopen("/dev/urandom", "rb")) {
            filled = std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
            std::fclose(f);
        }
        if (!filled) {
            // The upper bound of g_random_int_range is exclusive, so each byte falls in 0 to 255.
            for (auto& b : bytes) b = static_cast<unsigned char>(g_random_int_range(0, 256));
        }
        std::string hex;
        for (unsigned char b : bytes) {
            // High nibble first: the byte 0xa7 becomes "a7", so 16 bytes give 32 characters.
            hex += kHex[b >> 4];
            hex += kHex[b & 15];
        }
        return hex;
    }();
    return token;
}

std::string bootstrap_script() {
    const auto& js = resources::bridge_bootstrap_js;
    std::string script(reinterpret_cast<const char*>(js.data()), js.size());
    while (!script.empty() && (script.back() == '\n' || script.back() == ' ' || script.back() == ';')) script.pop_back();
    return script + "(\"" + launch_token() + "\");\n";
}

void attach_page(WebKitWebView* view, std::string window_label) {
    // Plain assignments with no lock. With a null view, later channel sends and events are
    // dropped.
    page().view = view;
    page().label = std::move(window_label);
}

namespace {

// Takes the reference on `taken`.
void finish_with_bytes(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
                       GBytes* taken) {
    // The GBytesPtr releases the caller's reference when this returns; the memory stream keeps its
    // own reference for as long as WebKit reads the body.
    GBytesPtr bytes(taken);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A byte reply (a whole board asset, say) moves into the response instead of being copied, so it is held once.
void finish_request_moving(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
                           RawBytes&& body) {
    // The vector lives on the heap until the GBytes free function deletes it, when the last GBytes
    // reference goes. Its buffer therefore stays valid while the response stream is read.
    auto* owned = new RawBytes(std::move(body));
    finish_with_bytes(request, status, content_type,
                      g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                 [](gpointer p) { delete static_cast<RawBytes*>(p); }, owned));
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
                    std::span<const std::uint8_t> body) {
    // g_bytes_new copies the span, so the caller's body may be freed as soon as this returns.
    finish_with_bytes(request, status, content_type, g_bytes_new(body.data(), body.size()));
}

bool token_matches(std::string_view given, std::string_view expected_token) {
    // An empty expected token never matches, so a request without the header cannot pass against
    // an empty token. A length mismatch returns early; only the contents are compared without an
    // early exit.
    if (given.size() != expected_token.size() || expected_token.empty()) return false;
    unsigned diff = 0;
    // Any differing byte leaves bits set in `diff`, whatever its position.
    for (std::size_t i = 0; i < expected_token.size(); ++i) diff |= given[i] ^ expected_token[i];
    return diff == 0;
}

std::string refusal_for(const RequestFacts& facts, std::string_view expected_token) {
    // The order of the checks decides which text is reported: a GET with a bad token is told only
    // that it must be POST.
    if (facts.method != "POST") return "command requests must be POST";
    if (!facts.from_known_view) return "command request from an unknown web view";
    if (!token_matches(facts.token, expected_token)) return "command request without a valid token";
    // WebKit leaves the Origin header off same-origin requests of a custom scheme; a cross-origin request
    // always carries one.
    if (!facts.origin.empty() && facts.origin != kAppOrigin) return "command request from another origin";
    // Requiring the trailing slash refuses an address that merely begins with the origin's text,
    // such as the origin followed by more host characters.
    const std::string page_prefix = std::string(kAppOrigin) + "/";
    if (!facts.page_uri.starts_with(page_prefix)) return "command request from another page";
    return {};
}

std::expected<std::string, std::string> key_from_path(std::string_view path) {
    if (!path.starts_with(kIpcPathPrefix)) return std::unexpected(std::string("not a command path"));
    // Copied into a std::string because g_uri_unescape_string needs NUL-terminated input.
    const std::string encoded(path.substr(kIpcPathPrefix.size()));
    if (encoded.empty()) return std::unexpected(std::string("empty command name"));
    // A null result means an escape that could not be decoded. Decoded bytes can still be invalid
    // UTF-8, so they are validated next.
    GCharPtr decoded(g_uri_unescape_string(encoded.c_str(), nullptr));
    if (decoded == nullptr) return std::unexpected(std::string("malformed command name"));
    std::string key(decoded.get());
    if (!g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr)) {
        return std::unexpected(std::string("malformed command name"));
    }
    return key;
}

namespace {

void finish_text(WebKitURISchemeRequest* request, unsigned status, std::string_view text) {
    finish_request(request, status, "text/plain; charset=utf-8",
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A missing header, or null headers, gives an empty string, which RequestFacts treats as absent.
std::string header(SoupMessageHeaders* headers, const char* name) {
    if (headers == nullptr) return {};
    const char* value = soup_message_headers_get_one(headers, name);
    return value != nullptr ? std::string(value) : std::string();
}

RawBytes read_body(WebKitURISchemeRequest* request) {
    RawBytes body;
    GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
    if (stream == nullptr) return body;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        // Reads 64 KiB at a time. A result of 0 means end of stream and -1 an error; both end the
        // loop, and an error keeps what was read so far.
        const gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        body.insert(body.end(), chunk, chunk + n);
    }
    return body;
}

// An error becomes a 400 plain-text reply. Raw bytes become an octet-stream body, and either JSON
// form is written compact with UTF-8 kept and invalid UTF-8 replaced.
void deliver(WebKitURISchemeRequest* request, Responder::Outcome outcome) {
    if (!outcome) {
        finish_text(request, 400, outcome.error());
        return;
    }
    if (auto* bytes = std::get_if<RawBytes>(&*outcome)) {
        finish_request_moving(request, 200, "application/octet-stream", std::move(*bytes));
        return;
    }
    const std::string text = std::visit(
        [](const auto& value) -> std::string {
            // std::visit needs the lambda to compile for every alternative; the RawBytes case was
            // already delivered above, so this branch is never taken.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, RawBytes>) {
                return {};
            } else {
                return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
        },
        *outcome);
    finish_request(request, 200, "application/json",
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

void handle_ipc_request(WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* page_uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    const std::string token = header(headers, kTokenHeader.data());
    const std::string origin = header(headers, "Origin");

    const RequestFacts facts{
        .method = method != nullptr ? method : "",
        .token = token,
        .origin = origin,
        .page_uri = page_uri != nullptr ? page_uri : "",
        .from_known_view = view != nullptr && view == page().view,
    };
    if (auto refusal = refusal_for(facts, launch_token()); !refusal.empty()) {
        finish_text(request, 403, refusal);
        return;
    }
    auto key = key_from_path(webkit_uri_scheme_request_get_path(request));
    if (!key) {
        finish_text(request, 400, key.error());
        return;
    }

    Invocation call;
    call.key = std::move(*key);
    call.window_label = page().label;
    call.origin = std::string(kAppOrigin);
    RawBytes body = read_body(request);
    const std::string args_header = header(headers, kArgsHeader.data());
    std::string args_text;
    // Two argument forms: with the args header, the JSON is percent-encoded in the header and the
    // body becomes the raw bytes payload; without it, the body itself is the JSON text.
    if (!args_header.empty()) {
        GCharPtr decoded(g_uri_unescape_string(args_header.c_str(), nullptr));
        if (decoded == nullptr) {
            finish_text(request, 400, "invalid command arguments: malformed header");
            return;
        }
        args_text = decoded.get();
        call.payload = std::move(body);
    } else {
        args_text.assign(body.begin(), body.end());
    }
    // Empty argument text leaves `args` as its default empty object.
    if (!args_text.empty()) {
        auto args = parse_json_bounded(args_text);
        if (!args) {
            finish_text(request, 400, "invalid command arguments: " + args.error());
            return;
        }
        call.args = std::move(*args);
    }

    // The extra reference keeps the request alive until the answer arrives; the GObjectPtr in the
    // UI-thread task releases it after deliver.
    g_object_ref(request);
    // The Responder may be answered on any thread, so this callback only posts the delivery to the
    // UI thread.
    Responder responder = Responder::to([request](Responder::Outcome outcome) {
        run_on_ui_thread([request, outcome = std::move(outcome)]() mutable {
            // Released here, on the UI thread, where WebKit's objects live.
            GObjectPtr<WebKitURISchemeRequest> held(request);
            deliver(request, std::move(outcome));
        });
    });

    CommandHandler handler;
    {
        std::lock_guard lock(handler_mutex);
        // The handler is copied and then called without the lock. A handler may therefore call
        // set_command_handler, and a replacement made meanwhile does not affect this call.
        handler = command_handler;
    }
    if (!handler) {
        // A missing handler goes through the normal reject path, reaching the page as a 400 with
        // this text.
        responder.reject("Command " + call.key + " not found");
        return;
    }
    handler(std::move(call), std::move(responder));
}

}  // namespace transport
}  // namespace nookpane::shell
