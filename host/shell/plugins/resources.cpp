#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/resource_table.hpp"

namespace nookpane::shell::plugin_commands {

namespace {

void close_one(const Invocation& call, Responder reply) {
    auto rid = plugin_args::number(call, "rid");
    if (!rid) return reply.reject(rid.error());
    // Closing what is already gone is harmless: the page closes objects when it is done with them.
    if (*rid <= UINT32_MAX) close_resource(static_cast<ResourceId>(*rid));
    reply.resolve(nlohmann::json(nullptr));
}

}  // namespace

PluginCommands resources_commands() { return {{"close", unscoped(close_one)}}; }

}  // namespace nookpane::shell::plugin_commands
