#include "net/url_fetch.hpp"

#include <curl/curl.h>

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
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

std::string too_large(std::uint64_t n) { return "remote file too large (" + std::to_string(n) + " bytes)"; }

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(u, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

std::optional<std::string> fetch_referer(std::string_view url, const std::optional<std::string>& referer) {
    if (referer) {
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
    if (auto port = url_part(parsed.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) origin += ":" + *port;
    return origin + "/";
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_url_core(const FetchArgs& args, const FetchKind& kind,
                                                                     const FetchContext& context) {
    if (!is_http_address(args.url)) return std::unexpected("only http(s) URLs are allowed");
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
    request.proxy = context.proxy_for ? context.proxy_for(args.url) : read_system_proxy(args.url);
    request.cancelled = [&] { return cancels.is_cancelled(args.token); };

    std::vector<std::uint8_t> body;
    request.on_head = [&](const HttpHead& head) -> HttpStop {
        if (head.status >= 400) return "fetch failed: " + head.url + ": status code " + std::to_string(head.status);
        if (auto n = declared_length(head.header("Content-Length")); n && *n > kind.max_bytes) return too_large(*n);
        return std::nullopt;
    };
    request.on_body = [&](std::string_view piece) -> HttpStop {
        body.insert(body.end(), piece.begin(), piece.end());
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
                return std::unexpected((e.head_seen ? "read body: " : "fetch failed: ") + e.message);
        }
    }
    if (body.empty()) return std::unexpected("empty response body");
    return body;
}

}  // namespace nookpane::net
