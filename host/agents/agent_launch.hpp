#pragma once
// Where the coding agent is found when the user has named no program: the machine is looked at, nothing is
// started or changed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agents/agent_records.hpp"

namespace nookpane::agents {

AgentLaunchDefaults agent_launch_defaults();

// The value of USERPROFILE, else of HOME, each only when set and valid UTF-8; used unchanged, blank or not.
std::optional<std::string> user_home_value();

// The agent's script followed by the arguments that make it speak the protocol on its standard streams.
std::vector<std::string> agent_script_args(const std::filesystem::path& script);

}  // namespace nookpane::agents
