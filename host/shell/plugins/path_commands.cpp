/*
 * Builds the path plug-in's command list. Each entry reads its string arguments from the call and
 * passes them to a pathplugin function. It then answers once, resolving with the result or
 * rejecting with the argument or computation error. on_path and on_paths turn a plain computing
 * function into an unscoped handler, so no path command looks at the call's scope rules.
 * answer_text is the shared last step for every command that answers a string.
 */
#include <unistd.h>

#include "shell/plugins/args.hpp"
#include "shell/plugins/path.hpp"
#include "shell/plugins/plugin_commands.hpp"

namespace nookpane::shell::plugin_commands {

namespace {

namespace a = plugin_args;
namespace p = pathplugin;

// A failed computation is rejected with its own error text; a success is resolved as a JSON
// string.
void answer_text(const Responder& reply, const std::expected<std::string, std::string>& value) {
    if (!value) return reply.reject(value.error());
    reply.resolve(nlohmann::json(*value));
}

// The commands that take one "path" and answer a string computed from it.
PluginHandler on_path(std::expected<std::string, std::string> (*compute)(const std::string&)) {
    // compute is a plain function pointer, so only lambdas without captures convert to it; the
    // entries in path_commands capture nothing for that reason.
    return unscoped([compute](const Invocation& call, Responder reply) {
        auto value = a::string(call, "path");
        if (!value) return reply.reject(value.error());
        answer_text(reply, compute(*value));
    });
}

// The commands that take a list of "paths".
PluginHandler on_paths(std::expected<std::string, std::string> (*compute)(const std::vector<std::string>&)) {
    return unscoped([compute](const Invocation& call, Responder reply) {
        auto parts = a::strings(call, "paths");
        if (!parts) return reply.reject(parts.error());
        answer_text(reply, compute(*parts));
    });
}

}  // namespace

PluginCommands path_commands() {
    using Result = std::expected<std::string, std::string>;
    return {
        {"resolve_directory", unscoped([](const Invocation& call, Responder reply) {
             auto directory = a::string(call, "directory");
             if (!directory) return reply.reject(directory.error());
             // The folder is resolved against this process's path variables, which path_variables
             // works out once per run.
             answer_text(reply, p::resolve_directory(*directory, path_variables()));
         })},
        {"join", on_paths([](const std::vector<std::string>& parts) -> Result { return p::join(parts); })},
        {"resolve", on_paths([](const std::vector<std::string>& parts) -> Result {
             // Relative parts are resolved against the current directory at call time. If getcwd
             // fails, "/" is the base.
             char* cwd = ::getcwd(nullptr, 0);
             std::string base = cwd ? cwd : "/";
             std::free(cwd);
             return p::resolve(parts, base);
         })},
        {"dirname", on_path([](const std::string& path) -> Result { return p::dirname(path); })},
        {"extname", on_path([](const std::string& path) -> Result { return p::extname(path); })},
        {"normalize", on_path([](const std::string& path) -> Result { return p::normalize(path); })},
        {"is_absolute", unscoped([](const Invocation& call, Responder reply) {
             auto value = a::string(call, "path");
             if (!value) return reply.reject(value.error());
             // This command answers a JSON boolean, not a string, so it cannot go through on_path.
             reply.resolve(nlohmann::json(p::is_absolute(*value)));
         })},
        {"basename", unscoped([](const Invocation& call, Responder reply) {
             auto value = a::string(call, "path");
             // Both arguments are read before either is checked, so a bad "path" is reported ahead
             // of a bad "ext". A missing "ext" becomes an empty suffix.
             auto ext = a::optional_string(call, "ext");
             if (!value) return reply.reject(value.error());
             if (!ext) return reply.reject(ext.error());
             answer_text(reply, p::basename(*value, ext->value_or("")));
         })},
    };
}

}  // namespace nookpane::shell::plugin_commands
