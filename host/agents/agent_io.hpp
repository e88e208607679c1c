#pragma once
// Agent programs run as child processes with piped standard streams: the page writes to an agent's input,
// receives every output line, learns when it ends and can stop it. The host moves bytes in and lines out and
// knows nothing of what the agent speaks.

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "agents/agent_records.hpp"
#include "agents/agent_state.hpp"
#include "shell/owners.hpp"

namespace nookpane::agents {

// Receives the lines of one session, from its reader and exit-waiter threads; each call is one message.
using LineSink = std::function<void(const AgentLine&)>;

struct AgentSession {
    // Set by kill and shutdown; the session's exit waiter polls it and then stops the process.
    std::shared_ptr<std::atomic<bool>> closed;
    shell::UniqueFd stdin_fd;
    // Writes to one agent go one after another; the registry lock is not held across a write, so that a stop
    // never waits behind an agent that has stopped reading.
    std::mutex write_mutex;
};

inline constexpr std::size_t kMaxAgentArgs = 64;
inline constexpr std::size_t kMaxAgentArgBytes = 4096;
inline constexpr std::size_t kMaxAgentEnvPairs = 32;

std::expected<void, std::string> agent_session_open(AgentState& state, const AgentOpenArgs& args, LineSink sink);
std::expected<void, std::string> agent_session_write(AgentState& state, const std::string& id, std::string_view data);
// Succeeds also for an unknown id; the process is stopped by its exit waiter within one poll interval.
void agent_session_kill(AgentState& state, const std::string& id);
// At shutdown: marks every open session closed without waiting for its process.
void close_all_agent_sessions(AgentState& state);

// True when `text` is empty or only Unicode white space.
bool is_blank(std::string_view text);

// The system's text for an error code, then " (os error N)".
std::string os_error_text(int code);

// A path as UTF-8 text, every byte that is not UTF-8 replaced by U+FFFD.
std::string path_utf8(const std::filesystem::path& path);

}  // namespace nookpane::agents
