#include "app/dispatch.hpp"

#include <array>
#include <charconv>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <type_traits>

namespace nookpane::app {
namespace {

using Json = nlohmann::json;

// ---- The JSON reader's descriptions of what it found and what it expected ----------------------------------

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
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, end);  // "-1.8446744073709552e+19"
    const auto e = sci.find('e');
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

std::string found(const Json& v) {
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

std::string invalid_type(const Json& v, std::string_view expected) {
    return "invalid type: " + found(v) + ", expected " + std::string(expected);
}

using Reason = std::string;

template <class T>
struct Reader;

template <>
struct Reader<std::string> {
    static std::expected<std::string, Reason> read(const Json& v) {
        if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
        return v.get<std::string>();
    }
};

template <>
struct Reader<bool> {
    static std::expected<bool, Reason> read(const Json& v) {
        if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
        return v.get<bool>();
    }
};

template <class Int, const char* Name>
std::expected<Int, Reason> read_unsigned(const Json& v) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<Int>::max())
            return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, expected " + Name);
        return static_cast<Int>(n);
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<Int>::max())
            return std::unexpected("invalid value: integer `" + std::to_string(n) + "`, expected " + Name);
        return static_cast<Int>(n);
    }
    return std::unexpected(invalid_type(v, Name));
}

constexpr char kU64[] = "u64";
constexpr char kU32[] = "u32";

template <>
struct Reader<std::uint64_t> {
    static std::expected<std::uint64_t, Reason> read(const Json& v) { return read_unsigned<std::uint64_t, kU64>(v); }
};

template <>
struct Reader<std::uint32_t> {
    static std::expected<std::uint32_t, Reason> read(const Json& v) { return read_unsigned<std::uint32_t, kU32>(v); }
};

template <class T>
struct Reader<std::vector<T>> {
    static std::expected<std::vector<T>, Reason> read(const Json& v) {
        if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& item : v) {
            auto one = Reader<T>::read(item);
            if (!one) return std::unexpected(std::move(one.error()));
            out.push_back(std::move(*one));
        }
        return out;
    }
};

// An [key, value] pair of `env`.
template <>
struct Reader<std::pair<std::string, std::string>> {
    static std::expected<std::pair<std::string, std::string>, Reason> read(const Json& v) {
        if (!v.is_array()) return std::unexpected(invalid_type(v, "a tuple of size 2"));
        if (v.size() < 2)
            return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected a tuple of size 2");
        auto key = Reader<std::string>::read(v[0]);
        if (!key) return std::unexpected(std::move(key.error()));
        auto value = Reader<std::string>::read(v[1]);
        if (!value) return std::unexpected(std::move(value.error()));
        if (v.size() > 2)
            return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        return std::pair{std::move(*key), std::move(*value)};
    }
};

// A record whose fields are all text, given as an object or, as the JSON reader also allows, as an array of
// the field values in order. Unknown keys are ignored.
template <std::size_t N>
std::expected<std::array<std::string, N>, Reason> read_text_record(const Json& v, std::string_view record,
                                                                   const std::array<std::string_view, N>& fields) {
    std::array<std::string, N> values;
    if (v.is_object()) {
        std::array<bool, N> seen{};
        // The object is visited in its own key order, as the reader meets the entries.
        for (const auto& [key, value] : v.items()) {
            for (std::size_t i = 0; i < N; ++i) {
                if (key != fields[i]) continue;
                auto text = Reader<std::string>::read(value);
                if (!text) return std::unexpected(std::move(text.error()));
                values[i] = std::move(*text);
                seen[i] = true;
            }
        }
        for (std::size_t i = 0; i < N; ++i)
            if (!seen[i]) return std::unexpected("missing field `" + std::string(fields[i]) + "`");
        return values;
    }
    if (v.is_array()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (i >= v.size())
                return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected struct " +
                                       std::string(record) + " with " + std::to_string(N) + " elements");
            auto text = Reader<std::string>::read(v[i]);
            if (!text) return std::unexpected(std::move(text.error()));
            values[i] = std::move(*text);
        }
        if (v.size() > N)
            return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        return values;
    }
    return std::unexpected(invalid_type(v, "struct " + std::string(record)));
}

