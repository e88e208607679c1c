#include "net/system_proxy.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

namespace nookpane::net {
namespace {

struct StrvDeleter {
    void operator()(gchar** v) const { g_strfreev(v); }
};
struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};

// Example: "8080" passes; "", "0", "65536" and "80a" fail.
bool is_port(std::string_view s) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && value >= 1 && value <= 65535;
}

bool is_host(std::string_view s) {
    if (s.empty()) return false;
    // A bracketed literal needs only something between the brackets.
    if (s.front() == '[') return s.size() > 2 && s.back() == ']';
    return std::ranges::none_of(s, [](char c) { return c == '/' || c == '@' || c == ':' || c == ' ' || c == '?' || c == '#'; });
}

}  // namespace

std::string client_proxy_url(std::string_view address) {
    while (address.ends_with('/')) address.remove_suffix(1);
    const auto sep = address.find("://");
    if (sep == std::string_view::npos) return {};
    const std::string_view scheme = address.substr(0, sep);
    static constexpr std::array<std::string_view, 5> kSchemes = {"http", "socks4", "socks4a", "socks5", "socks"};
    if (std::ranges::find(kSchemes, scheme) == kSchemes.end()) return {};
    std::string_view rest = address.substr(sep + 3);
    // The last '@' splits the credentials off, so a password may itself contain '@'; credentials
    // without a ':' are refused.
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view credentials = rest.substr(0, at);
        if (credentials.find(':') == std::string_view::npos) return {};
        rest = rest.substr(at + 1);
    }
    std::string_view host = rest;
    // The port search starts after a closing bracket, so "[::1]:1080" gives host "[::1]" and port
    // "1080".
    const auto bracket_end = rest.starts_with('[') ? rest.find(']') : std::string_view::npos;
    const auto colon = rest.find(':', bracket_end == std::string_view::npos ? 0 : bracket_end);
    if (colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        if (!is_port(rest.substr(colon + 1))) return {};
    }
    if (!is_host(host)) return {};
    // The client knows the bare "socks" scheme by its full name only.
    if (scheme == "socks") return "socks5" + std::string(address.substr(sep));
    return std::string(address);
}

std::string read_system_proxy(const std::string& url, GProxyResolver* resolver) {
    if (!resolver) resolver = g_proxy_resolver_get_default();
    if (!resolver) return {};
    GError* raw_error = nullptr;
    // A blocking lookup with no cancellable; the result is a null-terminated list that StrvDeleter
    // frees.
    std::unique_ptr<gchar*, StrvDeleter> proxies(g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &raw_error));
    std::unique_ptr<GError, ErrorDeleter> error(raw_error);
    if (error || !proxies || !proxies.get()[0]) return {};
    const std::string_view first = proxies.get()[0];
    if (first == "direct://") return {};
    return client_proxy_url(first);
}

}  // namespace nookpane::net
