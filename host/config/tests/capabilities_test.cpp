/*
 * Tests the capability tables and permission manifests built from the application's permission
 * data. Every allowed key is granted only to the window labelled "main" on the local origin, and
 * the keys are counted per plugin. check_command is driven through label, origin and key
 * mismatches. scopes_for is checked for the order and contents of the fs and opener scopes, and
 * the application manifest's rules must cover exactly the thirty "<app>" commands.
 */
#include <set>

#include <gtest/gtest.h>

#include "config/capabilities.hpp"

using namespace nookpane::config;

namespace {

// A function-local static, so the tables are built once on first use and shared by every test
// regardless of test order.
const CapabilityTables& tables() {
    static const CapabilityTables t = build_capability_tables();
    return t;
}

// Folds check_command's result into one string, "ok" or the error text, so each case compares with
// a single EXPECT_EQ; the defaults are the main window on the local origin.
std::string check(std::string_view key, std::string_view label = "main",
                  std::string_view origin = "nookpane://localhost") {
    auto r = check_command(tables(), key, label, origin);
    return r ? "ok" : r.error();
}

// Renders a scope as "path:..." when it has a path, otherwise "url:...", with "?" for an absent
// URL, so scope lists compare as plain strings.
std::vector<std::string> patterns(const std::vector<ScopeObject>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.path ? "path:" + *s.path : "url:" + s.url.value_or("?"));
    return out;
}

TEST(CapabilityTables, AllowedKeysByPlugin) {
    std::map<std::string, int> per_plugin;
    for (const auto& [key, grants] : tables().allowed) {
        // A key present with no grants would sit in the table without permitting anything.
        ASSERT_FALSE(grants.empty()) << key;
        // A key for which plugin_of_key gives an empty name is one of the application's own
        // commands, counted under "<app>".
        std::string plugin(plugin_of_key(key));
        ++per_plugin[plugin.empty() ? "<app>" : plugin];
        for (const auto& grant : grants) {
            EXPECT_TRUE(grant.local_origin) << key;
            EXPECT_TRUE(grant.remote_url_patterns.empty()) << key;
            EXPECT_EQ(grant.window_labels, std::vector<std::string>{"main"}) << key;
            EXPECT_TRUE(grant.webview_labels.empty()) << key;
        }
    }
    // The number of allowed keys for each plugin; adding or removing any command in the permission
    // data changes one of these counts.
    const std::map<std::string, int> expected = {
        {"<app>", 30}, {"app", 8},   {"dialog", 4},    {"event", 4},   {"fs", 19},      {"image", 5},
        {"menu", 22},  {"opener", 3}, {"path", 8},     {"process", 2}, {"resources", 1}, {"secrets", 3}, {"board-sync", 2},
        {"tray", 12},  {"updater", 4}, {"webview", 4}, {"window", 36}};
    EXPECT_EQ(per_plugin, expected);
    // Nothing is denied outright: a command is refused only by being absent from allowed.
    EXPECT_TRUE(tables().denied.empty());
}

TEST(CapabilityTables, CheckPassesOnlyTheMainWindowOfOurOrigin) {
    struct Case {
        std::string key, label, origin, expected;
    };
    const std::string local = "nookpane://localhost";
    // Matching is exact and case-sensitive. "Main", an empty label, an origin with text appended
    // to the host, the literal origin "null", an empty origin and a dev-server origin all fail, as
    // does a key differing only in case.
    const std::vector<Case> cases = {
        {"board_zip_save", "main", local, "ok"},
        {"board_zip_save", "settings", local, "Command board_zip_save not allowed by ACL"},
        {"board_zip_save", "Main", local, "Command board_zip_save not allowed by ACL"},
        {"board_zip_save", "", local, "Command board_zip_save not allowed by ACL"},
        {"board_zip_save", "main", "https://evil.example", "Command board_zip_save not allowed by ACL"},
        {"board_zip_save", "main", "nookpane://localhost.evil", "Command board_zip_save not allowed by ACL"},
        {"board_zip_save", "main", "null", "Command board_zip_save not allowed by ACL"},
        {"board_zip_save", "main", "", "Command board_zip_save not allowed by ACL"},
        {"plugin:fs|read_file", "main", "http://localhost:1420", "Command plugin:fs|read_file not allowed by ACL"},
        {"plugin:app|shell_version", "main", local, "ok"},
        {"plugin:app|set_app_theme", "main", local, "Command plugin:app|set_app_theme not allowed by ACL"},
        {"not_a_command", "main", local, "Command not_a_command not allowed by ACL"},
        {"Board_zip_save", "main", local, "Command Board_zip_save not allowed by ACL"},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.key, c.label, c.origin), c.expected) << c.key << " " << c.label;
}

