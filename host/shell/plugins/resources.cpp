#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/resource_table.hpp"

namespace nookpane::shell::plugin_commands {

bool resources(std::string_view command, const Invocation& call, Responder reply) {
    if (command != "close") return false;
    auto rid = plugin_args::number(call, "rid");
    if (!rid) return reply.reject(rid.error()), true;
    // Closing what is already gone is harmless: the page closes objects when it is done with them.
    if (*rid <= UINT32_MAX) close_resource(static_cast<ResourceId>(*rid));
    reply.resolve(nlohmann::json(nullptr));
    return true;
}

}  // namespace nookpane::shell::plugin_commands
