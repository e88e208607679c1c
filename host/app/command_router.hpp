#pragma once
// The bridge's command handler: every call passes the capability check first, then goes to its entry in the one
// command registry (application and plug-in commands alike), with the scope rules the check found.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/dispatch.hpp"
#include "config/capabilities.hpp"
#include "shell/bridge.hpp"
#include "shell/command_registry.hpp"

namespace nookpane::app {

struct CommandRouter {
    config::CapabilityTables tables;
    shell::CommandRegistry registry;
};

// Routes one call and answers it exactly once: "Command {key} not allowed by ACL" when no grant matches,
// "Command {key} not found" when the registry has no entry for the key, "{key} failed: {cause}" when a handler
// throws on this thread.
void route_command(const CommandRouter& router, shell::Invocation call, shell::Responder reply);

// The dispatcher's runtime on the shell's blocking pool.
DispatchRuntime shell_dispatch_runtime();

// Every command body the subsystems offer (command_bodies.cpp holds one register call per subsystem). Commands
// that take paths keep to the fs plug-in's scope in these tables.
CommandBodies build_command_bodies(const config::CapabilityTables& tables);

// The registry of the running program: the application commands over `bodies` and every plug-in command.
// A name registered twice is an error.
std::expected<shell::CommandRegistry, std::string> build_command_registry(std::shared_ptr<const CommandBodies> bodies,
                                                                          DispatchRuntime runtime);

// The router of the running program: these tables, every body, the shell's blocking pool.
std::expected<std::shared_ptr<const CommandRouter>, std::string> make_command_router(config::CapabilityTables tables);

// The handler to install with shell::set_command_handler.
shell::CommandHandler make_command_handler(std::shared_ptr<const CommandRouter> router);

}  // namespace nookpane::app
