#include "app/command_router.hpp"

#include <utility>

namespace nookpane::app {

void route_command(const CommandRouter& router, shell::Invocation call, ReplySink reply,
                   const PluginDispatch& plugins) {
    auto grants = config::check_command(router.tables, call.key, call.window_label, call.origin);
    if (!grants) return reply(std::unexpected(std::move(grants.error())));

    const std::string not_found = "Command " + call.key + " not found";
    if (!call.key.starts_with("plugin:")) {
        // The reply sink is copied: when the name is not one of the thirty the dispatcher has not answered.
        if (!dispatch_command(router.bodies, router.runtime, std::move(call), reply))
            reply(std::unexpected(not_found));
        return;
    }
    const config::ScopeRules scopes = config::scopes_for(router.tables, call.key, *grants);
    if (!plugins(call, scopes)) reply(std::unexpected(not_found));
}

}  // namespace nookpane::app
