#pragma once
// Argument and reply records of the agent commands; the JSON writers keep the keys in record order.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge.hpp"

namespace nookpane::agents {

// Reply of agent_launch_defaults.
struct AgentLaunchDefaults {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // written as [key, value] lists
    std::optional<std::string> cwd;                        // null when no usable home folder
};

// One entry of agent_session_logs.
struct AgentLogEntry {
    std::string path;
    std::string sessionId;
    std::string cwd;
    std::int64_t createdAt = 0;   // ms since 1970, 0 when absent
    std::int64_t modifiedAt = 0;  // ms since 1970, 0 when earlier
    std::uint64_t size = 0;
};

// One message on an agent session's `onLine` channel.
struct AgentLine {
    std::string id;
    std::string stream;  // "stdout", "stderr" or "exit"
    std::string line;    // without its line end; for "exit" the exit code or "killed"
};

// Decoded arguments of agent_session_open.
struct AgentOpenArgs {
    std::string id;
    std::string program;
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::optional<std::vector<std::pair<std::string, std::string>>> env;
    shell::Channel on_line{0};
};

inline nlohmann::ordered_json to_json(const AgentLaunchDefaults& d) {
    nlohmann::ordered_json j;
    j["program"] = d.program;
    j["args"] = d.args;
    auto env = nlohmann::ordered_json::array();
    for (const auto& [key, value] : d.env) env.push_back(nlohmann::ordered_json::array({key, value}));
    j["env"] = std::move(env);
    j["cwd"] = d.cwd ? nlohmann::ordered_json(*d.cwd) : nlohmann::ordered_json(nullptr);
    return j;
}

inline nlohmann::ordered_json to_json(const AgentLogEntry& e) {
    nlohmann::ordered_json j;
    j["path"] = e.path;
    j["sessionId"] = e.sessionId;
    j["cwd"] = e.cwd;
    j["createdAt"] = e.createdAt;
    j["modifiedAt"] = e.modifiedAt;
    j["size"] = e.size;
    return j;
}

inline nlohmann::ordered_json to_json(const std::vector<AgentLogEntry>& list) {
    auto j = nlohmann::ordered_json::array();
    for (const auto& e : list) j.push_back(to_json(e));
    return j;
}

inline nlohmann::ordered_json to_json(const AgentLine& l) {
    nlohmann::ordered_json j;
    j["id"] = l.id;
    j["stream"] = l.stream;
    j["line"] = l.line;
    return j;
}

}  // namespace nookpane::agents
