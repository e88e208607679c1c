#pragma once
// One HTTP exchange over libcurl, for every request the host makes: a fresh handle per exchange, no connection
// kept between them, proxy environment variables never read. The body is handed out in pieces as it arrives,
// so callers enforce their own size limits and can stop early; a cancel hook is polled while the exchange runs.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nookpane::net {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The head of the response that carries the body: redirects already followed, interim responses skipped.
struct HttpHead {
    long status = 0;
    std::string url;      // the address that answered, after redirects
    HttpHeaders headers;  // names and values as the server sent them, values trimmed

    // The first header of that name, compared without ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

// A callback that answers a message stops the exchange; the message becomes the exchange's error.
using HttpStop = std::optional<std::string>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::optional<std::string> body;              // sent as is, with the method above
    std::chrono::milliseconds connect_timeout{0};  // 0: the library's default
    std::chrono::milliseconds idle_timeout{0};     // longest wait for any data from the server; 0: none
    std::chrono::milliseconds total_timeout{0};    // the whole exchange, last body byte included; 0: none
    long max_redirects = 0;                        // 0: redirects are answered as they are, not followed
    bool accept_gzip = false;                      // ask for gzip; the body pieces are then the decoded bytes
    std::string proxy;                             // proxy address for this exchange; empty: connect directly
    std::size_t buffer_size = 65536;               // largest body piece
    std::function<bool()> cancelled;               // polled while the exchange runs; true stops it
    // The numeric address of the server (or proxy) connected to, before each request: the first and every
    // redirect's.
    std::function<HttpStop(std::string_view address)> on_connect;
    std::function<HttpStop(const HttpHead&)> on_head;      // once, before the first body piece (or at the end)
    std::function<HttpStop(std::string_view piece)> on_body;  // every body piece, in order
};

struct HttpError {
    enum class Kind {
        transport,  // the library's failure (name, connection, TLS, time-out, redirects, read); `message` says which
        cancelled,  // `cancelled` answered true
        stopped,    // a callback stopped the exchange; `message` is its answer
    };
    Kind kind = Kind::transport;
    std::string message;
    bool head_seen = false;  // the head of the final response had been handed to on_head
};

// Runs one exchange to its end and answers the final head; blocking, safe on any thread.
std::expected<HttpHead, HttpError> http_exchange(const HttpRequest& request);

// The bytes as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace nookpane::net
