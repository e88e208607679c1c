#pragma once
// Fetching a web address for the page: a GET with the browser-like headers pages expect, the page's referer or
// the address's own origin, a size limit per command, and a cancel by token.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_cancel.hpp"
#include "net/net_records.hpp"

namespace nookpane::net {

// What differs between the two fetch commands.
struct FetchKind {
    std::string_view accept;
    std::uint64_t max_bytes;
};
inline constexpr FetchKind kPageFetch{"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", 4'194'304};
inline constexpr FetchKind kFileFetch{"image/avif,image/webp,image/apng,image/*,*/*;q=0.8", 83'886'080};

inline constexpr std::string_view kFetchUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";

// Loopback, private, link-local and shared (carrier) ranges, IPv4 and IPv6, given as numeric text.
bool is_local_network_address(std::string_view address);

// Where a fetch finds its cancels and its proxy, and how long it may wait.
struct FetchContext {
    FetchCancelSet* cancels = &FetchCancelSet::process();
    std::function<std::string(const std::string& url)> proxy_for;  // "" to connect directly; unset: the desktop's
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds idle_timeout{20'000};
    std::chrono::milliseconds total_timeout{30'000};
    std::function<bool(std::string_view address)> is_local = is_local_network_address;
};

// The Referer header a fetch sends, or none: a given http(s) referer unchanged; none given, the url's origin
// followed by "/", with the port only when it is not the scheme's default.
std::optional<std::string> fetch_referer(std::string_view url, const std::optional<std::string>& referer);

// The body of `args.url`, or the failure's message. Blocking.
std::expected<std::vector<std::uint8_t>, std::string> fetch_url_core(const FetchArgs& args, const FetchKind& kind,
                                                                     const FetchContext& context = {});

}  // namespace nookpane::net
