#pragma once
// Reading a plug-in command's JSON arguments, with the same error texts as the application commands.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge.hpp"

namespace nookpane::shell::plugin_args {

inline std::string missing(const Invocation& call, std::string_view name) {
    return "command " + call.key + " missing required key " + std::string(name);
}

inline std::string invalid(const Invocation& call, std::string_view name, std::string_view reason) {
    return "invalid args `" + std::string(name) + "` for command `" + call.key + "`: " + std::string(reason);
}

inline const nlohmann::json* find(const Invocation& call, std::string_view name) {
    if (!call.args.is_object()) return nullptr;
    auto it = call.args.find(name);
    if (it == call.args.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::expected<std::string, std::string> string(const Invocation& call, std::string_view name) {
    const nlohmann::json* value = find(call, name);
    if (!value) return std::unexpected(missing(call, name));
    if (!value->is_string()) return std::unexpected(invalid(call, name, "expected a string"));
    return value->get<std::string>();
}

inline std::expected<std::optional<std::string>, std::string> optional_string(const Invocation& call,
                                                                              std::string_view name) {
    const nlohmann::json* value = find(call, name);
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return std::unexpected(invalid(call, name, "expected a string"));
    return std::optional<std::string>{value->get<std::string>()};
}

inline std::expected<bool, std::string> flag(const Invocation& call, std::string_view name, bool absent) {
    const nlohmann::json* value = find(call, name);
    if (!value) return absent;
    if (!value->is_boolean()) return std::unexpected(invalid(call, name, "expected a boolean"));
    return value->get<bool>();
}

inline std::expected<std::uint64_t, std::string> number(const Invocation& call, std::string_view name,
                                                       std::optional<std::uint64_t> absent = std::nullopt) {
    const nlohmann::json* value = find(call, name);
    if (!value) {
        if (absent) return *absent;
        return std::unexpected(missing(call, name));
    }
    if (!value->is_number_unsigned() && !(value->is_number_integer() && value->get<std::int64_t>() >= 0))
        return std::unexpected(invalid(call, name, "expected a non-negative integer"));
    return value->get<std::uint64_t>();
}

inline std::expected<std::vector<std::string>, std::string> strings(const Invocation& call, std::string_view name) {
    const nlohmann::json* value = find(call, name);
    if (!value) return std::unexpected(missing(call, name));
    if (!value->is_array()) return std::unexpected(invalid(call, name, "expected a list of strings"));
    std::vector<std::string> out;
    for (const auto& item : *value) {
        if (!item.is_string()) return std::unexpected(invalid(call, name, "expected a list of strings"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

}  // namespace nookpane::shell::plugin_args