// The first list must pass and the second must be refused with the ACL message, even though most
// of its keys belong to plugins that have other granted commands.
TEST(CapabilityTables, WindowAndFileCommandsAsListed) {
    for (const char* key :
         {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|internal_toggle_maximize",
          "plugin:window|set_always_on_top", "plugin:window|start_dragging", "plugin:window|close",
          "plugin:window|destroy", "plugin:window|is_maximized", "plugin:dialog|message", "plugin:dialog|open",
          "plugin:fs|watch", "plugin:fs|unwatch", "plugin:fs|write_text_file", "plugin:event|listen",
          "plugin:path|resolve_directory", "plugin:process|restart", "plugin:resources|close",
          "plugin:opener|reveal_item_in_dir", "plugin:updater|download_and_install"})
        EXPECT_EQ(check(key), "ok") << key;
    for (const char* key :
         {"plugin:window|maximize", "plugin:window|set_size", "plugin:window|show", "plugin:window|set_focus",
          "plugin:window|set_title", "plugin:window|hide", "plugin:webview|set_webview_size",
          "plugin:webview|set_webview_zoom", "plugin:fs|read", "plugin:fs|seek", "plugin:fs|truncate",
          "plugin:fs|ftruncate", "plugin:fs|fstat", "plugin:fs|lstat", "plugin:fs|size", "plugin:dialog|ask",
          "plugin:shell|execute"})
        EXPECT_EQ(check(key), "Command " + std::string(key) + " not allowed by ACL");
}

TEST(CapabilityTables, ChannelDataFetchSkipsTheCheck) {
    // kChannelDataFetchKey passes for any label and origin and yields an empty grant list, so
    // there is nothing for scopes_for to apply to it.
    auto r = check_command(tables(), kChannelDataFetchKey, "anything", "anywhere");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
}

