/*
 * Each helper reads one named argument of an Invocation and gives back either its value or the
 * error text a command can reject with. All of them except find build a fresh ArgReader per call.
 * find reads call.args directly and returns a pointer into it, so the pointer is only usable while
 * the Invocation lives. A field set to JSON null counts as absent, just like a missing field.
 */
#pragma once
// Short forms of the one argument reader (shell/command_args.hpp) for the plug-in commands.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_args.hpp"

namespace nookpane::shell::plugin_args {

inline std::string missing(const Invocation& call, std::string_view name) { return ArgReader(call).missing(name); }

inline std::string invalid(const Invocation& call, std::string_view name, std::string_view reason) {
    return ArgReader(call).invalid(name, reason);
}

inline const nlohmann::json* find(const Invocation& call, std::string_view name) {
    if (!call.args.is_object()) return nullptr;
    auto it = call.args.find(name);
    if (it == call.args.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::expected<std::string, std::string> string(const Invocation& call, std::string_view name) {
    return ArgReader(call).required<std::string>(name);
}

inline std::expected<std::optional<std::string>, std::string> optional_string(const Invocation& call,
                                                                              std::string_view name) {
    return ArgReader(call).optional<std::string>(name);
}

inline std::expected<bool, std::string> flag(const Invocation& call, std::string_view name, bool absent) {
    return ArgReader(call).optional_or<bool>(name, absent);
}

// With `absent` given, a missing number reads as that value; without it, the number is required.
inline std::expected<std::uint64_t, std::string> number(const Invocation& call, std::string_view name,
                                                       std::optional<std::uint64_t> absent = std::nullopt) {
    if (absent) return ArgReader(call).optional_or<std::uint64_t>(name, *absent);
    return ArgReader(call).required<std::uint64_t>(name);
}

inline std::expected<std::vector<std::string>, std::string> strings(const Invocation& call, std::string_view name) {
    return ArgReader(call).required<std::vector<std::string>>(name);
}

}  // namespace nookpane::shell::plugin_args
