/*
 * Sends chat-completion requests over HTTP and turns error answers into messages; each answer is
 * either read whole or followed as an event stream. Both public calls go through with_retries,
 * which repeats an attempt up to three times while the status is 429 or 503, waiting the first or
 * second configured delay before each retry. A streamed attempt picks its reading mode from the
 * response head: an error body, a whole JSON answer, or event lines fed to StreamReader.
 * StreamReader passes each delta to the caller's callback and keeps the joined text and the model.
 * Bodies are capped in size, and text goes through lossy_utf8 or a UTF-8 check before use.
 */
#include "net/ai_chat.hpp"

#include <algorithm>
#include <cstddef>
#include <thread>

#include "net/http_client.hpp"

namespace nookpane::net {
namespace {

using Json = nlohmann::json;

// Cap on a whole answer and also on one event-stream line.
constexpr std::size_t kWholeBodyLimit = 10 * 1024 * 1024;
// An error answer is read only for its message; its first bytes are all that is ever shown.
constexpr std::size_t kErrorBodyLimit = 1024 * 1024;
constexpr std::size_t kStreamBuffer = 8192;
// One first try plus up to two retries.
constexpr int kAttempts = 3;
const std::string kEmptyAnswer = "AI 返回空内容";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The first `limit` bytes, cut back to the last character boundary at or before it.
std::string_view utf8_prefix(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s;
    // Steps back over continuation bytes (10xxxxxx) so no multi-byte character is split. For "ab€"
    // (a, b and three bytes) with limit 4, s[4] and s[3] are continuation bytes and s[2] is not,
    // so the cut falls at 2 and gives "ab". Reading s[limit] is in range because size > limit
    // here.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// Valid exactly when the lossy conversion changes nothing.
bool valid_utf8(std::string_view s) { return lossy_utf8(s) == s; }

std::string lower_ascii(std::string s) {
    // Only the bytes A–Z change, so multi-byte UTF-8 text passes through intact.
    std::ranges::transform(s, s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return s;
}

// Concatenates the text members of content parts with no separator. Parts that are not objects
// holding a string text are skipped.
std::string joined_part_texts(const Json& parts) {
    std::string out;
    for (const auto& p : parts)
        if (p.is_object() && p.contains("text") && p["text"].is_string()) out += p["text"].get<std::string>();
    return out;
}

// A member that must be a string or absent (null counts as absent) for the error shapes.
bool string_or_absent(const Json& obj, const char* key) {
    return !obj.contains(key) || obj[key].is_null() || obj[key].is_string();
}

std::optional<std::string> string_member(const Json& obj, const char* key) {
    if (obj.is_object() && obj.contains(key) && obj[key].is_string()) return obj[key].get<std::string>();
    return std::nullopt;
}

// {error?: {message?: string}, message?: string}: anything else in those members spoils the shape.
bool error_shape(const Json& v) {
    if (!v.is_object() || !string_or_absent(v, "message")) return false;
    // No error member, or a null one, leaves the top-level message to decide the shape.
    if (!v.contains("error") || v["error"].is_null()) return true;
    return v["error"].is_object() && string_or_absent(v["error"], "message");
}

// How one attempt ended: the reply, or an error with the status that decides a retry.
template <class T>
struct Attempt {
    std::expected<T, std::string> result;
    // 0 when no response head arrived, which never triggers a retry.
    long status = 0;
};

template <class T>
std::expected<T, std::string> with_retries(const AiChatRequest& request, const AiChatOptions& options,
                                           const std::function<Attempt<T>()>& attempt) {
    // A blank URL fails at once, with no attempt and no wait.
    if (trim(request.url).empty()) return std::unexpected(std::string("AI URL is empty"));
    Attempt<T> last;
    for (int n = 1; n <= kAttempts; ++n) {
        // The second attempt waits first_retry_wait first, and the third waits second_retry_wait.
        if (n > 1) std::this_thread::sleep_for(n == 2 ? options.first_retry_wait : options.second_retry_wait);
        last = attempt();
        // Stops on success or on any status other than 429 and 503. After three busy answers, the
        // last error is what is returned.
        if (last.result || (last.status != 429 && last.status != 503)) break;
    }
    return std::move(last.result);
}

HttpRequest post(const AiChatRequest& request, const AiChatOptions& options, std::string accept) {
    HttpRequest r;
    r.method = "POST";
    r.url = request.url;
    r.body = request.bodyJson;
    r.headers = {{"Content-Type", "application/json"}, {"Accept", std::move(accept)}};
    // The Authorization header is added only when the key is non-empty.
    if (!request.apiKey.empty()) r.headers.emplace_back("Authorization", "Bearer " + request.apiKey);
    r.connect_timeout = options.connect_timeout;
    r.idle_timeout = options.idle_timeout;
    r.max_redirects = 5;
    return r;
}

bool success(long status) { return status >= 200 && status <= 299; }

// A body read whole up to a limit: past it the exchange stops with `over`.
std::function<HttpStop(std::string_view)> collect(std::string& into, std::size_t limit, std::string over) {
    return [&into, limit, over = std::move(over)](std::string_view piece) -> HttpStop {
        // A piece that would push the total past the limit is not appended and stops the exchange,
        // so `into` never grows beyond `limit`.
        if (into.size() + piece.size() > limit) return over;
        into.append(piece);
        return std::nullopt;
    };
}

std::string too_large(std::size_t limit) { return "response body exceeds " + std::to_string(limit) + " bytes"; }

Attempt<std::string> whole_attempt(const AiChatRequest& request, const AiChatOptions& options) {
    HttpRequest r = post(request, options, "application/json");
    std::string body;
    r.on_body = collect(body, kWholeBodyLimit, too_large(kWholeBodyLimit));
    long status = 0;
    // Keeps the status as soon as the head arrives, so a failure while reading the body can still
    // report it.
    r.on_head = [&status](const HttpHead& head) -> HttpStop {
        status = head.status;
        return std::nullopt;
    };
    auto head = http_exchange(r);
    if (!head) {
        // With no head seen, the request itself failed; status 0 keeps it from being retried.
        if (!head.error().head_seen) return {std::unexpected("AI request failed: " + head.error().message), 0};
        return {std::unexpected("AI response read failed: " + head.error().message), status};
    }
    // The body is made valid UTF-8 before both the error and the success paths use it.
    std::string text = lossy_utf8(body);
    if (!success(head->status)) return {std::unexpected(ai_http_error(head->status, text)), head->status};
    return {std::move(text), head->status};
}

// The event-stream side of one streamed answer: lines in, deltas out.
class StreamReader {
public:
    // The callback is held by reference, so it must outlive the reader.
    explicit StreamReader(const std::function<void(const std::string&)>& send) : send_(send) {}

    // A message stops the exchange as a read failure.
    HttpStop feed(std::string_view piece) {
        // Bytes collect in line_ until a line feed. A line that reaches kWholeBodyLimit bytes
        // stops the stream instead.
        for (char c : piece) {
            if (c != '\n') {
                if (line_.size() >= kWholeBodyLimit) return "event-stream line exceeds " + std::to_string(kWholeBodyLimit) + " bytes";
                line_.push_back(c);
                continue;
            }
            // A carriage return before the line feed is dropped, so CRLF lines read like LF lines.
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            if (auto stop = take_line()) return stop;
        }
        return std::nullopt;
    }

    // The server ended the body; a last line without its line feed still counts.
    HttpStop finish() { return line_.empty() ? std::nullopt : take_line(); }

    const std::string& text() const { return text_; }
    const std::string& model() const { return model_; }

private:
    HttpStop take_line() {
        // line_ is moved out and cleared so later bytes start a fresh line.
        std::string line = std::move(line_);
        line_.clear();
        // A line that is not valid UTF-8 ends the whole stream as a read failure instead of being
        // skipped.
        if (!valid_utf8(line)) return std::string("stream line is not valid UTF-8");
        std::string_view l = line;
        while (!l.empty() && is_blank(l.back())) l.remove_suffix(1);
        // Only data lines carry chunks; any other line, such as a comment, is ignored.
        if (!l.starts_with("data:")) return std::nullopt;
        l.remove_prefix(5);
        while (!l.empty() && is_blank(l.front())) l.remove_prefix(1);
        if (l.empty() || l == "[DONE]") return std::nullopt;
        Json chunk = Json::parse(l, nullptr, false);
        // A data line that is not JSON is skipped without ending the stream.
        if (chunk.is_discarded()) return std::nullopt;
        // The model comes from the first chunk that names one.
        if (model_.empty())
            if (auto m = string_member(chunk, "model")) model_ = *m;
        if (auto delta = extract_delta_text(chunk); delta && !delta->empty()) {
            text_ += *delta;
            send_(*delta);
        }
        return std::nullopt;
    }

    const std::function<void(const std::string&)>& send_;
    std::string line_;
    std::string text_;
    std::string model_;
};

Attempt<AiChatResult> stream_attempt(const AiChatRequest& request, const std::function<void(const std::string&)>& send,
                                     const AiChatOptions& options) {
    // error_body is for a non-2xx status, and json is for a 2xx answer sent as plain JSON rather
    // than a stream. events is the default.
    enum class Mode { error_body, json, events };
    HttpRequest r = post(request, options, "text/event-stream");
    r.buffer_size = kStreamBuffer;
    Mode mode = Mode::events;
    long status = 0;
    std::string body;
    StreamReader events(send);
    r.on_head = [&](const HttpHead& head) -> HttpStop {
        status = head.status;
        // The content type is compared in lowercase. A type that mentions both JSON and
        // event-stream stays in events mode.
        const std::string type = lower_ascii(head.header("Content-Type").value_or(""));
        if (!success(status)) mode = Mode::error_body;
        else if (type.find("application/json") != std::string::npos && type.find("event-stream") == std::string::npos) mode = Mode::json;
        return std::nullopt;
    };
    auto whole = collect(body, kWholeBodyLimit, too_large(kWholeBodyLimit));
    auto error_body = collect(body, kErrorBodyLimit, too_large(kErrorBodyLimit));
    r.on_body = [&](std::string_view piece) -> HttpStop {
        switch (mode) {
            case Mode::error_body: return error_body(piece);
            case Mode::json: return whole(piece);
            case Mode::events: return events.feed(piece);
        }
        return std::nullopt;
    };
    auto head = http_exchange(r);
    // With no head, the request failed before any answer arrived, and status 0 rules out a retry.
    if (!head && !head.error().head_seen) return {std::unexpected("AI request failed: " + head.error().message), 0};
    if (mode == Mode::error_body) {
        // An error answer that cannot be read whole, or is no UTF-8 text, is answered by its status alone.
        if (!head || !valid_utf8(body)) body.clear();
        return {std::unexpected(ai_http_error(status, body)), status};
    }
    if (mode == Mode::json) {
        if (!head) return {std::unexpected("AI response read failed: " + head.error().message), status};
        auto answer = handle_ai_json(lossy_utf8(body));
        if (!answer) return {std::unexpected(std::move(answer.error())), status};
        // A plain JSON answer reaches the callback as one whole delta.
        send(answer->first);
        return {AiChatResult{std::move(answer->first), std::move(answer->second)}, status};
    }
    // A read error after the head ends the stream. Otherwise finish() takes any last line that had
    // no line feed.
    HttpStop failed = head ? events.finish() : std::optional<std::string>(head.error().message);
    if (failed) return {std::unexpected("AI stream read failed: " + *failed), status};
    // A stream that delivered only whitespace counts as an empty answer.
    if (trim(events.text()).empty()) return {std::unexpected(kEmptyAnswer), status};
    return {AiChatResult{events.text(), events.model()}, status};
}

}  // namespace

// For an object of the error shape, returns error.message if it is a string, otherwise the
// top-level message. For a non-empty array, every element must have that shape, and only the first
// element's error.message is used. Non-JSON input and any other shape give nullopt.
std::optional<std::string> ai_error_message(std::string_view text) {
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    if (v.is_object()) {
        if (!error_shape(v)) return std::nullopt;
        if (v.contains("error") && v["error"].is_object())
            if (auto m = string_member(v["error"], "message")) return m;
        return string_member(v, "message");
    }
    if (v.is_array() && !v.empty()) {
        for (const auto& e : v)
            if (!error_shape(e)) return std::nullopt;
        if (v[0].contains("error") && v[0]["error"].is_object()) return string_member(v[0]["error"], "message");
    }
    return std::nullopt;
}

std::string ai_http_error(long status, std::string_view body) {
    const std::string_view t = trim(body);
    const auto m = ai_error_message(t);
    const std::string code = std::to_string(status);
    // The busy statuses get the rate-limit text, with the server's message or a fixed default
    // inside it.
    if (status == 429 || status == 503) {
        return "AI 服务暂时不可用 (" + code + ")：" + m.value_or("服务繁忙或限流") + "。请稍后再试，或在设置中换一个 model。";
    }
    if (m) return "AI HTTP " + code + ": " + *m;
    // Without a parsed message, the trimmed body is shown, cut to 240 bytes at a character
    // boundary.
    if (!t.empty()) return "AI HTTP " + code + ": " + std::string(utf8_prefix(t, 240));
    return "AI HTTP " + code;
}

std::optional<std::string> extract_delta_text(const Json& chunk) {
    if (!chunk.is_object() || !chunk.contains("choices")) return std::nullopt;
    const Json& choices = chunk["choices"];
    if (!choices.is_array() || choices.empty() || !choices[0].is_object()) return std::nullopt;
    const Json& choice = choices[0];
    // A streamed chunk uses delta, and a choice without delta falls back to message.
    const char* key = choice.contains("delta") ? "delta" : "message";
    if (!choice.contains(key) || !choice[key].is_object()) return std::nullopt;
    const Json& part = choice[key];
    if (part.contains("content")) {
        const Json& content = part["content"];
        if (content.is_string()) return content.get<std::string>();
        if (content.is_array()) {
            // An array of parts that joins to nothing falls through to reasoning_content.
            std::string joined = joined_part_texts(content);
            if (!joined.empty()) return joined;
        }
    }
    // Reached when content is missing, of another type, or an array with no text. A content that
    // is an empty string was already returned as it is.
    return string_member(part, "reasoning_content");
}

// Parses a whole answer into text and model. A non-JSON body becomes an error carrying its first
// 200 bytes, and a string error.message becomes the error. Otherwise the text is the first
// choice's message content, either a string or joined parts, with reasoning_content used when that
// content is blank.
std::expected<std::pair<std::string, std::string>, std::string> handle_ai_json(std::string_view body) {
    Json v = Json::parse(body, nullptr, false);
    if (v.is_discarded()) return std::unexpected("AI 返回非 JSON: " + std::string(utf8_prefix(body, 200)));
    if (v.is_object() && v.contains("error") && v["error"].is_object())
        if (auto m = string_member(v["error"], "message")) return std::unexpected(*m);
    std::string model = string_member(v, "model").value_or("");
    if (!v.is_object() || !v.contains("choices")) return std::unexpected(kEmptyAnswer);
    const Json& choices = v["choices"];
    // An empty first choice object counts as no answer.
    if (!choices.is_array() || choices.empty() || !choices[0].is_object() || choices[0].empty())
        return std::unexpected(kEmptyAnswer);
    const Json& choice = choices[0];
    std::string text;
    const bool has_message = choice.contains("message") && choice["message"].is_object();
    if (has_message) {
        const Json& message = choice["message"];
        if (message.contains("content")) {
            if (message["content"].is_string()) text = message["content"].get<std::string>();
            else if (message["content"].is_array()) text = joined_part_texts(message["content"]);
        }
        if (trim(text).empty())
            if (auto reasoning = string_member(message, "reasoning_content")) text = *reasoning;
    }
    // Text made only of whitespace is treated as no answer.
    if (trim(text).empty()) return std::unexpected(kEmptyAnswer);
    return std::pair{std::move(text), std::move(model)};
}

std::expected<std::string, std::string> ai_chat_completions(const AiChatRequest& request, const AiChatOptions& options) {
    // On success this returns the body of the 2xx answer unparsed.
    return with_retries<std::string>(request, options, [&] { return whole_attempt(request, options); });
}

std::expected<AiChatResult, std::string> stream_chat_completion(const AiChatRequest& request,
                                                                const std::function<void(const std::string&)>& send_delta,
                                                                const AiChatOptions& options) {
    // Retries only follow 429 or 503 answers, whose bodies go to the error reader. So no delta has
    // reached send_delta when a retry starts.
    return with_retries<AiChatResult>(request, options, [&] { return stream_attempt(request, send_delta, options); });
}

}  // namespace nookpane::net
