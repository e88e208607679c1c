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

std::expected<shell::CommandRegistry, std::string> build_command_registry(std::shared_ptr<const CommandBodies> bodies,
                                                                          DispatchRuntime runtime) {
    shell::CommandRegistry registry;
    if (auto added = add_app_commands(registry, std::move(bodies), std::move(runtime)); !added)
        return std::unexpected(added.error());
    if (auto added = shell::add_plugin_commands(registry); !added) return std::unexpected(added.error());
    return registry;
}

shell::CommandHandler make_command_handler(std::shared_ptr<const CommandRouter> router) {
    return [router = std::move(router)](shell::Invocation call, shell::Responder responder) {
        route_command(*router, std::move(call), std::move(responder));
    };
}

}  // namespace nookpane::app
