// plugin:secrets|get {key} → {value, persistent}; set {key, value} → {persistent}; delete {key} → null.
// The Secret Service is reached over D-Bus, so every call runs on the worker pool.

#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/secrets.hpp"

namespace nookpane::shell::plugin_commands {

bool secrets(std::string_view command, const Invocation& call, Responder reply) {
    namespace a = plugin_args;
    if (command != "get" && command != "set" && command != "delete") return false;
    auto key = a::string(call, "key");
    if (!key) return reply.reject(key.error()), true;
    std::optional<std::string> value;
    if (command == "set") {
        auto v = a::string(call, "value");
        if (!v) return reply.reject(v.error()), true;
        value = std::move(*v);
    }
    run_blocking_for(reply, call.key, [reply, key = *key, value = std::move(value), command = std::string(command)] {
        auto& store = secrets::secret_store();
        if (command == "get") {
            auto found = store.get(key);
            if (!found) return reply.reject(found.error());
            reply.resolve(nlohmann::json{{"value", found->value ? nlohmann::json(*found->value) : nlohmann::json(nullptr)},
                                         {"persistent", found->persistent}});
        } else if (command == "set") {
            auto persistent = store.set(key, *value);
            if (!persistent) return reply.reject(persistent.error());
            reply.resolve(nlohmann::json{{"persistent", *persistent}});
        } else {
            auto removed = store.remove(key);
            if (!removed) return reply.reject(removed.error());
            reply.resolve(nlohmann::json(nullptr));
        }
    });
    return true;
}

}  // namespace nookpane::shell::plugin_commands
