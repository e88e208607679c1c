// The app plug-in: the program's identity from the built-in configuration.

#include "shell/plugins/plugin_commands.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell::plugin_commands {

bool app(std::string_view command, const Invocation& call, Responder reply) {
    const config::AppContext& context = app_context();
    if (command == "name") return reply.resolve(nlohmann::json(context.product.name)), true;
    if (command == "version") return reply.resolve(nlohmann::json(context.product.version_text)), true;
    if (command == "identifier") return reply.resolve(nlohmann::json(context.config.identifier)), true;
    // The shell is built with the program, so it shares its version.
    if (command == "shell_version") return reply.resolve(nlohmann::json(context.product.version_text)), true;
    // Not an installed package on this platform (install_kind answers "portable" as well).
    if (command == "bundle_type") return reply.resolve(nlohmann::json(nullptr)), true;
    // One window, "main".
    if (command == "supports_multiple_windows") return reply.resolve(nlohmann::json(false)), true;
    // register_listener, remove_listener: allowed, but nothing in the page uses them.
    return false;
}

}  // namespace nookpane::shell::plugin_commands
