#pragma once
// The one reader of a command's JSON arguments, for application and plug-in commands alike, with one set of
// error texts: "command {name} missing required key {key}" and "invalid args `{key}` for command `{name}`:
// {reason}", the reason worded as the JSON reader words what it found and what it expected.

#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/bridge.hpp"

namespace nookpane::shell {

// What the reader found, as it names it: "string \"x\"", "integer `3`", "sequence", "map", "null".
std::string json_found(const nlohmann::json& value);
// "invalid type: {found}, expected {expected}".
std::string json_invalid_type(const nlohmann::json& value, std::string_view expected);

// Decoders of argument values; records of other subsystems add their own specialisations beside their commands.
template <class T>
struct ArgDecoder;

template <>
struct ArgDecoder<std::string> {
    static std::expected<std::string, std::string> read(const nlohmann::json& v) {
        if (!v.is_string()) return std::unexpected(json_invalid_type(v, "a string"));
        return v.get<std::string>();
    }
};

template <>
struct ArgDecoder<bool> {
    static std::expected<bool, std::string> read(const nlohmann::json& v) {
        if (!v.is_boolean()) return std::unexpected(json_invalid_type(v, "a boolean"));
        return v.get<bool>();
    }
};

std::expected<std::uint64_t, std::string> read_unsigned(const nlohmann::json& v, std::uint64_t max,
                                                        std::string_view name);

template <>
struct ArgDecoder<std::uint64_t> {
    static std::expected<std::uint64_t, std::string> read(const nlohmann::json& v) {
        return read_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64");
    }
};

template <>
struct ArgDecoder<std::uint32_t> {
    static std::expected<std::uint32_t, std::string> read(const nlohmann::json& v) {
        auto n = read_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32");
        if (!n) return std::unexpected(std::move(n.error()));
        return static_cast<std::uint32_t>(*n);
    }
};

template <class T>
struct ArgDecoder<std::vector<T>> {
    static std::expected<std::vector<T>, std::string> read(const nlohmann::json& v) {
        if (!v.is_array()) return std::unexpected(json_invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& item : v) {
            auto one = ArgDecoder<T>::read(item);
            if (!one) return std::unexpected(std::move(one.error()));
            out.push_back(std::move(*one));
        }
        return out;
    }
};

// An [key, value] pair (an environment entry).
template <>
struct ArgDecoder<std::pair<std::string, std::string>> {
    static std::expected<std::pair<std::string, std::string>, std::string> read(const nlohmann::json& v);
};

// A record whose fields are all text, given as an object or, as the JSON reader also allows, as an array of
// the field values in order. Unknown keys are ignored.
std::expected<std::vector<std::string>, std::string> read_text_record(const nlohmann::json& v,
                                                                      std::string_view record,
                                                                      const std::vector<std::string_view>& fields);

// "__CHANNEL__:<decimal id>" → the id; anything else is refused with the one channel text.
std::expected<std::uint64_t, std::string> parse_channel_id(std::string_view text);

class ArgReader {
public:
    // Application commands take their arguments as JSON only: a call that sent a bytes payload has no keys to
    // give. Plug-in commands read the JSON that travels beside the payload.
    enum class Payload { refuses_keys, keeps_keys };

    explicit ArgReader(const Invocation& call, Payload payload = Payload::keeps_keys)
        : call_(call), payload_(payload) {}

    template <class T>
    std::expected<T, std::string> required(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!*value) return std::unexpected(missing(key));
        return decode<T>(key, **value);
    }

    // Absent and null both give nothing.
    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!*value || (*value)->is_null()) return std::optional<T>{};
        auto decoded = decode<T>(key, **value);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return std::optional<T>{std::move(*decoded)};
    }

    template <class T>
    std::expected<T, std::string> optional_or(std::string_view key, T absent) const {
        auto value = optional<T>(key);
        if (!value) return std::unexpected(std::move(value.error()));
        return value->value_or(std::move(absent));
    }

    std::expected<Channel, std::string> channel(std::string_view key) const;

    std::string missing(std::string_view key) const;
    std::string invalid(std::string_view key, std::string_view reason) const;

private:
    // The value under `key`, or nothing when absent.
    std::expected<const nlohmann::json*, std::string> lookup(std::string_view key) const;

    template <class T>
    std::expected<T, std::string> decode(std::string_view key, const nlohmann::json& value) const {
        auto decoded = ArgDecoder<T>::read(value);
        if (!decoded) return std::unexpected(invalid(key, decoded.error()));
        return decoded;
    }

    const Invocation& call_;
    Payload payload_;
};

}  // namespace nookpane::shell
