/*
 * Decodes and runs the application commands. Each entry of kAppCommands pairs a name with a Kind
 * and a decoder, and add_app_commands turns every entry into a registry handler that calls
 * run_app_command. run_app_command reads the arguments through the entry's decoder, which binds
 * them and a copy of the body slot into a Prepared closure. It then runs that closure on the
 * calling thread, on the blocking pool or on the shared SerialLane, as the kind says. to_outcome
 * turns the body's result into a Reply or error text, and run_guarded turns a throw into failure
 * text, so each call ends in one call of its ReplySink.
 */
#include "app/dispatch.hpp"

#include <deque>
#include <mutex>
#include <type_traits>

// Decoders of the records the application commands take.
namespace nookpane::shell {

// read_text_record gives the fields in the order of its key list, so index 0 is name and 1 is
// path. Changing one list without the other swaps fields. A decoding error is passed on unchanged.
template <>
struct ArgDecoder<board::BoardSaveAsset> {
    static std::expected<board::BoardSaveAsset, std::string> read(const nlohmann::json& v) {
        auto f = read_text_record(v, "BoardSaveAsset", {"name", "path"});
        if (!f) return std::unexpected(std::move(f.error()));
        return board::BoardSaveAsset{std::move((*f)[0]), std::move((*f)[1])};
    }
};

// Indices follow the key list: 0 url, 1 apiKey, 2 bodyJson.
template <>
struct ArgDecoder<net::AiChatRequest> {
    static std::expected<net::AiChatRequest, std::string> read(const nlohmann::json& v) {
        auto f = read_text_record(v, "AiChatRequest", {"url", "apiKey", "bodyJson"});
        if (!f) return std::unexpected(std::move(f.error()));
        return net::AiChatRequest{std::move((*f)[0]), std::move((*f)[1]), std::move((*f)[2])};
    }
};

}  // namespace nookpane::shell

