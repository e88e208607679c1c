/*
 * Fills the application's command table with the agent bodies. Open, write and kill share one
 * AgentState through the captured shared pointer. The log commands look up the sessions folder
 * afresh on each call and fail with kNoHome when no home directory is found.
 */
#include "agents/agent_commands.hpp"

#include "agents/agent_io.hpp"
#include "agents/agent_launch.hpp"
#include "agents/agent_sessions.hpp"

namespace nookpane::agents {
namespace {

constexpr const char* kNoHome = "cannot locate the user home directory";

}  // namespace

void register_agent_commands(app::CommandBodies& bodies, std::shared_ptr<AgentState> state) {
    bodies.agent_launch_defaults = []() -> app::CommandResult<AgentLaunchDefaults> { return agent_launch_defaults(); };
    bodies.agent_session_open = [state](const AgentOpenArgs& a) -> app::Unit {
        // The channel is copied into the sink because the reader and exit-waiter threads keep
        // calling it after this command returns; each AgentLine goes out as one JSON message.
        shell::Channel channel = a.on_line;
        return agent_session_open(*state, a, [channel](const AgentLine& line) { channel.send(to_json(line)); });
    };
    bodies.agent_session_write = [state](const std::string& id, const std::string& data) -> app::Unit {
        return agent_session_write(*state, id, data);
    };
    // Kill reports success even for an unknown id.
    bodies.agent_session_kill = [state](const std::string& id) -> app::Unit {
        agent_session_kill(*state, id);
        return {};
    };
    bodies.agent_session_logs = []() -> app::CommandResult<std::vector<AgentLogEntry>> {
        auto root = sessions_root();
        if (!root) return std::unexpected(kNoHome);
        return list_session_logs(*root);
    };
    bodies.agent_session_read = [](const std::string& path) -> app::CommandResult<std::string> {
        auto root = sessions_root();
        if (!root) return std::unexpected(kNoHome);
        return read_session_log(*root, path);
    };
}

}  // namespace nookpane::agents
