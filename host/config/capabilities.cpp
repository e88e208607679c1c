/*
 * Turns two static command lists into both the permission manifests, which describe the rules, and
 * the capability tables that decide calls at run time. Application commands are keyed by their
 * bare names and plug-in commands as "plugin:<name>|<command>", and each key gets one or two
 * grants limited to the main window and the local origin. A call is checked with check_command,
 * and the grants it returns are then passed to scopes_for, which gathers their command scopes and
 * the plug-in's global scope. Scope identifiers 1 to 3 link particular grants to the address and
 * folder scopes filled in at the end of build_capability_tables.
 */
#include "config/capabilities.hpp"

#include "config/wildcard.hpp"

#include <array>
#include <utility>

namespace nookpane::config {
namespace {

// Application commands, grouped by the permission that allows them.
struct AppRule {
    // Becomes the rule's key in the "__app-acl__" manifest.
    std::string_view identifier;
    // Bare command names, used as-is as keys in the allowed table.
    std::vector<std::string_view> commands;
};

// Built once on first use and shared by both builders, so the manifests and the tables always list
// the same application commands.
const std::vector<AppRule>& app_rules() {
    static const std::vector<AppRule> rules = {
        {"allow-agent-io",
         {"agent_launch_defaults", "agent_session_open", "agent_session_write", "agent_session_kill",
          "agent_session_logs", "agent_session_read"}},
        {"allow-ai-chat", {"ai_chat_completions", "ai_chat_completions_stream"}},
        {"allow-begin-window-drag", {"begin_window_drag"}},
        {"allow-board-zip", {"board_zip_index", "board_zip_asset", "board_zip_save"}},
        {"allow-clipboard",
         {"set_clipboard_files", "get_clipboard_files", "set_clipboard_png", "get_clipboard_png",
          "claim_clipboard_image", "submit_clipboard_png", "cancel_clipboard_image", "set_clipboard_text",
          "get_clipboard_text"}},
        {"allow-design-thumbnail", {"design_thumbnail"}},
        {"allow-get-file-icon", {"get_file_icon"}},
        {"allow-image-import", {"rasterize_image_file", "fetch_url_bytes", "fetch_url_text", "cancel_url_fetch"}},
        {"allow-install-kind", {"install_kind"}},
        {"allow-open-external-url", {"open_external_url"}},
        {"allow-perf", {"perf_save_report"}},
    };
    return rules;
}

// One plug-in's commands; each command becomes the key "plugin:<plugin>|<command>", for example
// "plugin:fs|read_file".
struct PluginCommands {
    std::string_view plugin;        // short name in command keys
    // Differs from the short name for the core plug-ins: "app" is filed under "core:app".
    std::string_view manifest_key;  // key of its permission manifest
    std::vector<std::string_view> commands;
};

const std::vector<PluginCommands>& plugin_commands() {
    static const std::vector<PluginCommands> table = {
        {"app", "core:app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
          "version", "shell_version"}},
        // automation_answer works only under the end-to-end harness (NOOKPANE_AUTOMATION=1).
        {"dialog", "dialog", {"automation_answer", "message", "open", "save"}},
        {"event", "core:event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs", "fs",
         {"copy_file", "create", "exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
          "read_text_file_lines", "read_text_file_lines_next", "release_lock", "remove", "rename", "stat", "unwatch",
          "watch", "write", "write_file", "write_text_file"}},
        {"image", "core:image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu", "core:menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
          "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
          "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
          "set_text", "text"}},
        {"opener", "opener", {"open_path", "open_url", "reveal_item_in_dir"}},
        {"path", "core:path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"process", "process", {"exit", "restart"}},
        {"resources", "core:resources", {"close"}},
        // The AI key's store (Secret Service, or memory for the session); not one of the shell's own plug-ins.
        {"secrets", "secrets", {"get", "set", "delete"}},
        // Opens and saves told to the other running instances (our own relay over the session bus).
        {"board-sync", "board-sync", {"post", "listen"}},
        {"tray", "core:tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
          "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"}},
        {"updater", "updater", {"check", "download", "download_and_install", "install"}},
        {"webview", "core:webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window", "core:window",
         {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "destroy",
          "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
          "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
          "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "minimize",
          "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
          "scene_identifier", "set_always_on_top", "set_position", "start_dragging", "theme", "title",
          "toggle_maximize", "unmaximize"}},
    };
    return table;
}

// Each helper sets exactly one of the two fields, which keeps the one-of rule ScopeObject expects.
ScopeObject path_scope(std::string_view pattern) { return ScopeObject{std::string(pattern), std::nullopt}; }
ScopeObject url_scope(std::string_view pattern) { return ScopeObject{std::nullopt, std::string(pattern)}; }

// The twelve folders that opening a path and watching may reach.
std::vector<ScopeObject> user_folder_scope() {
    static constexpr std::array patterns = {"$HOME/**",    "$DOCUMENT/**", "$DESKTOP/**", "$DOWNLOAD/**",
                                            "$TEMP/**",    "$APPDATA/**",  "C:/**",       "D:/**",
                                            "E:/**",       "F:/**",        "G:/**",       "H:/**"};
    std::vector<ScopeObject> out;
    // Each call builds a new vector, so every caller owns its own copy.
    for (const char* p : patterns) out.push_back(path_scope(p));
    return out;
}