namespace nookpane::app {
namespace {

using Json = nlohmann::json;
using shell::ArgReader;

// ---- Bodies and replies -----------------------------------------------------------------------------------------

using Prepared = std::function<Outcome()>;
using PrepareResult = std::expected<Prepared, std::string>;

// Chooses the reply form by type at compile time, and a body's error passes through untouched.
// void becomes JSON null, and RawBytes go as a byte reply. JSON, strings, numbers and string lists
// are wrapped as JSON, and any other record goes through its to_json. For example,
// claim_clipboard_image's uint64 becomes a JSON number, and board_zip_index's BoardIndex becomes
// an object.
template <class T>
Outcome to_outcome(CommandResult<T> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (std::is_void_v<T>) {
        return shell::Reply{Json(nullptr)};
    } else if constexpr (std::is_same_v<T, RawBytes>) {
        return shell::Reply{std::move(*result)};
    } else if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, std::string> || std::is_arithmetic_v<T> ||
                         std::is_same_v<T, std::vector<std::string>>) {
        return shell::Reply{Json(std::move(*result))};
    } else {
        return shell::Reply{to_json(*result)};  // the record's own writer, keys in record order
    }
}

// Binds decoded arguments to a body slot; an empty slot answers that the command is not there yet.
template <class Body, class... A>
Prepared bind_body(std::string_view name, const Body& body, A... args) {
    // `name` views a literal from kAppCommands, so the closure may keep it. The error is made when
    // the Prepared runs, not while decoding. An empty slot therefore still answers on the thread
    // its kind names.
    if (!body) return [name]() -> Outcome { return std::unexpected(std::string(name) + ": not available yet"); };
    // Decoded arguments are moved into the closure, and the body sees them as lvalues through its
    // const-reference parameters. The copied std::function keeps the closure independent of the
    // CommandBodies it came from.
    return [body, ... args = std::move(args)]() mutable -> Outcome { return to_outcome(body(args...)); };
}

// Declares `var` from `expr` and returns its error from the enclosing decoder at once. The first
// bad argument is therefore the one reported, and later arguments are never read.
#define NOOKPANE_ARG(var, expr)                                 \
    auto var = (expr);                                          \
    if (!var) return std::unexpected(std::move(var.error()))

// Picks where run_app_command runs the Prepared. Only async also moves the decoding off the
// calling thread.
enum class Kind {
    sync,            // decoded and run on the UI thread
    blocking,        // decoded on the UI thread, run on the blocking pool (may wait on something outside)
    blocking_serial, // as blocking, one after another in call order
    async,           // moved into a task: decoded and run on the blocking pool
};

// One application command: its name, which thread runs it, and its decoder, which reads the arguments and
// binds them to the command's body.
struct AppCommand {
    std::string_view name;
    Kind kind;
    // Empty for every kind but async; run_guarded reads it only for async commands.
    std::string_view task_failure;  // asynchronous commands: the text before the failure's description
    // A captureless lambda that reads the call's arguments through the ArgReader. It returns
    // either the bound body or the text of the first argument error.
    PrepareResult (*decode)(const CommandBodies&, const ArgReader&);
};

using B = const CommandBodies&;
using A = const ArgReader&;

// Thirty entries, found by exact name. The literal passed to bind_body repeats the entry's name
// and is the one used in the "not available yet" text. registry.add in add_app_commands is where a
// name registered twice becomes an error.
const AppCommand kAppCommands[] = {
    {"install_kind", Kind::sync, {}, [](B b, A) -> PrepareResult { return bind_body("install_kind", b.install_kind); }},
    {"open_external_url", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(url, a.required<std::string>("url"));
         NOOKPANE_ARG(new_tab, a.optional<bool>("newTab"));
         // A missing newTab means false.
         return bind_body("open_external_url", b.open_external_url, std::move(*url), new_tab->value_or(false));
     }},
    {"perf_save_report", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(name, a.required<std::string>("name"));
         NOOKPANE_ARG(contents, a.required<std::string>("contents"));
         return bind_body("perf_save_report", b.perf_save_report, std::move(*name), std::move(*contents));
     }},
    {"begin_window_drag", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("begin_window_drag", b.begin_window_drag); }},
    {"get_file_icon", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         // The one byte reply that travels as a JSON array of the PNG's byte values.
         std::function<CommandResult<Json>(const std::string&)> as_numbers;
         // The wrapper is made only for a filled slot. Wrapping an empty one would give a
         // non-empty function, and the call would never answer "not available yet".
         if (b.get_file_icon)
             as_numbers = [icon = b.get_file_icon](const std::string& p) -> CommandResult<Json> {
                 auto png = icon(p);
                 if (!png) return std::unexpected(std::move(png.error()));
                 auto list = Json::array();
                 // Each byte becomes one JSON number; for example the bytes 1, 2, 255 reply as
                 // [1,2,255].
                 list.get_ref<Json::array_t&>().reserve(png->size());
                 for (std::uint8_t byte : *png) list.push_back(byte);
                 return list;
             };
         return bind_body("get_file_icon", as_numbers, std::move(*path));
     }},
    {"set_clipboard_text", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(text, a.required<std::string>("text"));
         return bind_body("set_clipboard_text", b.set_clipboard_text, std::move(*text));
     }},
    {"get_clipboard_text", Kind::blocking, {},
     [](B b, A) -> PrepareResult { return bind_body("get_clipboard_text", b.get_clipboard_text); }},
    {"set_clipboard_files", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(paths, a.required<std::vector<std::string>>("paths"));
         return bind_body("set_clipboard_files", b.set_clipboard_files, std::move(*paths));
     }},
    {"get_clipboard_files", Kind::blocking, {},
     [](B b, A) -> PrepareResult { return bind_body("get_clipboard_files", b.get_clipboard_files); }},
    {"set_clipboard_png", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("set_clipboard_png", b.set_clipboard_png, std::move(*path));
     }},
    {"get_clipboard_png", Kind::blocking, {},
     [](B b, A) -> PrepareResult { return bind_body("get_clipboard_png", b.get_clipboard_png); }},
    {"claim_clipboard_image", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("claim_clipboard_image", b.claim_clipboard_image); }},
    {"submit_clipboard_png", Kind::async, "clipboard submit task failed: ",
     [](B b, A a) -> PrepareResult {
         // generation is read as an unsigned 64-bit value. A missing or non-fitting value ends
         // decoding with the reader's error.
         NOOKPANE_ARG(generation, a.required<std::uint64_t>("generation"));
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("submit_clipboard_png", b.submit_clipboard_png, *generation, std::move(*path));
     }},
    {"cancel_clipboard_image", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(generation, a.required<std::uint64_t>("generation"));
         return bind_body("cancel_clipboard_image", b.cancel_clipboard_image, *generation);
     }},
    {"board_zip_save", Kind::async, "board save task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(source, a.required<std::string>("source"));
         NOOKPANE_ARG(target, a.required<std::string>("target"));
         NOOKPANE_ARG(scene, a.required<std::string>("scene"));
         NOOKPANE_ARG(meta, a.required<std::string>("meta"));
         NOOKPANE_ARG(manifest, a.required<std::string>("manifest"));
         // Each array element goes through the ArgDecoder<BoardSaveAsset> specialisation above.
         NOOKPANE_ARG(assets, a.required<std::vector<board::BoardSaveAsset>>("assets"));
         NOOKPANE_ARG(removed, a.required<std::vector<std::string>>("removed"));
         return bind_body("board_zip_save", b.board_zip_save,
                     BoardSaveArgs{std::move(*source), std::move(*target), std::move(*scene), std::move(*meta),
                                   std::move(*manifest), std::move(*assets), std::move(*removed)});
     }},
    {"board_zip_index", Kind::async, "board index task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("board_zip_index", b.board_zip_index, std::move(*path));
     }},
    {"board_zip_asset", Kind::async, "board asset task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         NOOKPANE_ARG(name, a.required<std::string>("name"));
         return bind_body("board_zip_asset", b.board_zip_asset, std::move(*path), std::move(*name));
     }},
    {"design_thumbnail", Kind::async, "thumbnail task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         NOOKPANE_ARG(max_edge, a.optional<std::uint32_t>("maxEdge"));
         // A missing maxEdge reaches the body as an empty optional.
         return bind_body("design_thumbnail", b.design_thumbnail, std::move(*path), *max_edge);
     }},
    {"rasterize_image_file", Kind::async, "rasterize task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         NOOKPANE_ARG(hint, a.optional<std::string>("hintExt"));
         return bind_body("rasterize_image_file", b.rasterize_image_file, std::move(*path), std::move(*hint));
     }},
    {"fetch_url_bytes", Kind::async, "fetch task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(url, a.required<std::string>("url"));
         NOOKPANE_ARG(referer, a.optional<std::string>("referer"));
         // token is optional here, while cancel_url_fetch requires one.
         NOOKPANE_ARG(token, a.optional<std::string>("token"));
         return bind_body("fetch_url_bytes", b.fetch_url_bytes,
                     net::FetchArgs{std::move(*url), std::move(*referer), std::move(*token)});
     }},
    {"fetch_url_text", Kind::async, "fetch task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(url, a.required<std::string>("url"));
         NOOKPANE_ARG(referer, a.optional<std::string>("referer"));
         NOOKPANE_ARG(token, a.optional<std::string>("token"));
         return bind_body("fetch_url_text", b.fetch_url_text,
                     net::FetchArgs{std::move(*url), std::move(*referer), std::move(*token)});
     }},
    {"cancel_url_fetch", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(token, a.required<std::string>("token"));
         return bind_body("cancel_url_fetch", b.cancel_url_fetch, std::move(*token));
     }},
    // Waits on the network for the whole exchange, so it answers from a worker and the window stays live.
    {"ai_chat_completions", Kind::blocking, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(request, a.required<net::AiChatRequest>("request"));
         return bind_body("ai_chat_completions", b.ai_chat_completions, std::move(*request));
     }},
    {"ai_chat_completions_stream", Kind::async, "AI stream task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(request, a.required<net::AiChatRequest>("request"));
         // The channel is copied into the body call, so the body can send events from the pool
         // while the call is still open.
         NOOKPANE_ARG(on_event, a.channel("onEvent"));
         return bind_body("ai_chat_completions_stream", b.ai_chat_completions_stream, std::move(*request), *on_event);
     }},
    {"agent_launch_defaults", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("agent_launch_defaults", b.agent_launch_defaults); }},
    {"agent_session_open", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(id, a.required<std::string>("id"));
         NOOKPANE_ARG(program, a.required<std::string>("program"));
         NOOKPANE_ARG(args, a.required<std::vector<std::string>>("args"));
         NOOKPANE_ARG(cwd, a.optional<std::string>("cwd"));
         // The extra parentheses keep the comma inside the template argument from splitting the
         // macro's arguments.
         NOOKPANE_ARG(env, (a.optional<std::vector<std::pair<std::string, std::string>>>("env")));
         NOOKPANE_ARG(on_line, a.channel("onLine"));
         return bind_body("agent_session_open", b.agent_session_open,
                     agents::AgentOpenArgs{std::move(*id), std::move(*program), std::move(*args), std::move(*cwd),
                                           std::move(*env), *on_line});
     }},
    // Writing to an agent that stops reading must not freeze the window; writes keep their call order.
    {"agent_session_write", Kind::blocking_serial, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(id, a.required<std::string>("id"));
         NOOKPANE_ARG(data, a.required<std::string>("data"));
         return bind_body("agent_session_write", b.agent_session_write, std::move(*id), std::move(*data));
     }},
    {"agent_session_kill", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(id, a.required<std::string>("id"));
         return bind_body("agent_session_kill", b.agent_session_kill, std::move(*id));
     }},
    {"agent_session_logs", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("agent_session_logs", b.agent_session_logs); }},
    {"agent_session_read", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("agent_session_read", b.agent_session_read, std::move(*path));
     }},
};

