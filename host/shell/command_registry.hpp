#pragma once
// The one table of commands the page can call: application commands ("board_zip_save") and plug-in commands
// ("plugin:fs|read_file") alike, each name mapped to the handler that decodes its arguments and runs it. Every
// command is added once at start-up; a name added twice is a fault of the program, reported before any window
// opens.

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/capabilities.hpp"
#include "shell/bridge.hpp"

namespace nookpane::shell {

// Runs one call after the capability check passed and answers it exactly once through `reply`. `scopes` are
// the scope rules the check found for the call (paths and addresses of the fs and opener plug-ins).
using RegisteredHandler = std::function<void(const Invocation& call, Responder reply, const config::ScopeRules& scopes)>;

class CommandRegistry {
public:
    // "duplicate command name: {name}" when the name is already taken.
    std::expected<void, std::string> add(std::string name, RegisteredHandler handler);
    const RegisteredHandler* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, RegisteredHandler, std::less<>> handlers_;
};

}  // namespace nookpane::shell