template <>
struct Reader<board::BoardSaveAsset> {
    static std::expected<board::BoardSaveAsset, Reason> read(const Json& v) {
        auto f = read_text_record<2>(v, "BoardSaveAsset", {"name", "path"});
        if (!f) return std::unexpected(std::move(f.error()));
        return board::BoardSaveAsset{std::move((*f)[0]), std::move((*f)[1])};
    }
};

template <>
struct Reader<net::AiChatRequest> {
    static std::expected<net::AiChatRequest, Reason> read(const Json& v) {
        auto f = read_text_record<3>(v, "AiChatRequest", {"url", "apiKey", "bodyJson"});
        if (!f) return std::unexpected(std::move(f.error()));
        return net::AiChatRequest{std::move((*f)[0]), std::move((*f)[1]), std::move((*f)[2])};
    }
};

// ---- Arguments of one call ------------------------------------------------------------------------------------

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

class Args {
public:
    Args(const shell::Invocation& call, std::string_view command) : call_(call), command_(command) {}

    template <class T>
    std::expected<T, std::string> required(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!*value) return std::unexpected(missing(key));
        return decode<T>(key, **value);
    }

    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
        auto value = lookup(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!*value || (*value)->is_null()) return std::optional<T>{};
        auto decoded = decode<T>(key, **value);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        return std::optional<T>{std::move(*decoded)};
    }

    std::expected<shell::Channel, std::string> channel(std::string_view key) const {
        auto text = required<std::string>(key);
        if (!text) return std::unexpected(std::move(text.error()));
        auto refuse = [&] {
            return std::unexpected("invalid channel value `" + *text +
                                   "`, expected a string in the `__CHANNEL__:ID` format");
        };
        std::string_view s = *text;
        if (!s.starts_with(kChannelPrefix)) return refuse();
        s.remove_prefix(kChannelPrefix.size());
        std::uint64_t id = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
        if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return refuse();
        return shell::Channel(id);
    }

private:
    // The value under `key`, or nothing when absent; a bytes payload has no keys to give.
    std::expected<const Json*, std::string> lookup(std::string_view key) const {
        if (call_.payload)
            return std::unexpected("command " + std::string(command_) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload");
        if (!call_.args.is_object()) return nullptr;
        auto it = call_.args.find(key);
        return it == call_.args.end() ? nullptr : &*it;
    }

    std::string missing(std::string_view key) const {
        return "command " + std::string(command_) + " missing required key " + std::string(key);
    }

    template <class T>
    std::expected<T, std::string> decode(std::string_view key, const Json& value) const {
        auto decoded = Reader<T>::read(value);
        if (!decoded)
            return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                                   "`: " + decoded.error());
        return decoded;
    }

    const shell::Invocation& call_;
    std::string_view command_;
};

// ---- Bodies and replies -----------------------------------------------------------------------------------------

using Prepared = std::function<Outcome()>;
using PrepareResult = std::expected<Prepared, std::string>;

template <class T>
Outcome to_outcome(CommandResult<T> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (std::is_void_v<T>) {
        return shell::Reply{Json(nullptr)};
    } else if constexpr (std::is_same_v<T, RawBytes>) {
        return shell::Reply{std::move(*result)};
    } else if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, std::string> || std::is_arithmetic_v<T> ||
                         std::is_same_v<T, std::vector<std::string>>) {
        return shell::Reply{Json(std::move(*result))};
    } else {
        return shell::Reply{to_json(*result)};  // the record's own writer, keys in record order
    }
}

// Binds decoded arguments to a body slot; an empty slot answers that the command is not there yet.
template <class Body, class... A>
Prepared bind_body(std::string_view name, const Body& body, A... args) {
    if (!body) return [name]() -> Outcome { return std::unexpected(std::string(name) + ": not available yet"); };
    return [body, ... args = std::move(args)]() mutable -> Outcome { return to_outcome(body(args...)); };
}

#define NOOKPANE_ARG(var, expr)                                 \
    auto var = (expr);                                          \
    if (!var) return std::unexpected(std::move(var.error()))

enum class Kind {
    sync,            // decoded and run on the UI thread
    blocking,        // decoded on the UI thread, run on the blocking pool (may wait on something outside)
    blocking_serial, // as blocking, one after another in call order
    async,           // moved into a task: decoded and run on the blocking pool
};