#undef NOOKPANE_ARG

// A linear scan with exact comparison; the first entry whose name matches wins.
const AppCommand* find_app_command(std::string_view name) {
    for (const AppCommand& command : kAppCommands)
        if (command.name == name) return &command;
    return nullptr;
}

// Runs a prepared body; a body that throws answers a failure text instead of taking the host down.
Outcome run_guarded(const AppCommand& command, Prepared& run) {
    // Example: board_zip_save throwing "disk full" answers "board save task failed: disk full";
    // perf_save_report throwing it answers "perf_save_report failed: disk full".
    try {
        return run();
    } catch (...) {
        if (command.kind == Kind::async)
            return std::unexpected(std::string(command.task_failure) + shell::current_exception_text());
        return std::unexpected(std::string(command.name) + " failed: " + shell::current_exception_text());
    }
}

// Decoding runs in the task for async kinds and on the calling thread for the others. Either way
// `reply` is called exactly once.
void run_app_command(const AppCommand& command, const CommandBodies& bodies, const DispatchRuntime& runtime,
                     shell::Invocation call, ReplySink reply) {
    if (command.kind == Kind::async) {
        // The task decodes its own arguments, so even an argument error is answered after this returns. The body
        // slot is copied with the rest of the call: the task needs nothing that this frame owns.
        runtime.run_blocking([&command, bodies, call = std::move(call), reply = std::move(reply)]() mutable {
            ArgReader args(call, ArgReader::Payload::refuses_keys);
            auto prepared = command.decode(bodies, args);
            if (!prepared) return reply(std::unexpected(std::move(prepared.error())));
            reply(run_guarded(command, *prepared));
        });
        return;
    }

    // Non-async commands decode here. An argument error is therefore answered before dispatch
    // returns, and no pool work starts.
    ArgReader args(call, ArgReader::Payload::refuses_keys);
    auto prepared = command.decode(bodies, args);
    if (!prepared) return reply(std::unexpected(std::move(prepared.error())));
    // Kind::async was handled and returned above, so its case does nothing.
    switch (command.kind) {
        case Kind::sync:
            reply(run_guarded(command, *prepared));
            break;
        case Kind::blocking:
            // The task owns the bound body and the reply sink. The pool may run several of these
            // at once and in any order.
            runtime.run_blocking([&command, run = std::move(*prepared), reply = std::move(reply)]() mutable {
                reply(run_guarded(command, run));
            });
            break;
        case Kind::blocking_serial:
            // Every blocking_serial command shares this one lane. agent_session_write calls
            // therefore run in arrival order across all agent ids, not per id.
            runtime.agent_write_lane->post([&command, run = std::move(*prepared), reply = std::move(reply)]() mutable {
                reply(run_guarded(command, run));
            });
            break;
        case Kind::async:
            break;
    }
}

}  // namespace

