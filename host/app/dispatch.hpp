#pragma once
// The thirty application commands: their entries in the command registry, argument decoding, the kinds that
// decide which thread runs a body, and the reply forms. Bodies belong to their subsystems and are plugged into `CommandBodies` at start-up
// (`register_board_commands(bodies)` and the like, each in its own folder); a slot left empty answers
// "{name}: not available yet".

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agents/agent_records.hpp"
#include "board/board_records.hpp"
#include "imaging/imaging_records.hpp"
#include "net/net_records.hpp"
#include "shell/bridge.hpp"
#include "shell/command_args.hpp"
#include "shell/command_registry.hpp"

namespace nookpane::app {

template <class T>
using CommandResult = std::expected<T, std::string>;
using Unit = CommandResult<void>;
using shell::RawBytes;

// Decoded arguments of board_zip_save.
struct BoardSaveArgs {
    std::string source;
    std::string target;
    std::string scene;
    std::string meta;
    std::string manifest;
    std::vector<board::BoardSaveAsset> assets;
    std::vector<std::string> removed;
};

// One slot per command. Which thread calls a body:
//  - UI thread: every body not named below; keep them short.
//  - a worker of the blocking pool, several at once: the asynchronous commands (board_zip_*, design_thumbnail,
//    rasterize_image_file, fetch_url_*, ai_chat_completions_stream, submit_clipboard_png) and the commands that
//    may wait on something outside (ai_chat_completions, get_clipboard_text, get_clipboard_files,
//    get_clipboard_png). GTK calls from these go through shell::run_on_ui_thread and are waited for there.
//  - a worker, one call after another in call order: agent_session_write (bytes to an agent keep their order).
// A body that throws is answered with the command's task-failure text (asynchronous commands) or
// "{name} failed: {cause}"; it never takes the host down. Agent bodies capture the shared AgentState themselves.
struct CommandBodies {
    std::function<CommandResult<std::string>()> install_kind;
    std::function<Unit(const std::string& url, bool new_tab)> open_external_url;
    std::function<CommandResult<std::string>(const std::string& name, const std::string& contents)> perf_save_report;
    std::function<Unit()> begin_window_drag;
    // The PNG file's bytes; the dispatcher writes them as a JSON array of numbers.
    std::function<CommandResult<RawBytes>(const std::string& path)> get_file_icon;

    std::function<Unit(const std::string& text)> set_clipboard_text;
    std::function<CommandResult<std::string>()> get_clipboard_text;
    std::function<Unit(const std::vector<std::string>& paths)> set_clipboard_files;
    std::function<CommandResult<std::vector<std::string>>()> get_clipboard_files;
    std::function<Unit(const std::string& path)> set_clipboard_png;
    std::function<CommandResult<RawBytes>()> get_clipboard_png;
    std::function<CommandResult<std::uint64_t>()> claim_clipboard_image;
    std::function<Unit(std::uint64_t generation, const std::string& path)> submit_clipboard_png;
    std::function<Unit(std::uint64_t generation)> cancel_clipboard_image;

    std::function<CommandResult<board::BoardSaveResult>(const BoardSaveArgs& args)> board_zip_save;
    std::function<CommandResult<board::BoardIndex>(const std::string& path)> board_zip_index;
    std::function<CommandResult<RawBytes>(const std::string& path, const std::string& name)> board_zip_asset;

    std::function<CommandResult<std::optional<imaging::DesignThumbnail>>(const std::string& path,
                                                                         std::optional<std::uint32_t> max_edge)>
        design_thumbnail;
    std::function<CommandResult<RawBytes>(const std::string& path, const std::optional<std::string>& hint_ext)>
        rasterize_image_file;

    std::function<CommandResult<RawBytes>(const net::FetchArgs& args)> fetch_url_bytes;
    std::function<CommandResult<std::string>(const net::FetchArgs& args)> fetch_url_text;
    std::function<Unit(const std::string& token)> cancel_url_fetch;
    std::function<CommandResult<std::string>(const net::AiChatRequest& request)> ai_chat_completions;
    std::function<CommandResult<net::AiChatResult>(const net::AiChatRequest& request, shell::Channel on_event)>
        ai_chat_completions_stream;

    std::function<CommandResult<agents::AgentLaunchDefaults>()> agent_launch_defaults;
    std::function<Unit(const agents::AgentOpenArgs& args)> agent_session_open;
    std::function<Unit(const std::string& id, const std::string& data)> agent_session_write;
    std::function<Unit(const std::string& id)> agent_session_kill;
    std::function<CommandResult<std::vector<agents::AgentLogEntry>>()> agent_session_logs;
    std::function<CommandResult<std::string>(const std::string& path)> agent_session_read;
};

// Runs blocking work in the order it was queued, one job at a time, on the blocking pool.
class SerialLane {
public:
    using Runner = std::function<void(std::function<void()>)>;
    explicit SerialLane(Runner run_blocking);
    void post(std::function<void()> job);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// What the dispatcher needs of the shell: the blocking pool, and the lane for ordered agent writes.
struct DispatchRuntime {
    std::function<void(std::function<void()>)> run_blocking;
    std::shared_ptr<SerialLane> agent_write_lane;
};

// The one answer to a call: a reply, or the error text the page's promise rejects with.
using Outcome = std::expected<shell::Reply, std::string>;
using ReplySink = std::function<void(Outcome)>;

// Adds the thirty application commands to the registry, each decoding its arguments and running its body from
// `bodies` on the thread its kind names.
std::expected<void, std::string> add_app_commands(shell::CommandRegistry& registry,
                                                  std::shared_ptr<const CommandBodies> bodies, DispatchRuntime runtime);

// True when `name` is one of the thirty, by exact byte comparison; no folding or trimming.
bool is_app_command(std::string_view name);

// Runs one application command as the registry does: true when `name` is one of the thirty; the call is then
// answered exactly once through `reply` — before this returns for synchronous commands and argument errors,
// later from a worker otherwise. False for any other name; nothing is answered.
bool dispatch_command(const CommandBodies& bodies, const DispatchRuntime& runtime, shell::Invocation call,
                      ReplySink reply);

}  // namespace nookpane::app
