#pragma once
// The process-wide registry of open agent sessions. Created empty at start-up and handed to the shell as
// managed state; the agent commands look sessions up here.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace nookpane::agents {

struct AgentSession;

struct AgentState {
    AgentState() = default;
    AgentState(const AgentState&) = delete;
    AgentState& operator=(const AgentState&) = delete;
    // Closes what is still open (close_all_agent_sessions).
    ~AgentState();

    std::mutex mutex;
    std::map<std::string, std::shared_ptr<AgentSession>> sessions;  // guarded by `mutex`
};

}  // namespace nookpane::agents
