/*
 * Checks each call against the capability tables, finds its handler in the registry and runs it
 * with the scope rules that its grants yield. Each failure on the way rejects the call, so every
 * call is answered once.
 */
#include "app/command_router.hpp"

#include <utility>

namespace nookpane::app {

void route_command(const CommandRouter& router, shell::Invocation call, shell::Responder reply) {
    auto grants = config::check_command(router.tables, call.key, call.window_label, call.origin);
    if (!grants) return reply.reject(std::move(grants.error()));

    const shell::RegisteredHandler* handler = router.registry.find(call.key);
    if (!handler) return reply.reject("Command " + call.key + " not found");
    // Keys with no plug-in part get empty scope rules; only plug-in keys look up scopes for the
    // grants found.
    const config::ScopeRules scopes = config::plugin_of_key(call.key).empty()
                                          ? config::ScopeRules{}
                                          : config::scopes_for(router.tables, call.key, *grants);
    // Only a throw on this thread becomes a rejection here. Work that a handler sends to the
    // blocking pool answers through its own guard.
    try {
        (*handler)(call, reply, scopes);
    } catch (...) {
        reply.reject(call.key + " failed: " + shell::current_exception_text());
    }
}

}  // namespace nookpane::app
