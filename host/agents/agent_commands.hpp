#pragma once
// Plugs the agent command bodies into the application's command table.

#include <memory>

#include "agents/agent_state.hpp"
#include "app/dispatch.hpp"

namespace nookpane::agents {

void register_agent_commands(app::CommandBodies& bodies, std::shared_ptr<AgentState> state);

}  // namespace nookpane::agents