struct CommandSpec {
    std::string_view name;
    Kind kind;
    std::string_view task_failure;  // asynchronous commands: the text before the failure's description
    PrepareResult (*prepare)(const CommandBodies&, const Args&);
};

using B = const CommandBodies&;
using A = const Args&;

const std::array<CommandSpec, 30> kCommands = {{
    {"install_kind", Kind::sync, {}, [](B b, A) -> PrepareResult { return bind_body("install_kind", b.install_kind); }},
    {"open_external_url", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(url, a.required<std::string>("url"));
         NOOKPANE_ARG(new_tab, a.optional<bool>("newTab"));
         return bind_body("open_external_url", b.open_external_url, std::move(*url), new_tab->value_or(false));
     }},
    {"perf_save_report", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(name, a.required<std::string>("name"));
         NOOKPANE_ARG(contents, a.required<std::string>("contents"));
         return bind_body("perf_save_report", b.perf_save_report, std::move(*name), std::move(*contents));
     }},
    {"begin_window_drag", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("begin_window_drag", b.begin_window_drag); }},
    {"get_file_icon", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         // The one byte reply that travels as a JSON array of the PNG's byte values.
         std::function<CommandResult<Json>(const std::string&)> as_numbers;
         if (b.get_file_icon)
             as_numbers = [icon = b.get_file_icon](const std::string& p) -> CommandResult<Json> {
                 auto png = icon(p);
                 if (!png) return std::unexpected(std::move(png.error()));
                 auto list = Json::array();
                 list.get_ref<Json::array_t&>().reserve(png->size());
                 for (std::uint8_t byte : *png) list.push_back(byte);
                 return list;
             };
         return bind_body("get_file_icon", as_numbers, std::move(*path));
     }},
    {"set_clipboard_text", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(text, a.required<std::string>("text"));
         return bind_body("set_clipboard_text", b.set_clipboard_text, std::move(*text));
     }},
    {"get_clipboard_text", Kind::blocking, {},
     [](B b, A) -> PrepareResult { return bind_body("get_clipboard_text", b.get_clipboard_text); }},
    {"set_clipboard_files", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(paths, a.required<std::vector<std::string>>("paths"));
         return bind_body("set_clipboard_files", b.set_clipboard_files, std::move(*paths));
     }},
    {"get_clipboard_files", Kind::blocking, {},
     [](B b, A) -> PrepareResult { return bind_body("get_clipboard_files", b.get_clipboard_files); }},
    {"set_clipboard_png", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("set_clipboard_png", b.set_clipboard_png, std::move(*path));
     }},
    {"get_clipboard_png", Kind::blocking, {},
     [](B b, A) -> PrepareResult { return bind_body("get_clipboard_png", b.get_clipboard_png); }},
    {"claim_clipboard_image", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("claim_clipboard_image", b.claim_clipboard_image); }},
    {"submit_clipboard_png", Kind::async, "clipboard submit task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(generation, a.required<std::uint64_t>("generation"));
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("submit_clipboard_png", b.submit_clipboard_png, *generation, std::move(*path));
     }},
    {"cancel_clipboard_image", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(generation, a.required<std::uint64_t>("generation"));
         return bind_body("cancel_clipboard_image", b.cancel_clipboard_image, *generation);
     }},
    {"board_zip_save", Kind::async, "board save task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(source, a.required<std::string>("source"));
         NOOKPANE_ARG(target, a.required<std::string>("target"));
         NOOKPANE_ARG(scene, a.required<std::string>("scene"));
         NOOKPANE_ARG(meta, a.required<std::string>("meta"));
         NOOKPANE_ARG(manifest, a.required<std::string>("manifest"));
         NOOKPANE_ARG(assets, a.required<std::vector<board::BoardSaveAsset>>("assets"));
         NOOKPANE_ARG(removed, a.required<std::vector<std::string>>("removed"));
         return bind_body("board_zip_save", b.board_zip_save,
                     BoardSaveArgs{std::move(*source), std::move(*target), std::move(*scene), std::move(*meta),
                                   std::move(*manifest), std::move(*assets), std::move(*removed)});
     }},
    {"board_zip_index", Kind::async, "board index task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("board_zip_index", b.board_zip_index, std::move(*path));
     }},
    {"board_zip_asset", Kind::async, "board asset task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         NOOKPANE_ARG(name, a.required<std::string>("name"));
         return bind_body("board_zip_asset", b.board_zip_asset, std::move(*path), std::move(*name));
     }},
    {"design_thumbnail", Kind::async, "thumbnail task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         NOOKPANE_ARG(max_edge, a.optional<std::uint32_t>("maxEdge"));
         return bind_body("design_thumbnail", b.design_thumbnail, std::move(*path), *max_edge);
     }},
    {"rasterize_image_file", Kind::async, "rasterize task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         NOOKPANE_ARG(hint, a.optional<std::string>("hintExt"));
         return bind_body("rasterize_image_file", b.rasterize_image_file, std::move(*path), std::move(*hint));
     }},
    {"fetch_url_bytes", Kind::async, "fetch task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(url, a.required<std::string>("url"));
         NOOKPANE_ARG(referer, a.optional<std::string>("referer"));
         NOOKPANE_ARG(token, a.optional<std::string>("token"));
         return bind_body("fetch_url_bytes", b.fetch_url_bytes,
                     net::FetchArgs{std::move(*url), std::move(*referer), std::move(*token)});
     }},
    {"fetch_url_text", Kind::async, "fetch task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(url, a.required<std::string>("url"));
         NOOKPANE_ARG(referer, a.optional<std::string>("referer"));
         NOOKPANE_ARG(token, a.optional<std::string>("token"));
         return bind_body("fetch_url_text", b.fetch_url_text,
                     net::FetchArgs{std::move(*url), std::move(*referer), std::move(*token)});
     }},
    {"cancel_url_fetch", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(token, a.required<std::string>("token"));
         return bind_body("cancel_url_fetch", b.cancel_url_fetch, std::move(*token));
     }},
    // Held the window for the whole exchange in the original design; here it answers from a worker.
    {"ai_chat_completions", Kind::blocking, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(request, a.required<net::AiChatRequest>("request"));
         return bind_body("ai_chat_completions", b.ai_chat_completions, std::move(*request));
     }},
    {"ai_chat_completions_stream", Kind::async, "AI stream task failed: ",
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(request, a.required<net::AiChatRequest>("request"));
         NOOKPANE_ARG(on_event, a.channel("onEvent"));
         return bind_body("ai_chat_completions_stream", b.ai_chat_completions_stream, std::move(*request), *on_event);
     }},
    {"agent_launch_defaults", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("agent_launch_defaults", b.agent_launch_defaults); }},
    {"agent_session_open", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(id, a.required<std::string>("id"));
         NOOKPANE_ARG(program, a.required<std::string>("program"));
         NOOKPANE_ARG(args, a.required<std::vector<std::string>>("args"));
         NOOKPANE_ARG(cwd, a.optional<std::string>("cwd"));
         NOOKPANE_ARG(env, (a.optional<std::vector<std::pair<std::string, std::string>>>("env")));
         NOOKPANE_ARG(on_line, a.channel("onLine"));
         return bind_body("agent_session_open", b.agent_session_open,
                     agents::AgentOpenArgs{std::move(*id), std::move(*program), std::move(*args), std::move(*cwd),
                                           std::move(*env), *on_line});
     }},
    // Writing to an agent that stops reading must not freeze the window; writes keep their call order.
    {"agent_session_write", Kind::blocking_serial, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(id, a.required<std::string>("id"));
         NOOKPANE_ARG(data, a.required<std::string>("data"));
         return bind_body("agent_session_write", b.agent_session_write, std::move(*id), std::move(*data));
     }},
    {"agent_session_kill", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(id, a.required<std::string>("id"));
         return bind_body("agent_session_kill", b.agent_session_kill, std::move(*id));
     }},
    {"agent_session_logs", Kind::sync, {},
     [](B b, A) -> PrepareResult { return bind_body("agent_session_logs", b.agent_session_logs); }},
    {"agent_session_read", Kind::sync, {},
     [](B b, A a) -> PrepareResult {
         NOOKPANE_ARG(path, a.required<std::string>("path"));
         return bind_body("agent_session_read", b.agent_session_read, std::move(*path));
     }},
}};

