#pragma once
// The shell's side of the command bridge: the per-launch token, the page bootstrap script and the handler of
// "nookpane://localhost/__ipc/<key>" requests. Used by shell.cpp only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/bridge.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebView WebKitWebView;

namespace nookpane::shell::transport {

inline constexpr std::string_view kIpcPathPrefix = "/__ipc/";
inline constexpr std::string_view kTokenHeader = "Nookpane-Token";
inline constexpr std::string_view kArgsHeader = "Nookpane-Args";

// 128 random bits in hex, made once per process.
const std::string& launch_token();

// The bootstrap script with the token handed in.
std::string bootstrap_script();

// The page that receives channel messages and events; null detaches.
void attach_page(WebKitWebView* view, std::string window_label);

// Handles one request to the command path: checks it, then calls the command handler on the UI thread.
void handle_ipc_request(WebKitURISchemeRequest* request);

// Finishes a scheme request with a status, a content type and a body (UI thread).
void finish_request(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type,
                    std::span<const std::uint8_t> body);

// What a request must show to be accepted; pure, so the rules can be checked without a web view.
struct RequestFacts {
    std::string_view method;
    std::string_view token;         // the token header, empty when absent
    std::string_view origin;        // the Origin header, empty when absent (same-origin requests)
    std::string_view page_uri;      // the requesting web view's current address
    bool from_known_view = false;   // the request came from one of our windows' web views
};
// True when `given` is the expected token; compares without an early exit so the time taken says nothing
// about the token.
bool token_matches(std::string_view given, std::string_view expected_token);

// Empty when accepted, else the refusal text.
std::string refusal_for(const RequestFacts& facts, std::string_view expected_token);

// Decodes the command key of an ipc path ("/__ipc/plugin%3Afs%7Cread_file" → "plugin:fs|read_file").
std::expected<std::string, std::string> key_from_path(std::string_view path);

}  // namespace nookpane::shell::transport
