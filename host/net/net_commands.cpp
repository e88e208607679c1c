/*
 * Wires the fetch commands. Both fetch commands run fetch_url_core while a RunningFetch marks
 * their token as carried, and differ in the fetch kind they pass; the text command also turns the
 * bytes into text. The cancel command only marks the token in the process-wide set.
 */
#include "net/net_commands.hpp"

#include "net/http_client.hpp"
#include "net/url_fetch.hpp"

namespace nookpane::net {
namespace {

std::expected<std::vector<std::uint8_t>, std::string> fetch_tracked(const FetchArgs& args, const FetchKind& kind) {
    // The token counts as carried until the fetch has ended, whichever way it ends.
    RunningFetch running(FetchCancelSet::process(), args.token);
    return fetch_url_core(args, kind);
}

}  // namespace

void register_fetch_commands(app::CommandBodies& bodies) {
    bodies.fetch_url_bytes = [](const FetchArgs& args) { return fetch_tracked(args, kFileFetch); };
    bodies.fetch_url_text = [](const FetchArgs& args) -> std::expected<std::string, std::string> {
        auto bytes = fetch_tracked(args, kPageFetch);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        // Invalid bytes become U+FFFD, so a page that is not UTF-8 still yields text instead of an
        // error.
        return lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    };
    bodies.cancel_url_fetch = [](const std::string& token) -> std::expected<void, std::string> {
        // A token that nothing carries is still recorded, until a fetch under it ends or the
        // unclaimed bound drops it.
        FetchCancelSet::process().cancel(token);
        return {};
    };
}

}  // namespace nookpane::net
