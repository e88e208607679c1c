#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace nookpane {

// Hands an address to the desktop's default handler; the error is the handler's description.
using UriLauncher = std::function<std::expected<void, std::string>(const std::string& uri)>;

// The system launcher: GIO's default handler for the address's scheme. No shell is involved.
std::expected<void, std::string> launch_default_uri(const std::string& uri);

// Refuses, with "unsupported url: {}", every address that is not http, https, mailto or tel (scheme letters in
// any case) and every address holding a control character or a quotation mark.
std::expected<void, std::string> check_external_url(std::string_view url);

// Opens a web, mail or telephone address with the desktop's handler. `new_tab` changes nothing here: the
// desktop's browser decides how a new address is shown.
std::expected<void, std::string> open_external_url(const std::string& url, bool new_tab,
                                                   const UriLauncher& launch = launch_default_uri);

}  // namespace nookpane
