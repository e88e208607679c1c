/*
 * Runs one HTTP exchange per call on a fresh libcurl easy handle. http_exchange turns the
 * HttpRequest into handle options, points four callbacks at an Exchange record on its stack, and
 * blocks in curl_easy_perform. The header callback collects the header lines of the latest
 * response, and the first body piece (or the end of the exchange) turns them into the HttpHead
 * handed to on_head. The first reason a callback stops for is kept in Exchange::stop and outranks
 * libcurl's own result code. lossy_utf8 separately turns raw bytes into valid UTF-8.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace nookpane::net {
namespace {

using Clock = std::chrono::steady_clock;

// Let unique_ptr free the handle and the header list on every return path of http_exchange.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// curl_global_init is not thread-safe, and the first exchange may start on any worker.
void init_library_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds only ASCII letters; other bytes must match exactly, and strings of different length never
// match.
bool iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// What one running exchange knows; the libcurl callbacks get a pointer to it.
struct Exchange {
    const HttpRequest& request;
    CURL* handle;
    HttpHeaders headers;  // of the response being received
    HttpHead head;
    bool head_seen = false;
    std::optional<HttpError> stop;  // why a callback ended the exchange
    Clock::time_point last_data = Clock::now();
    // Transfer counters as on_progress last saw them; a change counts as data for the idle
    // timeout.
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;

    // Keeps the first reason only: once a callback has stopped the exchange, libcurl's later abort
    // cannot overwrite it.
    void halt(HttpError::Kind kind, std::string message) {
        if (!stop) stop = HttpError{kind, std::move(message), head_seen};
    }

    // Moves the collected header lines into head and clears them, then lets on_head veto; false
    // means the caller must abort the transfer.
    bool deliver_head() {
        head_seen = true;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
        char* url = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) head.url = url;
        head.headers = std::move(headers);
        headers.clear();
        if (!request.on_head) return true;
        if (auto message = request.on_head(head)) {
            halt(HttpError::Kind::stopped, std::move(*message));
            return false;
        }
        return true;
    }

    bool was_cancelled() {
        // No hook means the exchange is never cancelled.
        if (!request.cancelled || !request.cancelled()) return false;
        halt(HttpError::Kind::cancelled, "cancelled");
        return true;
    }
};

// libcurl calls this once per header line, status line and blank end line included; the blank line
// trims to empty, has no colon and is skipped. Example: "Content-Type:  text/html\r\n" becomes the
// pair ("Content-Type", "text/html").
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    ex.last_data = Clock::now();
    std::string_view line = trim(std::string_view(data, n));
    // Each response (a redirect, an interim 1xx, the final one) starts with its status line.
    if (line.starts_with("HTTP/")) {
        // After a 301 followed to a 200, or a 100 before the 200, only the last response's headers
        // remain.
        ex.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        ex.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return n;
}

// Returning anything but n makes libcurl stop with a write error; halt has already stored the real
// reason. The head is delivered before the cancel check, so on_head sees the head even of a
// cancelled exchange.
size_t on_body_piece(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    ex.last_data = Clock::now();
    if (!ex.head_seen && !ex.deliver_head()) return 0;
    if (ex.was_cancelled()) return 0;
    if (ex.request.on_body) {
        if (auto message = ex.request.on_body(std::string_view(data, n))) {
            ex.halt(HttpError::Kind::stopped, std::move(*message));
            return 0;
        }
    }
    return n;
}

int on_connected(void* user, char* server_address, char*, int, int) {
    auto& ex = *static_cast<Exchange*>(user);
    if (!ex.request.on_connect) return CURL_PREREQFUNC_OK;
    // A null address reaches the hook as an empty string.
    if (auto message = ex.request.on_connect(server_address ? server_address : "")) {
        ex.halt(HttpError::Kind::stopped, std::move(*message));
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// libcurl calls this repeatedly even while no bytes move, so both the cancel hook and the idle
// clock are checked here. Example: idle_timeout 5000 ms, counters unchanged for 5001 ms, so the
// exchange halts as a transport error and returning 1 aborts it.
int on_progress(void* user, curl_off_t down_total, curl_off_t down_now, curl_off_t up_total, curl_off_t up_now) {
    auto& ex = *static_cast<Exchange*>(user);
    if (ex.was_cancelled()) return 1;
    const auto now = Clock::now();
    if (down_now != ex.last_down || up_now != ex.last_up) {
        ex.last_down = down_now;
        ex.last_up = up_now;
        ex.last_data = now;
    }
    const auto idle = ex.request.idle_timeout;
    // A zero idle_timeout turns the check off; total_timeout is enforced by libcurl separately.
    if (idle.count() > 0 && now - ex.last_data > idle) {
        ex.halt(HttpError::Kind::transport,
                "Operation timed out: no data from the server for " + std::to_string(idle.count()) + " ms");
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<std::string> HttpHead::header(std::string_view name) const {
    // Linear scan in the order the server sent the headers.
    for (const auto& [key, value] : headers)
        if (iequals(key, name)) return value;
    return std::nullopt;
}

std::expected<HttpHead, HttpError> http_exchange(const HttpRequest& request) {
    init_library_once();
    EasyHandle easy(curl_easy_init());
    if (!easy) return std::unexpected(HttpError{HttpError::Kind::transport, "cannot create an HTTP handle", false});
    CURL* h = easy.get();
    // ex lives on this stack frame for the whole of curl_easy_perform, which is why the callbacks
    // may hold its address.
    Exchange ex{request, h};
    // Zeroed so that an empty first byte afterwards means libcurl gave no detail.
    char error_text[CURL_ERROR_SIZE] = {};

    HeaderList headers;
    // curl_slist_append returns the list head; the old pointer is released before reset so reset
    // cannot free the list it is about to hold. On a failed append the list is kept and that
    // header is left out.
    auto add_header = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
    // A body above libcurl's threshold would otherwise wait a second for "100 Continue" first.
    if (request.body) add_header("Expect:");

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    // Limits both the first request and every redirect target to plain and TLS HTTP.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With max_redirects 0 a 3xx answer becomes the final head as it stands.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.max_redirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.total_timeout.count()));
    // Caps the size of each piece handed to on_body.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, long(request.buffer_size));
    // libcurl decodes the gzip body, so on_body sees the decoded bytes.
    if (request.accept_gzip) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
    // Always set: with no proxy option at all libcurl would take one from the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
    // Keeps a proxy's CONNECT answer out of on_header_line, so it never mixes into the response
    // headers.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // Closes the connection after this exchange instead of keeping it for later use.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);

    // A body sent with another method, such as PUT, keeps the POST body handling and only renames
    // the method. A bare HEAD uses NOBODY so libcurl does not wait for a body.
    if (request.body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body_piece);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
    // The progress callback runs only with NOPROGRESS off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    // A cancel that has already arrived returns before any connection is made; was_cancelled has
    // filled stop.
    if (ex.was_cancelled()) return std::unexpected(*ex.stop);
    const CURLcode code = curl_easy_perform(h);
    // Any callback's reason outranks code, which in that case only reports the abort.
    if (ex.stop) return std::unexpected(*ex.stop);
    if (code != CURLE_OK) {
        std::string message = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code));
        return std::unexpected(HttpError{HttpError::Kind::transport, std::move(message), ex.head_seen});
    }
    // A response without body bytes (a HEAD, a 204) never reaches on_body_piece, so the head is
    // delivered here and on_head can still refuse it.
    if (!ex.head_seen && !ex.deliver_head()) return std::unexpected(*ex.stop);
    return std::move(ex.head);
}

std::string lossy_utf8(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    // Only a first guess: a one-byte invalid sequence grows to the three-byte replacement.
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte (no overlongs, no surrogates, ≤ U+10FFFF).
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c == 0xF4) len = 4, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        // The longest valid prefix of a broken sequence counts as one invalid sequence.
        size_t good = 1;
        if (len) {
            // The i + good < n bound makes a sequence cut off at the end of the input count as
            // broken.
            while (good < len && i + good < n) {
                const unsigned char b = s[i + good];
                const bool ok = good == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
                if (!ok) break;
                ++good;
            }
        }
        if (len && good == len) {
            out.append(bytes.substr(i, len));
        } else {
            out.append(kReplacement);
        }
        // Example: E2 82 AC is copied whole; E2 82 41 gives one U+FFFD for E2 82 and moves on to
        // 41, which is copied as 'A'. A byte that cannot start a sequence (len 0) gives one U+FFFD
        // by itself.
        i += good;
    }
    return out;
}

}  // namespace nookpane::net