ScopeRules fs_global_scope() {
    ScopeRules rules;
    static constexpr std::array app_folders = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};
    for (const char* f : app_folders) rules.allow.push_back(path_scope(f));
    for (const char* f : app_folders) {
        rules.allow.push_back(path_scope(f));
        rules.allow.push_back(path_scope(std::string(f) + "/**"));
    }
    static constexpr std::array rest = {"$HOME/**",         "$DOCUMENT/**",     "$DESKTOP/**", "$DOWNLOAD/**",
                                        "$TEMP/**",         "$APPDATA/**",      "$APPLOCALDATA/**",
                                        "$RESOURCE/**",     "C:/**",            "D:/**",       "E:/**",
                                        "F:/**",            "G:/**",            "H:/**"};
    for (const char* p : rest) rules.allow.push_back(path_scope(p));
    rules.deny.push_back(path_scope("$APPLOCALDATA/EBWebView/**"));
    return rules;
}

// Every grant names only the main window and keeps the default local-origin flag; a scope
// identifier, when given, must be a key of command_scopes to take effect.
CommandGrant main_window_grant(std::optional<std::uint64_t> scope = std::nullopt) {
    CommandGrant grant;
    grant.window_labels = {std::string(kMainWindowLabel)};
    grant.command_scope = scope;
    return grant;
}

// "read_text_file" becomes "read-text-file", so the manifest identifiers read
// "allow-read-text-file" and "deny-read-text-file".
std::string hyphenated(std::string_view command) {
    std::string out(command);
    for (char& c : out)
        if (c == '_') c = '-';
    return out;
}

// Window labels are patterns; "*" matches any run of characters.
bool label_matches(std::string_view pattern, std::string_view label) { return wildcard_matches(pattern, label); }

// Both tests must pass: the grant is local and the caller's origin is exactly the app scheme, and
// one of the label patterns matches. A call from "main" with that origin matches; the same window
// with any other origin never does.
bool grant_matches(const CommandGrant& grant, std::string_view window_label, std::string_view origin) {
    // Remote patterns are never granted here, so only our own origin can match.
    if (!grant.local_origin || origin != kLocalOrigin) return false;
    for (const auto& pattern : grant.window_labels)
        if (label_matches(pattern, window_label)) return true;
    return false;
}

}  // namespace

// Descriptive manifests built from the same tables as the capability tables; check_command never
// reads them.
PermissionManifests build_permission_manifests() {
    PermissionManifests manifests;

    PermissionManifest app;
    for (const auto& rule : app_rules()) {
        PermissionRule r;
        r.identifier = std::string(rule.identifier);
        for (auto c : rule.commands) r.commands_allowed.emplace_back(c);
        // emplace keeps the first rule when an identifier repeats, so identifiers in app_rules
        // must stay unique.
        app.rules.emplace(r.identifier, std::move(r));
    }
    manifests.emplace("__app-acl__", std::move(app));

    // The plug-ins' own catalogues: an allow and a deny rule per command, the allow rules as the default group.
    for (const auto& plugin : plugin_commands()) {
        PermissionManifest m;
        // Only the allow rules join the default group; the deny rules exist in the manifest but no
        // group refers to them.
        PermissionGroup group{"default", "Default permissions for the plug-in", {}};
        for (auto command : plugin.commands) {
            PermissionRule allow;
            allow.identifier = "allow-" + hyphenated(command);
            allow.commands_allowed = {std::string(command)};
            PermissionRule deny;
            deny.identifier = "deny-" + hyphenated(command);
            deny.commands_denied = {std::string(command)};
            group.permissions.push_back(allow.identifier);
            m.rules.emplace(allow.identifier, std::move(allow));
            m.rules.emplace(deny.identifier, std::move(deny));
        }
        // Only the fs manifest gets the extra scope rule, and it joins the default group, so the
        // default grants come with the known-folder scope.
        if (plugin.plugin == "fs") {
            PermissionRule scope;
            scope.identifier = "scope-known-folders";
            auto global = fs_global_scope();
            scope.scope_allow = std::move(global.allow);
            scope.scope_deny = std::move(global.deny);
            m.rules.emplace(scope.identifier, std::move(scope));
            group.permissions.push_back("scope-known-folders");
            m.global_scope_description = "Paths the file-system commands may reach";
        }
        m.default_group = std::move(group);
        // Filed under the manifest key, for example the "window" commands under "core:window".
        manifests.emplace(std::string(plugin.manifest_key), std::move(m));
    }

    PermissionManifest core;
    // The core manifest has no rules of its own; its default group only names the default groups
    // of the core plug-in manifests as "<key>:default".
    core.default_group = PermissionGroup{
        "default",
        "Default core plug-ins",
        {"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
         "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"}};
    manifests.emplace("core", std::move(core));
    return manifests;
}

