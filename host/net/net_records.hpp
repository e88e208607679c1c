#pragma once
// Argument and reply records of the fetch and AI commands; the JSON writers keep the keys in record order.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nookpane::net {

// Arguments of fetch_url_bytes and fetch_url_text.
struct FetchArgs {
    std::string url;
    std::optional<std::string> referer;
    std::optional<std::string> token;  // cancel_url_fetch with the same token stops the fetch
};

// The `request` argument of both AI commands.
struct AiChatRequest {
    std::string url;       // the full chat-completions address
    std::string apiKey;    // may be empty: then no Authorization header
    std::string bodyJson;  // the request body as JSON text
};

// Reply of ai_chat_completions_stream.
struct AiChatResult {
    std::string text;   // all deltas joined
    std::string model;  // the first model name the stream reported, else empty
};

inline nlohmann::ordered_json to_json(const AiChatResult& r) {
    nlohmann::ordered_json j;
    j["text"] = r.text;
    j["model"] = r.model;
    return j;
}

}  // namespace nookpane::net
