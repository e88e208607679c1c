#pragma once
// One entry per plug-in, called by dispatch_plugin_command with the command part of the key
// ("read_file" of "plugin:fs|read_file"). Each returns false for a command it does not implement.

#include <string_view>

#include "config/capabilities.hpp"
#include "shell/bridge.hpp"
#include "shell/plugins/fs.hpp"
#include "shell/plugins/scope.hpp"

namespace nookpane::shell::plugin_commands {

// The path variables of this process, worked out once.
const PathVariables& path_variables();

// The path and address patterns of a call's scope rules, with this process's path variables.
struct CallScopes {
    fsplugin::FsContext paths;
    PathScope urls;
};
CallScopes call_scopes(const config::ScopeRules& rules);

bool app(std::string_view command, const Invocation& call, Responder reply);
bool dialog(std::string_view command, const Invocation& call, Responder reply);
bool event(std::string_view command, const Invocation& call, Responder reply);
bool fs(std::string_view command, const Invocation& call, Responder reply, const fsplugin::FsContext& ctx);
bool opener(std::string_view command, const Invocation& call, Responder reply, const fsplugin::FsContext& paths,
            const PathScope& urls);
bool path(std::string_view command, const Invocation& call, Responder reply);
bool process(std::string_view command, const Invocation& call, Responder reply);
bool resources(std::string_view command, const Invocation& call, Responder reply);
bool secrets(std::string_view command, const Invocation& call, Responder reply);
bool window(std::string_view command, const Invocation& call, Responder reply);

}  // namespace nookpane::shell::plugin_commands
