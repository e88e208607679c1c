#include "shell/plugins/plugins.hpp"

#include <glib.h>

#include "app/paths.hpp"
#include "config/capabilities.hpp"
#include "shell/plugins/plugin_commands.hpp"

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
    if (auto temp = paths::private_temp_dir()) vars.temp = temp->string();
    vars.profile = paths::profile_dir().string();
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) vars.resource = exe.parent_path().string();
    return vars;
}

bool dispatch_plugin_command(const Invocation& call, Responder reply, const config::ScopeRules& scopes) {
    std::string_view key = call.key;
    if (!key.starts_with("plugin:")) return false;
    key.remove_prefix(7);
    std::size_t bar = key.find('|');
    if (bar == std::string_view::npos) return false;
    std::string_view plugin = key.substr(0, bar);
    std::string_view command = key.substr(bar + 1);

    namespace pc = plugin_commands;
    if (plugin == "fs" || plugin == "opener") {
        auto [paths, urls] = pc::call_scopes(scopes);
        if (plugin == "fs") return pc::fs(command, call, std::move(reply), paths);
        return pc::opener(command, call, std::move(reply), paths, urls);
    }
    if (plugin == "path") return pc::path(command, call, std::move(reply));
    if (plugin == "dialog") return pc::dialog(command, call, std::move(reply));
    if (plugin == "window") return pc::window(command, call, std::move(reply));
    if (plugin == "app") return pc::app(command, call, std::move(reply));
    if (plugin == "event") return pc::event(command, call, std::move(reply));
    if (plugin == "process") return pc::process(command, call, std::move(reply));
    if (plugin == "resources") return pc::resources(command, call, std::move(reply));
    if (plugin == "secrets") return pc::secrets(command, call, std::move(reply));
    // tray, menu, image, webview: allowed by the tables, built by nobody.
    return false;
}

}  // namespace nookpane::shell
