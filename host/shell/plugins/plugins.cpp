/*
 * Joins the plug-in command lists to the command registry and supplies the folder variables their
 * path checks use. path_variables computes the system folders once per process. call_scopes splits
 * a capability's scope rules into path patterns and address patterns and attaches those variables.
 * add_plugin_commands registers each command as "plugin:<plugin>|<name>" and wraps its handler so
 * the rules are converted on every call. dispatch_plugin_command builds one registry on first use
 * and routes each call by its key.
 */
#include "shell/plugins/plugins.hpp"

#include <glib.h>

#include <cstdio>
#include <memory>

#include "app/paths.hpp"
#include "config/capabilities.hpp"
#include "shell/plugins/plugin_commands.hpp"

#include <stdexcept>

namespace nookpane::shell {
namespace plugin_commands {

const PathVariables& path_variables() {
    // A function-local static, so system_path_variables runs once and later calls return the same
    // values.
    static const PathVariables vars = system_path_variables();
    return vars;
}

CallScopes call_scopes(const config::ScopeRules& rules) {
    CallScopes out;
    // One rule entry may carry a path, an address, both or neither. Each part present goes to its
    // own list.
    for (const auto& object : rules.allow) {
        if (object.path) out.paths.scope.allow.push_back(*object.path);
        if (object.url) out.urls.allow.push_back(*object.url);
    }
    for (const auto& object : rules.deny) {
        if (object.path) out.paths.scope.deny.push_back(*object.path);
        if (object.url) out.urls.deny.push_back(*object.url);
    }
    // Each returned context carries its own copy of the variables.
    out.paths.vars = path_variables();
    return out;
}

}  // namespace plugin_commands

namespace fsplugin {

FsContext main_window_fs_context(const config::CapabilityTables& tables) {
    constexpr std::string_view key = "plugin:fs|read_file";
    auto grants = config::check_command(tables, key, config::kMainWindowLabel, config::kLocalOrigin);
    // When the main window on the local origin is not granted read_file, the context is empty.
    // With no allow patterns, checks through it pass only picked paths.
    if (!grants) return {};
    return plugin_commands::call_scopes(config::scopes_for(tables, key, *grants)).paths;
}

PathCheck path_check(FsContext context) {
    // The context sits behind a shared pointer to const, so every copy of the returned checker
    // shares one unchanging context. Each check follows the last name.
    auto ctx = std::make_shared<const FsContext>(std::move(context));
    return [ctx](const std::string& path) { return check_path(ctx->scope, ctx->vars, path, LastName::Follow); };
}

}  // namespace fsplugin

PathVariables system_path_variables() {
    PathVariables vars;
    vars.home = g_get_home_dir();
    // A folder the desktop has not configured comes back null and becomes "". expand_path_pattern
    // then treats that variable as naming nothing.
    auto special = [](GUserDirectory which) -> std::string {
        const char* dir = g_get_user_special_dir(which);
        return dir ? dir : "";
    };
    vars.document = special(G_USER_DIRECTORY_DOCUMENTS);
    vars.desktop = special(G_USER_DIRECTORY_DESKTOP);
    vars.download = special(G_USER_DIRECTORY_DOWNLOAD);
    if (auto temp = paths::private_temp_dir()) {
        vars.temp = temp->string();
    } else {
        // Nothing is written through a refused folder; say why once, where the user running us can see it.
        vars.temp_refusal = temp.error();
        std::fprintf(stderr, "%s; no temporary files can be made\n", temp.error().c_str());
    }
    vars.profile = paths::profile_dir().string();
    std::error_code ec;
    // If the link cannot be read, resource stays empty and $RESOURCE patterns match nothing.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) vars.resource = exe.parent_path().string();
    return vars;
}

std::expected<void, std::string> add_plugin_commands(CommandRegistry& registry) {
    namespace pc = plugin_commands;
    const std::pair<std::string_view, pc::PluginCommands (*)()> plugins[] = {
        {"fs", pc::fs_commands},         {"opener", pc::opener_commands},   {"path", pc::path_commands},
        {"dialog", pc::dialog_commands}, {"window", pc::window_commands},   {"app", pc::app_commands},
        {"event", pc::event_commands},   {"process", pc::process_commands}, {"resources", pc::resources_commands},
        {"secrets", pc::secrets_commands}, {"board-sync", pc::board_sync_commands},
        {"updater", pc::updater_commands},
    };
    // tray, menu, image, webview: allowed by the tables, built by nobody, so not here.
    for (const auto& [plugin, commands] : plugins) {
        // Each plug-in's list function is called once here, and each handler is moved out of that
        // temporary list into the registry wrapper.
        for (pc::PluginCommand& command : commands()) {
            std::string key = "plugin:" + std::string(plugin) + "|" + std::string(command.name);
            auto added = registry.add(std::move(key), [run = std::move(command.run)](
                                                          const Invocation& call, Responder reply,
                                                          const config::ScopeRules& scopes) {
                run(call, std::move(reply), pc::call_scopes(scopes));
            });
            // The first failed add stops registration and returns its error. Commands added before
            // it stay in the registry.
            if (!added) return added;
        }
    }
    return {};
}

bool dispatch_plugin_command(const Invocation& call, Responder reply, const config::ScopeRules& scopes) {
    // The registry is built on the first dispatch. If registration fails, the logic_error leaves
    // the static uninitialised, so the next call tries again.
    static const CommandRegistry registry = [] {
        CommandRegistry r;
        if (auto added = add_plugin_commands(r); !added) throw std::logic_error(added.error());
        return r;
    }();
    const RegisteredHandler* handler = registry.find(call.key);
    // Returns false for a key with no handler; reply is then left unanswered here.
    if (!handler) return false;
    (*handler)(call, std::move(reply), scopes);
    return true;
}

}  // namespace nookpane::shell
