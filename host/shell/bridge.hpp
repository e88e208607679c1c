#pragma once
// The command bridge between the page and the host: what the transport (app scheme POSTs, token and origin
// checks, delivery to the UI thread) hands to the command layer, and what the command layer uses to answer,
// stream and emit. The transport lives in host/shell/bridge.cpp; capability checks, the dispatcher and the
// plug-in commands sit behind `set_command_handler`.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace nookpane::shell {

using RawBytes = std::vector<std::uint8_t>;

// One call from the page, after the transport has checked the per-launch token, the origin and the web view.
struct Invocation {
    // Command key as the capability check sees it: a bare application command ("board_zip_save") or
    // "plugin:<plugin>|<command>" ("plugin:fs|read_file").
    std::string key;
    // The JSON arguments; an object for every call this front end makes.
    nlohmann::json args = nlohmann::json::object();
    // Raw bytes sent instead of JSON arguments (the page sent a bytes payload); the JSON arguments then travel
    // beside it and are in `args`.
    std::optional<RawBytes> payload;
    // Label of the calling window and the origin of the calling page ("nookpane://localhost").
    std::string window_label;
    std::string origin;
};

// A reply: one JSON value, or raw bytes that reach the page as an ArrayBuffer. Reply records keep their keys in
// record order, which `nlohmann::json` (a sorted map) would lose: they travel as `nlohmann::ordered_json`. The
// transport writes either JSON form with `dump()` (compact, UTF-8 unchanged).
using Reply = std::variant<nlohmann::json, nlohmann::ordered_json, RawBytes>;

// The one-shot answer to a call. Copies share one slot: the first answer wins and later answers are dropped.
// Any thread may answer; the transport finishes the request on the UI thread. When the last copy goes away
// unanswered, the call is rejected with "command dropped without a reply" so the page's promise never hangs.
class Responder {
public:
    struct State;
    // What reaches the page: the reply, or the error text.
    using Outcome = std::expected<Reply, std::string>;
    explicit Responder(std::shared_ptr<State> state);
    // A responder whose answer goes to `done`, called once on the answering thread (or with "command dropped
    // without a reply" when the last copy goes away unanswered). The transport uses it; so can tests.
    static Responder to(std::function<void(Outcome)> done);
    void resolve(Reply reply) const;
    void reject(std::string message) const;
    bool answered() const;

private:
    std::shared_ptr<State> state_;
};

// Sending end of a page channel ("__CHANNEL__:<id>"). Sends from any thread reach the page's channel handler
// in the order they were made.
class Channel {
public:
    explicit Channel(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    void send(const nlohmann::json& message) const;

private:
    std::uint64_t id_;
};

// Installed once at start-up; called on the UI thread for every accepted call.
using CommandHandler = std::function<void(Invocation, Responder)>;
void set_command_handler(CommandHandler handler);

// Emits an event to every listener the page registered (`listen`); any thread.
// The shell itself emits two window events (names in shell/shell.hpp):
//   "nookpane://window-close-requested" (payload null): the window was asked to close. With a page listener the
//        window stays open until the page destroys it; without one it closes at once.
//   "nookpane://window-resized" ({width, height}, physical pixels): the window's inner size changed.
// The page side of the bridge (window.__nookpaneBridge: invoke, createChannel, listen, ...) is documented in
// shell/bridge_bootstrap.js.
void emit_event(std::string_view name, const nlohmann::json& payload);

// Runs `work` on the UI thread (GTK main loop) from any thread.
void run_on_ui_thread(std::function<void()> work);

// Runs blocking work on the shared worker pool. A job that throws is logged and ends there; the worker and
// the program go on.
void run_blocking(std::function<void()> work);

// Runs a command's blocking work on the pool; if it throws, the call is answered "{command} failed: {cause}".
void run_blocking_for(Responder reply, std::string command, std::function<void()> work);

// The description of the exception being handled ("std::bad_alloc", what() of a std::exception, or
// "unknown failure"); call only inside a catch block.
std::string current_exception_text();

// Nesting deeper than this is refused wherever the host reads JSON: the readers and writers of JSON values
// recurse once per level, and a page or a file must not be able to run a thread out of stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses JSON text, refusing nesting deeper than kMaxJsonDepth before any value is built. The error is
// "nested too deeply (more than 512 levels)" or the parser's own description.
std::expected<nlohmann::json, std::string> parse_json_bounded(std::string_view text);

}  // namespace nookpane::shell
