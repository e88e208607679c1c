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

// Every event command names its event; the name is checked before anything runs.
template <class Run>
PluginHandler named(Run run) {
    return unscoped([run](const Invocation& call, Responder reply) {
        auto name = plugin_args::string(call, "event");
        if (!name) return reply.reject(name.error());
        if (!valid_event_name(*name))
            return reply.reject("invalid event name `" + *name +
                                "`: only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed");
        run(call, std::move(reply), *name);
    });
}

}  // namespace

PluginCommands event_commands() {
    // There is one web view, so every target of emit_to is the page itself.
    auto emit = named([](const Invocation& call, Responder reply, const std::string& name) {
        nlohmann::json payload = call.args.is_object() && call.args.contains("payload") ? call.args["payload"] : nullptr;
        emit_event(name, payload);
        reply.resolve(nlohmann::json(nullptr));
    });
    return {
        {"listen", named([](const Invocation&, Responder reply, const std::string&) {
             static std::atomic<std::uint64_t> next{1};
             reply.resolve(nlohmann::json(next++));
         })},
        {"unlisten", named([](const Invocation&, Responder reply, const std::string&) {
             reply.resolve(nlohmann::json(nullptr));
         })},
        {"emit", emit},
        {"emit_to", emit},
    };
}

}  // namespace nookpane::shell::plugin_commands