// Shared by the SerialLane and its drain task through a shared_ptr, so a running drain keeps its
// queue alive on its own.
struct SerialLane::State {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;  // guarded by `mutex`
    // True from the moment a drain is scheduled until it finds the queue empty, so at most one
    // drain task exists at a time.
    bool draining = false;                   // guarded by `mutex`
    Runner run_blocking;
};

SerialLane::SerialLane(Runner run_blocking) : state_(std::make_shared<State>()) {
    state_->run_blocking = std::move(run_blocking);
}

// Example: post(A) queues A and starts a drain. post(B) while A runs only queues B, and the drain
// runs B after A.
void SerialLane::post(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
        if (state_->draining) return;
        // The flag is set under the lock, but run_blocking is called after the lock is released,
        // so the runner never starts while the mutex is held.
        state_->draining = true;
    }
    state_->run_blocking([state = state_] {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(state->mutex);
                // The empty check and the clearing of `draining` happen under one lock. A post
                // that arrives right after sees false and starts a new drain, so no job is left in
                // the queue.
                if (state->jobs.empty()) {
                    state->draining = false;
                    return;
                }
                next = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            try {
                // Jobs run outside the lock, so posts from other threads never wait on a running
                // job.
                next();
            } catch (...) {
                // Each job answers its own call; one that throws must not stall the writes queued behind it.
            }
        }
    });
}

