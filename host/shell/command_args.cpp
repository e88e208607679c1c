/*
 * Decodes command arguments from JSON and words every failure as "invalid type: <found>, expected
 * <what>" or as an invalid value or length. found_text names the value that was found, using
 * float_text for floating-point numbers and quoted_debug for strings. read_unsigned, the
 * string-pair decoder and read_text_record build their errors from it. parse_channel_id turns
 * "__CHANNEL__:<id>" text into the number that ArgReader::channel wraps in a Channel, and
 * ArgReader::lookup fetches argument members by key.
 */
#include "shell/command_args.hpp"

#include <charconv>

namespace nookpane::shell {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

std::string quoted_debug(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[16];
                    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(c), 16);
                    out += "\\u{" + std::string(buf, end) + "}";
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Shortest digits that read back as the same number, written out without an exponent and with a decimal
// point, as the reader shows a floating-point value ("1.5", "18446744073709552000.0").
std::string float_text(double value) {
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that round-trip. Traces: 1.5 gives
    // "1.5e+00", digits "15" and point 1, so "1.5". 0.001 gives "1e-03" and point -2, so "0.001".
    // 100.0 gives "1e+02" and point 3, so "100.0".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, end);  // "-1.8446744073709552e+19"
    const auto e = sci.find('e');
    // std::stoi accepts the explicit sign, so "+19" reads as 19.
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string mantissa = sci.substr(0, e);
    const bool negative = mantissa.starts_with('-');
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    // The value is 0.d1d2d3… × 10^(exponent + 1).
    const int point = exponent + 1;
    std::string text;
    if (point <= 0) {
        text = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        text = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        text = digits.substr(0, point) + "." + digits.substr(point);
    }
    return negative ? "-" + text : text;
}

// A discarded value falls out of the switch and is named "unit value".
std::string found_text(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
        case Json::value_t::string: return "string " + quoted_debug(v.get_ref<const std::string&>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        case Json::value_t::binary: return "byte array";
        case Json::value_t::discarded: break;
    }
    return "unit value";
}

std::string invalid_type_text(const Json& v, std::string_view expected) {
    return "invalid type: " + found_text(v) + ", expected " + std::string(expected);
}

}  // namespace

std::string json_found(const Json& value) { return found_text(value); }

std::string json_invalid_type(const Json& value, std::string_view expected) {
    return invalid_type_text(value, expected);
}

// nlohmann stores parsed non-negative integers as unsigned and negative ones as signed, so both
// are read. With max 255, 300 gives "invalid value: integer `300`, expected <name>" and -1 is
// refused by the signed branch. A float such as 3.0 is a type error.
std::expected<std::uint64_t, std::string> read_unsigned(const Json& v, std::uint64_t max, std::string_view name) {
    const std::string expected(name);
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > max) return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, expected " + expected);
        return n;
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > max)
            return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, expected " + expected);
        return static_cast<std::uint64_t>(n);
    }
    return std::unexpected(invalid_type_text(v, expected));
}

std::expected<std::pair<std::string, std::string>, std::string> ArgDecoder<std::pair<std::string, std::string>>::read(
    const Json& v) {
    // Both elements are decoded before the too-long check, so ["a", 1, "c"] reports the second
    // element's type error rather than the length.
    if (!v.is_array()) return std::unexpected(invalid_type_text(v, "a tuple of size 2"));
    if (v.size() < 2) return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected a tuple of size 2");
    auto key = ArgDecoder<std::string>::read(v[0]);
    if (!key) return std::unexpected(std::move(key.error()));
    auto value = ArgDecoder<std::string>::read(v[1]);
    if (!value) return std::unexpected(std::move(value.error()));
    if (v.size() > 2)
        return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    return std::pair{std::move(*key), std::move(*value)};
}

std::expected<std::vector<std::string>, std::string> read_text_record(const Json& v, std::string_view record,
                                                                      const std::vector<std::string_view>& fields) {
    const std::size_t n = fields.size();
    std::vector<std::string> values(n);
    if (v.is_object()) {
        std::vector<bool> seen(n, false);
        // The object is visited in its own key order, as the reader meets the entries.
        for (const auto& [key, value] : v.items()) {
            for (std::size_t i = 0; i < n; ++i) {
                if (key != fields[i]) continue;
                auto text = ArgDecoder<std::string>::read(value);
                if (!text) return std::unexpected(std::move(text.error()));
                values[i] = std::move(*text);
                seen[i] = true;
            }
        }
        // Every field is required; the first unseen one in `fields` order is named.
        for (std::size_t i = 0; i < n; ++i)
            if (!seen[i]) return std::unexpected("missing field `" + std::string(fields[i]) + "`");
        return values;
    }
    if (v.is_array()) {
        for (std::size_t i = 0; i < n; ++i) {
            // Elements are positional; a short array fails at the first missing index, after the
            // earlier elements have been checked.
            if (i >= v.size())
                return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected struct " +
                                       std::string(record) + " with " + std::to_string(n) + " elements");
            auto text = ArgDecoder<std::string>::read(v[i]);
            if (!text) return std::unexpected(std::move(text.error()));
            values[i] = std::move(*text);
        }
        if (v.size() > n)
            return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        return values;
    }
    return std::unexpected(invalid_type_text(v, "struct " + std::string(record)));
}

// "__CHANNEL__:42" gives 42. An empty id, a trailing non-digit such as "4x", a sign (from_chars
// accepts no '+' and no '-' for unsigned) or a value too large for 64 bits is refused with the
// same message.
std::expected<std::uint64_t, std::string> parse_channel_id(std::string_view text) {
    auto refuse = [&] {
        return std::unexpected("invalid channel value `" + std::string(text) +
                               "`, expected a string in the `__CHANNEL__:ID` format");
    };
    if (!text.starts_with(kChannelPrefix)) return refuse();
    std::string_view digits = text.substr(kChannelPrefix.size());
    std::uint64_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) return refuse();
    return id;
}

std::expected<Channel, std::string> ArgReader::channel(std::string_view key) const {
    auto text = required<std::string>(key);
    if (!text) return std::unexpected(std::move(text.error()));
    auto id = parse_channel_id(*text);
    if (!id) return std::unexpected(std::move(id.error()));
    return Channel(*id);
}

std::string ArgReader::missing(std::string_view key) const {
    return "command " + call_.key + " missing required key " + std::string(key);
}

std::string ArgReader::invalid(std::string_view key, std::string_view reason) const {
    return "invalid args `" + std::string(key) + "` for command `" + call_.key + "`: " + std::string(reason);
}

// With a bytes payload and a refuses_keys policy, every keyed read fails. Otherwise, non-object
// args and absent keys both give null, so callers treat both as missing.
std::expected<const Json*, std::string> ArgReader::lookup(std::string_view key) const {
    if (call_.payload && payload_ == Payload::refuses_keys)
        return std::unexpected("command " + call_.key + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload");
    if (!call_.args.is_object()) return nullptr;
    auto it = call_.args.find(key);
    return it == call_.args.end() ? nullptr : &*it;
}

}  // namespace nookpane::shell
