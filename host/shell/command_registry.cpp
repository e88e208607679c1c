/*
 * Fills and reads the registry's name-to-handler map: add refuses a name already taken, find
 * returns the handler or nullptr, and names lists every registered name.
 */
#include "shell/command_registry.hpp"

namespace nookpane::shell {

std::expected<void, std::string> CommandRegistry::add(std::string name, RegisteredHandler handler) {
    if (handlers_.contains(name)) return std::unexpected("duplicate command name: " + name);
    handlers_.emplace(std::move(name), std::move(handler));
    return {};
}

const RegisteredHandler* CommandRegistry::find(std::string_view name) const {
    // The map's transparent comparator lets a string_view search the keys without building a
    // std::string first.
    auto it = handlers_.find(name);
    return it != handlers_.end() ? &it->second : nullptr;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> out;
    out.reserve(handlers_.size());
    for (const auto& [name, handler] : handlers_) out.push_back(name);
    return out;
}

}  // namespace nookpane::shell