#undef NOOKPANE_ARG

// Names by byte length, in the order they are compared. No name has 23, 24 or 25 bytes.
constexpr std::array<std::array<std::string_view, 6>, 27> kNamesByLength = [] {
    std::array<std::array<std::string_view, 6>, 27> t{};
    t[12] = {"install_kind"};
    t[13] = {"get_file_icon"};
    t[14] = {"fetch_url_text", "board_zip_save"};
    t[15] = {"fetch_url_bytes", "board_zip_index", "board_zip_asset"};
    t[16] = {"perf_save_report", "design_thumbnail", "cancel_url_fetch"};
    t[17] = {"open_external_url", "set_clipboard_png", "get_clipboard_png", "begin_window_drag"};
    t[18] = {"set_clipboard_text", "get_clipboard_text", "agent_session_open", "agent_session_kill",
             "agent_session_logs", "agent_session_read"};
    t[19] = {"set_clipboard_files", "get_clipboard_files", "ai_chat_completions", "agent_session_write"};
    t[20] = {"submit_clipboard_png", "rasterize_image_file"};
    t[21] = {"claim_clipboard_image", "agent_launch_defaults"};
    t[22] = {"cancel_clipboard_image"};
    t[26] = {"ai_chat_completions_stream"};
    return t;
}();

