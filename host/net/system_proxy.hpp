#pragma once
// The proxy a fetch goes through: the desktop's proxy settings as GIO's resolver reads them for the one address
// (its list of hosts that bypass the proxy included), narrowed to the proxy forms the HTTP client speaks.

#include <string>
#include <string_view>

typedef struct _GProxyResolver GProxyResolver;

namespace nookpane::net {

// The proxy address as the HTTP client takes it, or "" when `address` is not one: the scheme http (port 80 by
// default) or socks4, socks4a, socks5 or socks (taken as socks5; port 1080 by default), in lower case, an
// optional "user:password@", a host and an optional port; trailing "/" characters are ignored.
std::string client_proxy_url(std::string_view address);

// The proxy for fetching `url`, or "" to connect directly; never fails. `resolver` null: the desktop's.
std::string read_system_proxy(const std::string& url, GProxyResolver* resolver = nullptr);

}  // namespace nookpane::net
