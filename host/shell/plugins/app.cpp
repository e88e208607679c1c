// The app plug-in: the program's identity from the built-in configuration.

#include "shell/plugins/plugin_commands.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell::plugin_commands {

namespace {

// Every answer is a fact of the built-in configuration, read when the command runs.
PluginHandler fact(nlohmann::json (*read)(const config::AppContext&)) {
    return unscoped([read](const Invocation&, Responder reply) { reply.resolve(read(app_context())); });
}

}  // namespace

PluginCommands app_commands() {
    using Context = const config::AppContext&;
    return {
        {"name", fact([](Context c) { return nlohmann::json(c.product.name); })},
        {"version", fact([](Context c) { return nlohmann::json(c.product.version_text); })},
        {"identifier", fact([](Context c) { return nlohmann::json(c.config.identifier); })},
        // The shell is built with the program, so it shares its version.
        {"shell_version", fact([](Context c) { return nlohmann::json(c.product.version_text); })},
        // Not an installed package on this platform (install_kind answers "portable" as well).
        {"bundle_type", fact([](Context) { return nlohmann::json(nullptr); })},
        // One window, "main".
        {"supports_multiple_windows", fact([](Context) { return nlohmann::json(false); })},
        // register_listener, remove_listener: allowed, but nothing in the page uses them.
    };
}

}  // namespace nookpane::shell::plugin_commands