std::size_t spec_index(std::string_view name) {
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (kCommands[i].name == name) return i;
    std::terminate();  // the two tables disagree: a build fault, caught by the first test run
}

std::string failure_cause() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// Runs a prepared body; a body that throws answers a failure text instead of taking the host down.
Outcome run_guarded(const CommandSpec& spec, Prepared& run) {
    try {
        return run();
    } catch (...) {
        if (spec.kind == Kind::async) return std::unexpected(std::string(spec.task_failure) + failure_cause());
        return std::unexpected(std::string(spec.name) + " failed: " + failure_cause());
    }
}

}  // namespace

struct SerialLane::State {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;  // guarded by `mutex`
    bool draining = false;                   // guarded by `mutex`
    Runner run_blocking;
};

SerialLane::SerialLane(Runner run_blocking) : state_(std::make_shared<State>()) {
    state_->run_blocking = std::move(run_blocking);
}

void SerialLane::post(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
        if (state_->draining) return;
        state_->draining = true;
    }
    state_->run_blocking([state = state_] {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(state->mutex);
                if (state->jobs.empty()) {
                    state->draining = false;
                    return;
                }
                next = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            next();
        }
    });
}

std::optional<std::size_t> match_command_name(std::string_view name) {
    if (name.size() < 12 || name.size() > 26) return std::nullopt;
    for (std::string_view candidate : kNamesByLength[name.size()]) {
        if (candidate.empty()) break;
        if (candidate == name) return spec_index(candidate);
    }
    return std::nullopt;
}

bool dispatch_command(const CommandBodies& bodies, const DispatchRuntime& runtime, shell::Invocation call,
                      ReplySink reply) {
    auto index = match_command_name(call.key);
    if (!index) return false;
    const CommandSpec& spec = kCommands[*index];

    if (spec.kind == Kind::async) {
        // The task decodes its own arguments, so even an argument error is answered after this returns. The body
        // slot is copied with the rest of the call: the task needs nothing that this frame owns.
        runtime.run_blocking([&spec, bodies, call = std::move(call), reply = std::move(reply)]() mutable {
            Args args(call, spec.name);
            auto prepared = spec.prepare(bodies, args);
            if (!prepared) return reply(std::unexpected(std::move(prepared.error())));
            reply(run_guarded(spec, *prepared));
        });
        return true;
    }

    Args args(call, spec.name);
    auto prepared = spec.prepare(bodies, args);
    if (!prepared) {
        reply(std::unexpected(std::move(prepared.error())));
        return true;
    }
    switch (spec.kind) {
        case Kind::sync:
            reply(run_guarded(spec, *prepared));
            break;
        case Kind::blocking:
            runtime.run_blocking([&spec, run = std::move(*prepared), reply = std::move(reply)]() mutable {
                reply(run_guarded(spec, run));
            });
            break;
        case Kind::blocking_serial:
            runtime.agent_write_lane->post([&spec, run = std::move(*prepared), reply = std::move(reply)]() mutable {
                reply(run_guarded(spec, run));
            });
            break;
        case Kind::async:
            break;
    }
    return true;
}

}  // namespace nookpane::app
