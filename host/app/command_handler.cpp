// The glue between the router and the shell's transport, apart from the router so that the router can be
// tested without a running shell.
#include "app/command_router.hpp"
#include "shell/plugins/plugins.hpp"

namespace nookpane::app {

DispatchRuntime shell_dispatch_runtime() {
    DispatchRuntime runtime;
    runtime.run_blocking = [](std::function<void()> work) { shell::run_blocking(std::move(work)); };
    runtime.agent_write_lane = std::make_shared<SerialLane>(runtime.run_blocking);
    return runtime;
}

shell::CommandHandler make_command_handler(std::shared_ptr<const CommandRouter> router) {
    return [router = std::move(router)](shell::Invocation call, shell::Responder responder) {
        ReplySink reply = [responder](Outcome outcome) {
            if (outcome) responder.resolve(std::move(*outcome));
            else responder.reject(std::move(outcome.error()));
        };
        PluginDispatch plugins = [&responder](const shell::Invocation& c, const config::ScopeRules& scopes) {
            return shell::dispatch_plugin_command(c, responder, scopes);
        };
        route_command(*router, std::move(call), std::move(reply), plugins);
    };
}

}  // namespace nookpane::app
