#include <unistd.h>

#include "shell/plugins/args.hpp"
#include "shell/plugins/path.hpp"
#include "shell/plugins/plugin_commands.hpp"

namespace nookpane::shell::plugin_commands {

bool path(std::string_view command, const Invocation& call, Responder reply) {
    namespace a = plugin_args;
    namespace p = pathplugin;
    auto text = [&](const std::expected<std::string, std::string>& value) {
        if (!value) return reply.reject(value.error());
        reply.resolve(nlohmann::json(*value));
    };

    if (command == "resolve_directory") {
        auto directory = a::string(call, "directory");
        if (!directory) return reply.reject(directory.error()), true;
        text(p::resolve_directory(*directory, path_variables()));
        return true;
    }
    if (command == "join" || command == "resolve") {
        auto parts = a::strings(call, "paths");
        if (!parts) return reply.reject(parts.error()), true;
        if (command == "join") return text(p::join(*parts)), true;
        char* cwd = ::getcwd(nullptr, 0);
        std::string base = cwd ? cwd : "/";
        std::free(cwd);
        text(p::resolve(*parts, base));
        return true;
    }
    if (command == "basename" || command == "dirname" || command == "extname" || command == "normalize" ||
        command == "is_absolute") {
        auto value = a::string(call, "path");
        if (!value) return reply.reject(value.error()), true;
        if (command == "is_absolute") return reply.resolve(nlohmann::json(p::is_absolute(*value))), true;
        if (command == "dirname") return text(p::dirname(*value)), true;
        if (command == "extname") return text(p::extname(*value)), true;
        if (command == "normalize") return text(p::normalize(*value)), true;
        auto ext = a::optional_string(call, "ext");
        if (!ext) return reply.reject(ext.error()), true;
        text(p::basename(*value, ext->value_or("")));
        return true;
    }
    return false;
}

}  // namespace nookpane::shell::plugin_commands