TEST(CapabilityScopes, CommandScopesReachTheirPlugins) {
    // Checks the key as the main window on the local origin and feeds its grants to scopes_for; a
    // failed check falls back to no grants, so the remaining expectations still run.
    auto scopes = [](std::string_view key) {
        auto grants = check_command(tables(), key, "main", kLocalOrigin);
        EXPECT_TRUE(grants) << key;
        return scopes_for(tables(), key, grants.value_or(std::vector<const CommandGrant*>{}));
    };
    const std::vector<std::string> user_folders = {
        "path:$HOME/**", "path:$DOCUMENT/**", "path:$DESKTOP/**", "path:$DOWNLOAD/**", "path:$TEMP/**",
        "path:$APPDATA/**", "path:C:/**", "path:D:/**", "path:E:/**", "path:F:/**", "path:G:/**", "path:H:/**"};

    const auto fs_read = scopes("plugin:fs|read_file");
    ASSERT_EQ(fs_read.allow.size(), 29u);
    EXPECT_EQ(patterns({fs_read.allow.begin(), fs_read.allow.begin() + 7}),
              (std::vector<std::string>{"path:$APPCONFIG", "path:$APPDATA", "path:$APPLOCALDATA", "path:$APPCACHE",
                                        "path:$APPLOG", "path:$APPCONFIG", "path:$APPCONFIG/**"}));
    EXPECT_EQ(patterns({fs_read.allow.end() - 14, fs_read.allow.end() - 6}),
              (std::vector<std::string>{"path:$HOME/**", "path:$DOCUMENT/**", "path:$DESKTOP/**",
                                        "path:$DOWNLOAD/**", "path:$TEMP/**", "path:$APPDATA/**",
                                        "path:$APPLOCALDATA/**", "path:$RESOURCE/**"}));
    // The single deny entry comes with the plugin's global scope, so it also reaches commands that
    // have scopes of their own, as watch shows below.
    EXPECT_EQ(patterns(fs_read.deny), std::vector<std::string>{"path:$APPLOCALDATA/EBWebView/**"});

    // watch adds scope 3 before the global scope; the deny list stays.
    const auto watch = scopes("plugin:fs|watch");
    // 12 scopes of watch's own followed by the same 29 global ones, 41 in all.
    ASSERT_EQ(watch.allow.size(), 12u + 29u);
    EXPECT_EQ(patterns({watch.allow.begin(), watch.allow.begin() + 12}), user_folders);
    EXPECT_EQ(watch.deny.size(), 1u);

    const auto open_path = scopes("plugin:opener|open_path");
    // open_path gets the same twelve user folders at the front of its list.
    EXPECT_EQ(patterns({open_path.allow.begin(), open_path.allow.begin() + 12}), user_folders);

    const auto open_url = scopes("plugin:opener|open_url");
    // Two grants each contribute http, https, mailto and tel patterns, in different orders, and
    // the duplicates are kept rather than merged.
    EXPECT_EQ(patterns(open_url.allow),
              (std::vector<std::string>{"url:http://*", "url:https://*", "url:mailto:*", "url:tel:*",
                                        "url:mailto:*", "url:tel:*", "url:http://*", "url:https://*"}));
    EXPECT_TRUE(open_url.deny.empty());
    EXPECT_EQ(tables().allowed.at("plugin:opener|open_url").size(), 2u);

    // Commands without scopes of their own get nothing but their plug-in's global scope.
    EXPECT_TRUE(scopes("plugin:window|minimize").allow.empty());
    EXPECT_TRUE(scopes("board_zip_save").allow.empty());
}

TEST(PermissionManifests, ApplicationRulesCoverTheThirtyCommands) {
    const auto manifests = build_permission_manifests();
    const auto& app = manifests.at("__app-acl__");
    // Eleven rules and no default group for the application's own manifest.
    EXPECT_EQ(app.rules.size(), 11u);
    EXPECT_FALSE(app.default_group);
    std::set<std::string> commands;
    for (const auto& [id, rule] : app.rules) {
        EXPECT_TRUE(rule.commands_denied.empty()) << id;
        for (const auto& c : rule.commands_allowed) {
            // insert().second is false on a repeat, so a command listed by two rules fails here;
            // every listed command must also pass check.
            EXPECT_TRUE(commands.insert(c).second) << c;
            EXPECT_EQ(check(c), "ok") << c;
        }
    }
    // Thirty distinct commands, matching the "<app>" count in AllowedKeysByPlugin.
    EXPECT_EQ(commands.size(), 30u);
    EXPECT_EQ(app.rules.at("allow-clipboard").commands_allowed.size(), 9u);

    ASSERT_TRUE(manifests.at("core").default_group);
    // The core default group begins with the path plugin's default permission and ends with the
    // tray's.
    EXPECT_EQ(manifests.at("core").default_group->permissions.front(), "core:path:default");
    EXPECT_EQ(manifests.at("core").default_group->permissions.back(), "core:tray:default");
    EXPECT_TRUE(manifests.at("core:window").rules.contains("allow-start-dragging"));
    // The window manifest carries both the allow and the deny variant of start-dragging.
    EXPECT_TRUE(manifests.at("core:window").rules.contains("deny-start-dragging"));
}

}  // namespace
