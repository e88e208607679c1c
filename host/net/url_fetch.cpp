/*
 * Fetches an http(s) URL into memory. It checks the scheme and cancellation, then builds the
 * request with headers, referer, timeouts, proxy and redirect limit, and hands it to
 * http_exchange. Callbacks on that request stop the transfer on an error status, an oversized
 * body, a cancel or a redirect from the public network to a local address. Client errors are then
 * mapped to the texts callers see, and helpers decide which addresses count as local and what
 * Referer to send.
 */
#include "net/url_fetch.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "net/http_client.hpp"
#include "net/system_proxy.hpp"

namespace nookpane::net {
namespace {

bool is_http_address(std::string_view s) {
    return s.starts_with("http://") || s.starts_with("https://");
}

// An unsigned decimal with an optional "+", nothing else; overflow reads as no number.
std::optional<std::uint64_t> declared_length(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::string_view s = *value;
    if (s.starts_with('+')) s.remove_prefix(1);
    std::uint64_t n = 0;
    // from_chars takes no sign for an unsigned type, so "-5", "++3" and letters all read as no
    // number, as do values past 2^64 - 1.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

std::string too_large(std::uint64_t n) { return "remote file too large (" + std::to_string(n) + " bytes)"; }

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Copies the text libcurl allocated, then frees it; a missing part or any libcurl error reads as
// nullopt.
std::optional<std::string> url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(u, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

// Text that parses as neither IPv4 nor IPv6 is not local.
bool is_local_network_address(std::string_view address) {
    const std::string text(address);
    in_addr v4{};
    in6_addr v6{};
    // Matches first bytes 0, 10 and 127, then 169.254, 192.168, 172.16 to 172.31 and 100.64 to
    // 100.127; for example 172.31 gives 31 & 0xF0 = 16, local, but 172.32 gives 32, not local.
    auto v4_local = [](const unsigned char* b) {
        return b[0] == 0 || b[0] == 10 || b[0] == 127 || (b[0] == 169 && b[1] == 254) ||
               (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) || (b[0] == 100 && (b[1] & 0xC0) == 64);
    };
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return v4_local(reinterpret_cast<const unsigned char*>(&v4));
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    const unsigned char* b = v6.s6_addr;
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(b, b + 12, kMapped)) return v4_local(b + 12);
    const bool zero_prefix = std::all_of(b, b + 15, [](unsigned char c) { return c == 0; });
    if (zero_prefix && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
    // fc00::/7 (fd12::1: 0xFD & 0xFE = 0xFC) and fe80::/10 (0xFE, then the top two bits of the
    // next byte equal to 10).
    return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}

std::optional<std::string> fetch_referer(std::string_view url, const std::optional<std::string>& referer) {
    if (referer) {
        // A given referer is either kept as is or dropped; it never falls back to the URL's
        // origin.
        if (referer->starts_with("http://") || (referer->size() > 7 && referer->starts_with("https://"))) return referer;
        return std::nullopt;
    }
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
    auto host = url_part(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    for (char& c : *host)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    std::string origin = *scheme + "://" + *host;
    // CURLU_NO_DEFAULT_PORT omits a port equal to the scheme's default, so ":443" on https and
    // ":80" on http vanish while ":8443" stays.
    if (auto port = url_part(parsed.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) origin += ":" + *port;
    return origin + "/";
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_url_core(const FetchArgs& args, const FetchKind& kind,
                                                                     const FetchContext& context) {
    if (!is_http_address(args.url)) return std::unexpected("only http(s) URLs are allowed");
    // The cancel check comes after the scheme check, so a bad URL reports the scheme error even
    // when its token is cancelled; the cancel set must be given.
    FetchCancelSet& cancels = *context.cancels;
    if (cancels.is_cancelled(args.token)) return std::unexpected("cancelled");

    HttpRequest request;
    request.url = args.url;
    request.headers = {{"User-Agent", std::string(kFetchUserAgent)}, {"Accept", std::string(kind.accept)}};
    if (auto referer = fetch_referer(args.url, args.referer)) request.headers.emplace_back("Referer", *referer);
    request.connect_timeout = context.connect_timeout;
    request.idle_timeout = context.idle_timeout;
    request.total_timeout = context.total_timeout;
    request.max_redirects = 5;
    request.accept_gzip = true;
    // A given proxy_for wins; otherwise the desktop's settings are read for this URL, and "" means
    // connect directly.
    request.proxy = context.proxy_for ? context.proxy_for(args.url) : read_system_proxy(args.url);
    // Captures locals and args by reference, which holds only because http_exchange runs within
    // this call.
    request.cancelled = [&] { return cancels.is_cancelled(args.token); };
    // Addresses come from pages too: a redirect may not lead a fetch that began on the public network to this
    // machine or the local network. Through a proxy only the proxy's address is known, and the proxy decides.
    std::optional<bool> began_local;
    // Applies only without a proxy and with an is_local rule: the first connect records whether
    // the fetch began locally, and a later connect after a redirect stops the transfer only when
    // it reaches a local address from a public start.
    if (request.proxy.empty() && context.is_local) {
        request.on_connect = [&](std::string_view address) -> HttpStop {
            const bool local = context.is_local(address);
            if (!began_local) began_local = local;
            else if (local && !*began_local)
                return "fetch failed: redirected from the public network to a local address (" + std::string(address) + ")";
            return std::nullopt;
        };
    }

    std::vector<std::uint8_t> body;
    request.on_head = [&](const HttpHead& head) -> HttpStop {
        if (head.status >= 400) return "fetch failed: " + head.url + ": status code " + std::to_string(head.status);
        // A declared length over the limit stops the transfer at the head, before any body byte is
        // kept.
        if (auto n = declared_length(head.header("Content-Length")); n && *n > kind.max_bytes) return too_large(*n);
        return std::nullopt;
    };
    request.on_body = [&](std::string_view piece) -> HttpStop {
        body.insert(body.end(), piece.begin(), piece.end());
        // Checked after appending, so the error names the count reached, such as 4194305 for one
        // byte past a 4194304 limit.
        if (body.size() > kind.max_bytes) return too_large(body.size());
        return std::nullopt;
    };

    auto done = http_exchange(request);
    if (!done) {
        const HttpError& e = done.error();
        switch (e.kind) {
            case HttpError::Kind::cancelled: return std::unexpected("cancelled");
            case HttpError::Kind::stopped: return std::unexpected(e.message);
            case HttpError::Kind::transport:
                // Whether the head arrived separates a broken body read from a failed connection
                // or request.
                return std::unexpected((e.head_seen ? "read body: " : "fetch failed: ") + e.message);
        }
    }
    // A successful status with no body bytes is still reported as an error.
    if (body.empty()) return std::unexpected("empty response body");
    return body;
}

}  // namespace nookpane::net
