#pragma once
// Chat-completion requests for the page's AI client: the page builds the request body, the host posts it (with
// retries on busy answers), reads the answer whole or as an event stream, and forwards each piece of answer text.
// Error texts are Chinese whatever the locale; the page rewords some of them.

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "net/net_records.hpp"

namespace nookpane::net {

struct AiChatOptions {
    // Before attempts 2 and 3; 429 and 503 answers are retried after them.
    std::chrono::milliseconds first_retry_wait{400};
    std::chrono::milliseconds second_retry_wait{1600};
    // The longest silence from the server; a server that accepts and then says nothing must not hold the request.
    // Generous, because a whole (unstreamed) answer arrives only once the model has written all of it.
    std::chrono::milliseconds idle_timeout{std::chrono::minutes(5)};
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
};

// One blocking request for the whole answer; the reply is the 2xx body, unparsed.
std::expected<std::string, std::string> ai_chat_completions(const AiChatRequest& request, const AiChatOptions& options = {});

// A streamed request: `send_delta` gets every piece of answer text as it arrives, in order, from this thread.
std::expected<AiChatResult, std::string> stream_chat_completion(const AiChatRequest& request,
                                                                const std::function<void(const std::string&)>& send_delta,
                                                                const AiChatOptions& options = {});

// The pieces of the answer handling, for the tests.
std::optional<std::string> ai_error_message(std::string_view text);
std::string ai_http_error(long status, std::string_view body);
std::optional<std::string> extract_delta_text(const nlohmann::json& chunk);
std::expected<std::pair<std::string, std::string>, std::string> handle_ai_json(std::string_view body);

}  // namespace nookpane::net
