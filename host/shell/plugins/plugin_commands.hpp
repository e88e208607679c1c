#pragma once
// Each plug-in lists its commands, one handler per name ("read_file" of "plugin:fs|read_file"); the registry
// adds them under the plug-in's prefix, so a name is written once and no plug-in branches on names again.

#include <functional>
#include <string_view>
#include <vector>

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

// Runs one call after the capability check and answers it exactly once through `reply`.
using PluginHandler = std::function<void(const Invocation& call, Responder reply, const CallScopes& scopes)>;
struct PluginCommand {
    std::string_view name;
    PluginHandler run;
};
using PluginCommands = std::vector<PluginCommand>;

// A handler that needs neither the scopes nor anything but the call.
template <class Run>
PluginHandler unscoped(Run run) {
    return [run](const Invocation& call, Responder reply, const CallScopes&) { run(call, std::move(reply)); };
}

PluginCommands app_commands();
PluginCommands board_sync_commands();
PluginCommands dialog_commands();
PluginCommands event_commands();
PluginCommands fs_commands();
PluginCommands opener_commands();
PluginCommands path_commands();
PluginCommands process_commands();
PluginCommands resources_commands();
PluginCommands secrets_commands();
PluginCommands updater_commands();
PluginCommands window_commands();

}  // namespace nookpane::shell::plugin_commands
