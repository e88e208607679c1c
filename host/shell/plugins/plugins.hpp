#pragma once
// Entry point of the built-in plug-in commands (fs, path, dialog, opener, window, app, event, process,
// resources, secrets). The router calls it after the capability check has passed.

#include "shell/bridge.hpp"
#include "shell/command_registry.hpp"

namespace nookpane::config {
struct ScopeRules;
}

namespace nookpane::shell {

// Adds every plug-in command built here ("plugin:fs|read_file", ...) to the registry.
std::expected<void, std::string> add_plugin_commands(CommandRegistry& registry);

// Runs the plug-in command `call.key` ("plugin:<plugin>|<command>") and answers through `reply`.
// `scopes` are the scope rules the capability check found for this key (fs paths, opener urls/paths).
// Returns false for a key no plug-in here implements; the caller then answers "Command {key} not found".
// Keys the capability tables allow but nothing calls (tray, menu, image) return false as well.
bool dispatch_plugin_command(const Invocation& call, Responder reply, const config::ScopeRules& scopes);

}  // namespace nookpane::shell
