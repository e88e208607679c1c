/*
 * Picks the agent program, arguments, working folder and environment from environment variables
 * and one file check, in a fixed order of preference; nothing is started or changed.
 */
#include "agents/agent_launch.hpp"

#include <cstdlib>
#include <system_error>

#include <glib.h>

#include "agents/agent_io.hpp"

namespace nookpane::agents {
namespace {

std::optional<std::string> env_value(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable, or one that is not valid UTF-8, counts as absent.
    if (v == nullptr || !g_utf8_validate(v, -1, nullptr)) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> non_blank_env(const char* name) {
    auto v = env_value(name);
    if (!v || is_blank(*v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::string> user_home_value() {
    if (auto v = env_value("USERPROFILE")) return v;
    return env_value("HOME");
}

std::vector<std::string> agent_script_args(const std::filesystem::path& script) {
    return {path_utf8(script), "--profile", "acp"};
}

AgentLaunchDefaults agent_launch_defaults() {
    AgentLaunchDefaults d;
    // The home folder becomes the working folder only when it is not blank; otherwise cwd stays
    // empty and is written as null.
    if (auto home = user_home_value(); home && !is_blank(*home)) d.cwd = *home;
    d.env = {{"ELECTRON_RUN_AS_NODE", "1"}};

    auto node = non_blank_env("DSH_NODE_EXECUTABLE");
    auto install = non_blank_env("DSH_INSTALL_DIR");
    // Both variables must be set and non-blank; either one alone falls through to the next choice.
    if (node && install) {
        d.program = *node;
        d.args = agent_script_args(std::filesystem::path(*install) / "lib" / "bin.js");
        return d;
    }
    if (auto local = env_value("LOCALAPPDATA")) {
        const auto app = std::filesystem::path(*local) / "Programs" / "DeepSeek Harness";
        const auto exe = app / "DeepSeek Harness.exe";
        std::error_code ec;
        // An error while checking counts as not found, so the search falls through instead of
        // failing.
        if (std::filesystem::exists(exe, ec) && !ec) {
            d.program = path_utf8(exe);
            d.args = agent_script_args(app / "resources" / "app.asar" / "dsh" / "node_modules" / "@deepseek-ai" / "dsh" /
                                       "lib" / "bin.js");
            return d;
        }
    }
    // Last resort: a bare program name with the protocol arguments and no script path.
    d.program = "dsh";
    d.args = {"--profile", "acp"};
    return d;
}

}  // namespace nookpane::agents
