// plugin:secrets|get {key} → {value, persistent}; set {key, value} → {persistent}; delete {key} → null.
// The Secret Service is reached over D-Bus, so every call runs on the worker pool.

#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/secrets.hpp"

namespace nookpane::shell::plugin_commands {

namespace {

namespace a = plugin_args;

// Every secrets command names its key; the store is asked on the worker pool.
template <class Run>
PluginHandler keyed(Run run) {
    return unscoped([run](const Invocation& call, Responder reply) {
        auto key = a::string(call, "key");
        if (!key) return reply.reject(key.error());
        run(call, std::move(reply), std::move(*key));
    });
}

}  // namespace

PluginCommands secrets_commands() {
    return {
        {"get", keyed([](const Invocation& call, Responder reply, std::string key) {
             run_blocking_for(reply, call.key, [reply, key = std::move(key)] {
                 auto found = secrets::secret_store().get(key);
                 if (!found) return reply.reject(found.error());
                 reply.resolve(nlohmann::json{
                     {"value", found->value ? nlohmann::json(*found->value) : nlohmann::json(nullptr)},
                     {"persistent", found->persistent}});
             });
         })},
        {"set", keyed([](const Invocation& call, Responder reply, std::string key) {
             auto value = a::string(call, "value");
             if (!value) return reply.reject(value.error());
             run_blocking_for(reply, call.key, [reply, key = std::move(key), value = std::move(*value)] {
                 auto persistent = secrets::secret_store().set(key, value);
                 if (!persistent) return reply.reject(persistent.error());
                 reply.resolve(nlohmann::json{{"persistent", *persistent}});
             });
         })},
        {"delete", keyed([](const Invocation& call, Responder reply, std::string key) {
             run_blocking_for(reply, call.key, [reply, key = std::move(key)] {
                 auto removed = secrets::secret_store().remove(key);
                 if (!removed) return reply.reject(removed.error());
                 reply.resolve(nlohmann::json(nullptr));
             });
         })},
    };
}

}  // namespace nookpane::shell::plugin_commands