CapabilityTables build_capability_tables() {
    CapabilityTables tables;
    // Every application command gets one unscoped main-window grant under its bare name.
    for (const auto& rule : app_rules())
        for (auto command : rule.commands) tables.allowed[std::string(command)].push_back(main_window_grant());

    for (const auto& plugin : plugin_commands()) {
        for (auto command : plugin.commands) {
            std::string key = "plugin:" + std::string(plugin.plugin) + "|" + std::string(command);
            // operator[] creates the entry, so every listed command ends up with at least one
            // grant.
            auto& grants = tables.allowed[key];
            // open_url gets two grants: an unscoped one and one carrying scope 1. When both match,
            // check_command returns both, and scopes_for adds only scope 1, because the unscoped
            // grant is skipped.
            if (key == "plugin:opener|open_url") {
                grants.push_back(main_window_grant());
                grants.push_back(main_window_grant(1));
            } else if (key == "plugin:opener|open_path") {
                grants.push_back(main_window_grant(2));
            } else if (key == "plugin:fs|watch") {
                grants.push_back(main_window_grant(3));
            } else {
                grants.push_back(main_window_grant());
            }
        }
    }

    // Scope identifiers: 1 holds the address patterns for open_url, 2 the user folders for
    // open_path, and 3 the same folders for fs watch.
    tables.command_scopes[1].allow = {url_scope("http://*"), url_scope("https://*"), url_scope("mailto:*"),
                                      url_scope("tel:*")};
    tables.command_scopes[2].allow = user_folder_scope();
    tables.command_scopes[3].allow = user_folder_scope();

    // Keyed by the short name that plugin_of_key extracts; plug-ins other than fs and opener have
    // no global scope and get only their command scopes.
    tables.global_scopes["fs"] = fs_global_scope();
    tables.global_scopes["opener"].allow = {url_scope("mailto:*"), url_scope("tel:*"), url_scope("http://*"),
                                            url_scope("https://*")};
    return tables;
}

// Looks up the key's allow grants, keeps those that match the window and origin, and then refuses
// the call if any deny grant for the key matches as well, so a matching deny always wins over an
// allow.
std::expected<std::vector<const CommandGrant*>, std::string> check_command(const CapabilityTables& tables,
                                                                           std::string_view key,
                                                                           std::string_view window_label,
                                                                           std::string_view origin) {
    // Returns success with an empty grant list; scopes_for then finds no command scopes, and
    // "__internal" has no global scope, so the rules come back empty.
    if (key == kChannelDataFetchKey) return std::vector<const CommandGrant*>{};
    auto refused = [&] { return std::unexpected("Command " + std::string(key) + " not allowed by ACL"); };

    auto it = tables.allowed.find(key);
    // A key missing from allowed is refused, with the same text as a key whose grants do not
    // match.
    if (it == tables.allowed.end()) return refused();
    std::vector<const CommandGrant*> matching;
    for (const auto& grant : it->second)
        if (grant_matches(grant, window_label, origin)) matching.push_back(&grant);
    if (matching.empty()) return refused();

    if (auto denied = tables.denied.find(key); denied != tables.denied.end())
        for (const auto& grant : denied->second)
            if (grant_matches(grant, window_label, origin)) return refused();
    return matching;
}

// "plugin:fs|read_file" gives "fs"; "board_zip_save" and "plugin:fs" with no bar both give empty.
// The result is a view into key, so key must outlive it.
std::string_view plugin_of_key(std::string_view key) {
    constexpr std::string_view prefix = "plugin:";
    if (!key.starts_with(prefix)) return {};
    auto rest = key.substr(prefix.size());
    auto bar = rest.find('|');
    return bar == std::string_view::npos ? std::string_view{} : rest.substr(0, bar);
}

// Meant to be called with the grants check_command returned for the same key, so only the scopes
// of grants that matched the call are merged.
ScopeRules scopes_for(const CapabilityTables& tables, std::string_view key,
                      const std::vector<const CommandGrant*>& grants) {
    ScopeRules merged;
    auto append = [&merged](const ScopeRules& rules) {
        merged.allow.insert(merged.allow.end(), rules.allow.begin(), rules.allow.end());
        merged.deny.insert(merged.deny.end(), rules.deny.begin(), rules.deny.end());
    };
    for (const CommandGrant* grant : grants) {
        // Null or unscoped grants add nothing, and neither does a scope identifier missing from
        // command_scopes.
        if (!grant || !grant->command_scope) continue;
        if (auto it = tables.command_scopes.find(*grant->command_scope); it != tables.command_scopes.end())
            append(it->second);
    }
    // Bare application keys give an empty plug-in name, which has no global scope. Example:
    // open_path with its scope-2 grant gives the 12 folder allows followed by the 4 opener address
    // allows, 16 allows and no denies.
    if (auto it = tables.global_scopes.find(plugin_of_key(key)); it != tables.global_scopes.end()) append(it->second);
    return merged;
}

}  // namespace nookpane::config