// Scans the same table that dispatch_command uses.
bool is_app_command(std::string_view name) { return find_app_command(name) != nullptr; }

bool dispatch_command(const CommandBodies& bodies, const DispatchRuntime& runtime, shell::Invocation call,
                      ReplySink reply) {
    const AppCommand* command = find_app_command(call.key);
    // Other names return false without calling `reply` or touching the call.
    if (!command) return false;
    run_app_command(*command, bodies, runtime, std::move(call), std::move(reply));
    return true;
}

// Stops at the first name the registry refuses and returns its error. Entries added before that
// stay in the registry.
std::expected<void, std::string> add_app_commands(shell::CommandRegistry& registry,
                                                  std::shared_ptr<const CommandBodies> bodies,
                                                  DispatchRuntime runtime) {
    for (const AppCommand& command : kAppCommands) {
        // Each handler keeps a copy of the bodies pointer and of the runtime. Every copy points to
        // the same SerialLane, so the order of serial commands holds across handlers. The handler
        // ignores the scope rules.
        auto handler = [&command, bodies, runtime](const shell::Invocation& call, shell::Responder reply,
                                                   const config::ScopeRules&) {
            // The call is copied into run_app_command. The sink maps a value to resolve and an
            // error to reject, so the Responder is used once.
            run_app_command(command, *bodies, runtime, call, [reply](Outcome outcome) {
                if (outcome) reply.resolve(std::move(*outcome));
                else reply.reject(std::move(outcome.error()));
            });
        };
        // Returns the registry's error as it is.
        if (auto added = registry.add(std::string(command.name), std::move(handler)); !added) return added;
    }
    return {};
}

}  // namespace nookpane::app
