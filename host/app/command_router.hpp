#pragma once
// The bridge's command handler: every call passes the capability check first; an application command then goes
// to `dispatch_command`, a plug-in command to the plug-ins with the scope rules that apply to it.

#include <functional>
#include <memory>

#include "app/dispatch.hpp"
#include "config/capabilities.hpp"
#include "shell/bridge.hpp"

namespace nookpane::app {

struct CommandRouter {
    config::CapabilityTables tables;
    CommandBodies bodies;
    DispatchRuntime runtime;
};

// Runs a plug-in command; false when no plug-in here implements the key.
using PluginDispatch = std::function<bool(const shell::Invocation& call, const config::ScopeRules& scopes)>;

// Routes one call and answers it exactly once: "Command {key} not allowed by ACL" when no grant matches,
// "Command {key} not found" when neither the dispatcher nor a plug-in knows the key.
void route_command(const CommandRouter& router, shell::Invocation call, ReplySink reply,
                   const PluginDispatch& plugins);

// The dispatcher's runtime on the shell's blocking pool.
DispatchRuntime shell_dispatch_runtime();

// Every command body the subsystems offer (command_bodies.cpp holds one register call per subsystem).
CommandBodies build_command_bodies();

// The router of the running program: these tables, every body, the shell's blocking pool.
std::shared_ptr<const CommandRouter> make_command_router(config::CapabilityTables tables);

// The handler to install with shell::set_command_handler; plug-in commands go to shell::dispatch_plugin_command.
shell::CommandHandler make_command_handler(std::shared_ptr<const CommandRouter> router);

}  // namespace nookpane::app
