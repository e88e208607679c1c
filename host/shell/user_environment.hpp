#pragma once
// The environment of the programs the host starts for the user: the coding agent, the default application of a
// file, folder or address, and the program itself when it restarts. The host sets a few variables in its own
// environment only for the web engine's processes to inherit (the heap setting of web_process_heap, the page
// painting of software_gl); the programs started for the user get the values the user started the host with
// instead.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "shell/owners.hpp"

namespace nookpane::shell {

// A variable the host set for its web processes: what it held before (none: unset) and what the host set.
struct HostVariable {
    std::string name;
    std::optional<std::string> user_value;
    std::string host_value;
};

// Sets `name` in the host's environment for the web processes to inherit, remembering the user's value for the
// programs started for the user. False when the environment could not be changed. Call before any thread starts.
bool set_for_web_processes(const char* name, const std::string& value);

// `environment` ("NAME=value" entries, null-terminated) with each variable in `changed` that still holds the
// host's value given back the user's value, or left out when the user had none.
std::vector<std::string> user_environment(char* const* environment, std::span<const HostVariable> changed);

// The environment for a program the host starts for the user, from the host's own now.
std::vector<std::string> user_environment();

// A launch context that gives an application GIO starts the environment user_environment() describes.
GObjectPtr<GAppLaunchContext> user_launch_context();

}  // namespace nookpane::shell
