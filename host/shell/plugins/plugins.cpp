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
    static const PathVariables vars = system_path_variables();
    return vars;
}

CallScopes call_scopes(const config::ScopeRules& rules) {
    CallScopes out;
    for (const auto& object : rules.allow) {
        if (object.path) out.paths.scope.allow.push_back(*object.path);
        if (object.url) out.urls.allow.push_back(*object.url);
    }
    for (const auto& object : rules.deny) {
        if (object.path) out.paths.scope.deny.push_back(*object.path);
        if (object.url) out.urls.deny.push_back(*object.url);
    }
    out.paths.vars = path_variables();
    return out;
}

}  // namespace plugin_commands

namespace fsplugin {

FsContext main_window_fs_context(const config::CapabilityTables& tables) {
    constexpr std::string_view key = "plugin:fs|read_file";
    auto grants = config::check_command(tables, key, config::kMainWindowLabel, config::kLocalOrigin);
    if (!grants) return {};
    return plugin_commands::call_scopes(config::scopes_for(tables, key, *grants)).paths;
}

PathCheck path_check(FsContext context) {
    auto ctx = std::make_shared<const FsContext>(std::move(context));
    return [ctx](const std::string& path) { return check_path(ctx->scope, ctx->vars, path, LastName::Follow); };
}

}  // namespace fsplugin

PathVariables system_path_variables() {
    PathVariables vars;
    vars.home = g_get_home_dir();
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
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) vars.resource = exe.parent_path().string();
    return vars;
}

namespace {

std::string_view command_of(std::string_view key) { return key.substr(key.find('|') + 1); }

using PlainPlugin = bool (*)(std::string_view, const Invocation&, Responder);

RegisteredHandler plain(PlainPlugin run) {
    return [run](const Invocation& call, Responder reply, const config::ScopeRules&) {
        if (!run(command_of(call.key), call, reply)) reply.reject("Command " + call.key + " not found");
    };
}

struct Plugin {
    std::string_view name;
    std::vector<std::string_view> commands;
    RegisteredHandler handler;
};

}  // namespace

std::expected<void, std::string> add_plugin_commands(CommandRegistry& registry) {
    namespace pc = plugin_commands;
    const Plugin plugins[] = {
        {"fs",
         {"read_file", "read_text_file", "write_file", "write_text_file", "exists", "stat", "read_dir", "mkdir",
          "remove", "rename", "copy_file", "watch", "unwatch"},
         [](const Invocation& call, Responder reply, const config::ScopeRules& scopes) {
             if (!pc::fs(command_of(call.key), call, reply, pc::call_scopes(scopes).paths))
                 reply.reject("Command " + call.key + " not found");
         }},
        {"opener",
         {"open_url", "open_path", "reveal_item_in_dir"},
         [](const Invocation& call, Responder reply, const config::ScopeRules& scopes) {
             auto [paths, urls] = pc::call_scopes(scopes);
             if (!pc::opener(command_of(call.key), call, reply, paths, urls))
                 reply.reject("Command " + call.key + " not found");
         }},
        {"path",
         {"resolve_directory", "join", "resolve", "basename", "dirname", "extname", "normalize", "is_absolute"},
         plain(pc::path)},
        {"dialog", {"open", "save", "message"}, plain(pc::dialog)},
        {"window",
         {"start_dragging", "toggle_maximize", "internal_toggle_maximize", "is_maximized", "is_minimized",
          "is_fullscreen", "is_focused", "is_visible", "is_decorated", "is_resizable", "is_maximizable", "is_closable",
          "is_minimizable", "is_enabled", "is_always_on_top", "minimize", "unmaximize", "close", "destroy",
          "set_always_on_top", "inner_size", "outer_size", "outer_position", "inner_position", "scale_factor", "title"},
         plain(pc::window)},
        {"app", {"name", "version", "identifier", "shell_version", "bundle_type", "supports_multiple_windows"},
         plain(pc::app)},
        {"event", {"listen", "unlisten", "emit", "emit_to"}, plain(pc::event)},
        {"process", {"exit", "restart"}, plain(pc::process)},
        {"resources", {"close"}, plain(pc::resources)},
        {"secrets", {"get", "set", "delete"}, plain(pc::secrets)},
    };
    // tray, menu, image, webview: allowed by the tables, built by nobody, so not here.
    for (const Plugin& plugin : plugins) {
        const std::string prefix = "plugin:" + std::string(plugin.name) + "|";
        if (auto added = add_commands(registry, prefix, plugin.commands, plugin.handler); !added) return added;
    }
    return {};
}

bool dispatch_plugin_command(const Invocation& call, Responder reply, const config::ScopeRules& scopes) {
    static const CommandRegistry registry = [] {
        CommandRegistry r;
        if (auto added = add_plugin_commands(r); !added) throw std::logic_error(added.error());
        return r;
    }();
    const RegisteredHandler* handler = registry.find(call.key);
    if (!handler) return false;
    (*handler)(call, std::move(reply), scopes);
    return true;
}

}  // namespace nookpane::shell
