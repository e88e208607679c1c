// The event plug-in. The page keeps its own listeners (bridge bootstrap `listen`), so listen and unlisten only
// acknowledge; emit reaches every listener through the bridge.

#include <atomic>

#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

// Letters, digits, "-", "/", ":" and "_", as event names are used across the page and the host.
bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
                  c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool event(std::string_view command, const Invocation& call, Responder reply) {
    namespace a = plugin_args;
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") return false;
    auto name = a::string(call, "event");
    if (!name) return reply.reject(name.error()), true;
    if (!valid_event_name(*name))
        return reply.reject("invalid event name `" + *name +
                            "`: only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed"),
               true;
    if (command == "listen") {
        static std::atomic<std::uint64_t> next{1};
        return reply.resolve(nlohmann::json(next++)), true;
    }
    if (command == "unlisten") return reply.resolve(nlohmann::json(nullptr)), true;
    // emit and emit_to: there is one web view, so every target is the page itself.
    nlohmann::json payload = call.args.is_object() && call.args.contains("payload") ? call.args["payload"] : nullptr;
    emit_event(*name, payload);
    reply.resolve(nlohmann::json(nullptr));
    return true;
}

}  // namespace nookpane::shell::plugin_commands
