/*
 * Keeps a process-wide record of the variables the host changed for its web processes, each with
 * the user's earlier value, and rebuilds the user's environment from it. set_for_web_processes
 * writes that record under a mutex, and the no-argument user_environment reads it under the same
 * mutex against the live environ. user_launch_context turns that list into set and unset calls on
 * a GIO launch context.
 */
#include "shell/user_environment.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_map>

extern char** environ;

namespace nookpane::shell {
namespace {

std::mutex changed_mutex;
// Holds at most one entry per name: set_for_web_processes replaces a known entry rather than
// adding another.
std::vector<HostVariable> changed_variables;

// The part before the first '='; an entry with no '=' is its own name.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

bool set_for_web_processes(const char* name, const std::string& value) {
    std::lock_guard lock(changed_mutex);
    const char* now = std::getenv(name);
    std::optional<std::string> user = now ? std::optional<std::string>(now) : std::nullopt;
    auto known = std::ranges::find(changed_variables, std::string_view(name), &HostVariable::name);
    // Set again over its own value, the host keeps the user's first one.
    if (known != changed_variables.end() && user == known->host_value) user = known->user_value;
    if (::setenv(name, value.c_str(), 1) != 0) return false;
    // The record is updated only after setenv succeeded, so a failure leaves the previous entry as
    // it was.
    if (known != changed_variables.end()) *known = HostVariable{name, std::move(user), value};
    else changed_variables.push_back(HostVariable{name, std::move(user), value});
    return true;
}

std::vector<std::string> user_environment(char* const* environment, std::span<const HostVariable> changed) {
    std::vector<std::string> out;
    for (char* const* e = environment; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const auto name = name_of(entry);
        // Exact name match: HAD_ does not find HAD.
        const auto host = std::ranges::find(changed, name, &HostVariable::name);
        // A value changed again since is no longer the host's setting.
        if (host == changed.end() || entry.substr(name.size()) != "=" + host->host_value) {
            out.emplace_back(entry);
        } else if (host->user_value) {
            out.push_back(host->name + "=" + *host->user_value);
        }
    }
    return out;
}

std::vector<std::string> user_environment() {
    std::lock_guard lock(changed_mutex);
    return user_environment(environ, changed_variables);
}

GObjectPtr<GAppLaunchContext> user_launch_context() {
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    // The context starts from the host's own environment: only what differs is changed.
    std::unordered_map<std::string_view, std::string_view> host;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // emplace keeps the first entry when a name appears twice.
        host.emplace(name_of(entry), entry);
    }
    for (const std::string& entry : user_environment()) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = entry.substr(0, eq);
        const auto it = host.find(std::string_view(name));
        const bool same = it != host.end() && it->second == entry;
        // Every name the user list carries is taken out of the map, so what remains afterwards is
        // only what the user's environment lacks.
        if (it != host.end()) host.erase(it);
        if (!same) g_app_launch_context_setenv(context.get(), name.c_str(), entry.c_str() + eq + 1);
    }
    // Example: HAD_NONE=host, dropped by user_environment, stays in the map and is unset here.
    for (const auto& [name, entry] : host) g_app_launch_context_unsetenv(context.get(), std::string(name).c_str());
    return context;
}

}  // namespace nookpane::shell
