#pragma once
// Which command keys the page may call, from which window and origin, and with which path and address scopes.
// The tables are built once at start-up and never change; the file-system and opener commands receive the scope
// rules that apply to a call and decide on each path or address themselves.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nookpane::config {

// Origin of our own pages: the app scheme.
inline constexpr std::string_view kLocalOrigin = "nookpane://localhost";
// The one window every grant names.
inline constexpr std::string_view kMainWindowLabel = "main";
// The shell's internal fetch of queued channel data; the only key that skips the check.
inline constexpr std::string_view kChannelDataFetchKey = "plugin:__internal|fetch_channel_data";

// One scope object: exactly one of the two is set. `path` is a path pattern with variables ("$HOME/**"),
// `url` an address pattern ("https://*").
struct ScopeObject {
    std::optional<std::string> path;
    std::optional<std::string> url;

    friend bool operator==(const ScopeObject&, const ScopeObject&) = default;
};

struct ScopeRules {
    std::vector<ScopeObject> allow;
    std::vector<ScopeObject> deny;
};

struct PermissionRule {
    std::string identifier;                      // "allow-clipboard"
    std::optional<std::string> description;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<std::vector<ScopeObject>> scope_allow;
    std::optional<std::vector<ScopeObject>> scope_deny;
};

struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;
};

// The source of the tables, kept beside them; only the tables decide at run time.
struct PermissionManifest {
    std::optional<PermissionGroup> default_group;
    std::map<std::string, PermissionRule, std::less<>> rules;
    std::map<std::string, PermissionGroup, std::less<>> groups;
    std::optional<std::string> global_scope_description;
};

// Manifests keyed "__app-acl__" (the application's own eleven rules) and by the plug-ins' names.
using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

struct CommandGrant {
    // Local: the application's own pages. Remote address patterns are not granted anything in this program.
    bool local_origin = true;
    std::vector<std::string> remote_url_patterns;
    std::vector<std::string> window_labels;   // always {"main"}
    std::vector<std::string> webview_labels;  // always empty
    std::optional<std::uint64_t> command_scope;
};

struct CapabilityTables {
    // Command key ("board_zip_save", "plugin:fs|read_file") → its grants, never an empty list.
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<std::uint64_t, ScopeRules> command_scopes;
    // Plug-in short name ("fs", "opener") → its global scope.
    std::map<std::string, ScopeRules, std::less<>> global_scopes;
};

PermissionManifests build_permission_manifests();
CapabilityTables build_capability_tables();

// The grants that let `key` run for this window and origin, or the refusal text
// "Command {key} not allowed by ACL". The channel-data fetch passes with no grants.
std::expected<std::vector<const CommandGrant*>, std::string> check_command(const CapabilityTables& tables,
                                                                           std::string_view key,
                                                                           std::string_view window_label,
                                                                           std::string_view origin);

// The plug-in name of a "plugin:<name>|<command>" key, or empty for a bare application command.
std::string_view plugin_of_key(std::string_view key);

// The scope rules for one call of a plug-in command: the command scopes of the matching grants followed by the
// plug-in's global scope, allow and deny lists each concatenated in that order. A path or address is allowed
// when it matches an allow pattern and no deny pattern.
ScopeRules scopes_for(const CapabilityTables& tables, std::string_view key,
                      const std::vector<const CommandGrant*>& grants);

}  // namespace nookpane::config
