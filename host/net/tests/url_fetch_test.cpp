/*
 * Tests the URL fetcher, its referer and local-address rules, the cancel set, proxy address
 * parsing and the fetch commands. Most cases run against loopback servers whose handlers write raw
 * HTTP to shape each case. The fetch helper wraps fetch_url_core and, unless a test gives its own,
 * supplies a proxy lookup that always answers direct, so results never depend on the desktop's
 * settings. Cancel tests pair a FetchCancelSet with RunningFetch guards and check the set's size
 * after the guards end.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/http_client.hpp"
#include "net/net_commands.hpp"
#include "net/system_proxy.hpp"
#include "net/url_fetch.hpp"
#include "tests/loopback_http.hpp"

namespace nookpane::net {
namespace {

using namespace std::chrono_literals;

// Copies the fetched bytes into a string for comparison and printing.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A fetch against loopback that never looks at the desktop's proxy settings.
std::expected<std::vector<std::uint8_t>, std::string> fetch(const std::string& url, const FetchKind& kind = kPageFetch,
                                                            std::optional<std::string> referer = std::nullopt,
                                                            std::optional<std::string> token = std::nullopt,
                                                            FetchContext context = {}) {
    // Only an unset proxy_for is replaced, so a test that supplies its own, as GoesThroughTheProxy
    // does, keeps it.
    if (!context.proxy_for) context.proxy_for = [](const std::string&) { return std::string(); };
    return fetch_url_core(FetchArgs{url, std::move(referer), std::move(token)}, kind, context);
}

// Sends the head and a first piece, then holds the connection open until the client leaves (or 10 s pass).
void stall_after_first_piece(LoopbackConnection& c, std::atomic<int>& started) {
    // Declares ten million bytes, so after the first 64 KiB piece the client keeps waiting for
    // more.
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n");
    c.send(std::string(65536, 'x'));
    // Counted only after the first piece is out, so the test knows the fetch is inside its body
    // before it cancels.
    ++started;
    c.wait_for_close(10s);
}

TEST(UrlFetch, OnlyExactHttpSchemesPassEvenWhenCancelled) {
    FetchCancelSet cancels;
    cancels.cancel("t");
    FetchContext context;
    context.cancels = &cancels;
    for (std::string url : {"HTTP://example.com/", "Https://example.com/", "ftp://example.com/a", "", "http:/x", "https:/"}) {
        auto r = fetch(url, kPageFetch, std::nullopt, "t", context);
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.error(), "only http(s) URLs are allowed") << url;
    }
    // "https://" alone passes the scheme test and fails in the client.
    auto bare = fetch("https://");
    ASSERT_FALSE(bare);
    EXPECT_TRUE(bare.error().starts_with("fetch failed: ")) << bare.error();
}

TEST(UrlFetch, SizeLimitsStatusAndEmptyBodies) {
    // A body of exactly kPageFetch.max_bytes, which the too-large messages show to be 4194304
    // here: at the limit it passes, and one byte more fails.
    const std::string exact(kPageFetch.max_bytes, 'a');
    LoopbackHttpServer server([&](const LoopbackRequest& req, LoopbackConnection& c) {
        if (req.target == "/exact") c.respond(200, exact);
        else if (req.target == "/one-over-undeclared")
            c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + exact + "b");
        else if (req.target == "/declared-over")
            c.send("HTTP/1.1 200 OK\r\nContent-Length: 4194305\r\n\r\n" + std::string(1000, 'c'));
        else if (req.target == "/declares-less") c.send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef");
        else if (req.target == "/plus-length") c.send("HTTP/1.1 200 OK\r\nContent-Length: +3\r\nConnection: close\r\n\r\nabc");
        else if (req.target == "/minus-length") c.send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nabc");
        else if (req.target == "/letters-length") c.send("HTTP/1.1 200 OK\r\nContent-Length: abc\r\nConnection: close\r\n\r\nabc");
        else if (req.target == "/empty") c.respond(200, "");
        else if (req.target == "/latin1") c.respond(200, "caf\xE9 \xF0\x9F\x98\x80 \xE2\x82");
        else c.respond(404, "not here");
    });
    struct Case {
        std::string path;
        std::string error;   // empty: success
        size_t size = 0;
    };
    // "/one-over-undeclared" has no length and fails once the counted body reaches 4194305;
    // "/declared-over" fails on its header before its 1000 bytes count; "/declares-less" keeps
    // only the declared 3 of 6 bytes; "+3" is read as 3; a 404 names the URL and status.
    const Case cases[] = {
        {"/exact", "", kPageFetch.max_bytes},
        {"/one-over-undeclared", "remote file too large (4194305 bytes)"},
        {"/declared-over", "remote file too large (4194305 bytes)"},
        {"/declares-less", "", 3},
        {"/plus-length", "", 3},
        {"/empty", "empty response body"},
        {"/missing", "fetch failed: " + server.url("/missing") + ": status code 404"},
    };
    for (const auto& c : cases) {
        auto r = fetch(server.url(c.path));
        if (c.error.empty()) {
            ASSERT_TRUE(r) << c.path << ": " << r.error();
            EXPECT_EQ(r->size(), c.size) << c.path;
        } else {
            ASSERT_FALSE(r) << c.path;
            EXPECT_EQ(r.error(), c.error) << c.path;
        }
    }
    // An unreadable length is a framing error the client refuses rather than guess where the body ends.
    for (std::string path : {"/minus-length", "/letters-length"}) {
        auto r = fetch(server.url(path));
        ASSERT_FALSE(r) << path;
        EXPECT_TRUE(r.error().starts_with("fetch failed: ")) << r.error();
    }
    // The file fetch has the larger limit.
    auto big = fetch(server.url("/one-over-undeclared"), kFileFetch);
    ASSERT_TRUE(big);
    // The kFileFetch limit lets the same 4194305-byte body through.
    EXPECT_EQ(big->size(), kPageFetch.max_bytes + 1);

    auto latin = fetch(server.url("/latin1"));
    ASSERT_TRUE(latin);
    // The lone 0xE9 and the truncated tail each become one U+FFFD, while the valid four-byte
    // sequence between them passes unchanged.
    EXPECT_EQ(lossy_utf8(text_of(*latin)), "caf\xEF\xBF\xBD \xF0\x9F\x98\x80 \xEF\xBF\xBD");
}

TEST(UrlFetch, LossyUtf8ReplacesEachInvalidSequenceOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong: two bad bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},                 // truncated sequence counts once
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
    };
    // Each expected EF BF BD is the UTF-8 form of U+FFFD, so its count in each output is the
    // number of replaced sequences.
    for (const auto& [in, out] : cases) EXPECT_EQ(lossy_utf8(in), out);
}

TEST(UrlFetch, HeadersAndReferer) {
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.respond(200, "ok"); });
    // With no referer given, the fetch sends the URL's origin, so seen[0] gets server.url("/")
    // even though the path had a query.
    ASSERT_TRUE(fetch(server.url("/page?q=1"), kFileFetch, std::nullopt));
    // "about:blank" is not http(s), so no Referer is sent at all, rather than falling back to the
    // origin.
    ASSERT_TRUE(fetch(server.url("/page"), kPageFetch, "about:blank"));
    ASSERT_TRUE(fetch(server.url("/page"), kPageFetch, "https://pages.example/from"));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].header("User-Agent"), kFetchUserAgent);
    EXPECT_EQ(seen[0].header("Accept"), kFileFetch.accept);
    EXPECT_EQ(seen[0].header("Referer"), server.url("/"));
    EXPECT_FALSE(seen[1].has_header("Referer"));
    EXPECT_EQ(seen[1].header("Accept"), kPageFetch.accept);
    EXPECT_EQ(seen[2].header("Referer"), "https://pages.example/from");
    // Only checks that gzip is offered; the rest of the Accept-Encoding value comes from the
    // client.
    EXPECT_NE(seen[0].header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST(UrlFetch, RefererRule) {
    const std::tuple<std::string, std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"https://Example.COM:8443/a/b?c=d", std::nullopt, "https://example.com:8443/"},
        {"https://example.com:443/a", std::nullopt, "https://example.com/"},
        {"http://example.com:80/a", std::nullopt, "http://example.com/"},
        {"http://example.com:8080", std::nullopt, "http://example.com:8080/"},
        {"http://[::1]:9/x", std::nullopt, "http://[::1]:9/"},
        {"https://", std::nullopt, std::nullopt},
        {"https://x/", "about:blank", std::nullopt},
        {"https://x/", "https://", "https://"},
        {"https://x/", "http://", "http://"},
        {"https://x/", "http://from.example/p?q", "http://from.example/p?q"},
    };
    for (const auto& [url, given, want] : cases) EXPECT_EQ(fetch_referer(url, given), want) << url;
}

TEST(UrlFetch, RedirectsAreFollowedUpToFive) {
    LoopbackHttpServer server([&](const LoopbackRequest& req, LoopbackConnection& c) {
        if (req.target.starts_with("/hop/")) {
            // The number after "/hop/" is how many redirects remain, so "/hop/5" needs exactly
            // five and "/hop/6" one too many.
            int left = std::stoi(req.target.substr(5));
            if (left == 0) c.respond(200, "arrived");
            else c.respond(302, "", "Location: /hop/" + std::to_string(left - 1) + "\r\n");
        } else if (req.target == "/to-file") {
            // A redirect to a file: URL must be refused by the client, so the fetch fails rather
            // than reading a local file.
            c.respond(302, "", "Location: file:///etc/passwd\r\n");
        }
    });
    auto five = fetch(server.url("/hop/5"));
    ASSERT_TRUE(five) << five.error();
    EXPECT_EQ(text_of(*five), "arrived");
    auto six = fetch(server.url("/hop/6"));
    ASSERT_FALSE(six);
    EXPECT_TRUE(six.error().starts_with("fetch failed: ")) << six.error();
    EXPECT_NE(six.error().find("redirect"), std::string::npos) << six.error();
    auto to_file = fetch(server.url("/to-file"));
    ASSERT_FALSE(to_file);
    EXPECT_TRUE(to_file.error().starts_with("fetch failed: ")) << to_file.error();
}

TEST(UrlFetch, RedirectsStayOffTheLocalNetworkWhenTheyBeganOutsideIt) {
    LoopbackHttpServer inside([](const LoopbackRequest&, LoopbackConnection& c) { c.respond(200, "secret"); }, "127.0.0.2");
    LoopbackHttpServer outside([&](const LoopbackRequest& req, LoopbackConnection& c) {
        if (req.target == "/away") c.respond(302, "", "Location: " + inside.url("/admin") + "\r\n");
        else c.respond(302, "", "Location: /here\r\n");
    });
    // 127.0.0.2 stands for the local network, 127.0.0.1 for the public one.
    FetchContext context;
    // Replaces the real address rule, so loopback can play both the local and the public network.
    context.is_local = [](std::string_view address) { return address == "127.0.0.2"; };
    auto away = fetch(outside.url("/away"), kPageFetch, std::nullopt, std::nullopt, context);
    ASSERT_FALSE(away);
    EXPECT_EQ(away.error(), "fetch failed: redirected from the public network to a local address (127.0.0.2)");
    // The stop happens at connect time, before any request reaches the inside server.
    EXPECT_TRUE(inside.requests().empty());
    // Begun on the local network, a fetch may stay there.
    auto direct = fetch(inside.url("/admin"), kPageFetch, std::nullopt, std::nullopt, context);
    ASSERT_TRUE(direct) << direct.error();

    // 172.31 lies in 172.16/12 and 172.32 does not; 100.64 falls in 100.64/10; an IPv4-mapped IPv6
    // address is judged by its IPv4 part; text that is no address counts as not local.
    const std::pair<std::string, bool> addresses[] = {
        {"127.0.0.1", true}, {"10.2.3.4", true}, {"172.31.0.1", true}, {"172.32.0.1", false}, {"192.168.1.1", true},
        {"169.254.0.5", true}, {"100.64.0.1", true}, {"8.8.8.8", false}, {"::1", true}, {"fd12::1", true},
        {"fe80::1", true}, {"::ffff:192.168.0.1", true}, {"2001:db8::1", false}, {"not an address", false},
    };
    for (const auto& [address, local] : addresses) EXPECT_EQ(is_local_network_address(address), local) << address;
}

TEST(UrlFetch, CancelBeforeStartFailsAndForgetsTheToken) {
    FetchCancelSet cancels;
    FetchContext context;
    context.cancels = &cancels;
    cancels.cancel("drop-1");
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.respond(200, "ok"); });
    {
        // The guard registers the fetch under the token, and the cancel set beforehand still
        // applies to it.
        RunningFetch running(cancels, "drop-1");
        auto r = fetch(server.url(), kPageFetch, std::nullopt, "drop-1", context);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "cancelled");
    }
    // Once the guard ends, the consumed cancel is gone from the set.
    EXPECT_EQ(cancels.size(), 0u);
    EXPECT_TRUE(server.requests().empty());
    // The next fetch with that token runs.
    RunningFetch running(cancels, "drop-1");
    // The same token now fetches normally, because the earlier cancel was used up.
    EXPECT_TRUE(fetch(server.url(), kPageFetch, std::nullopt, "drop-1", context));
}

TEST(UrlFetch, CancelStopsEveryRunningFetchOfTheToken) {
    FetchCancelSet cancels;
    FetchContext context;
    context.cancels = &cancels;
    // Counts fetches that have reached their body; see stall_after_first_piece.
    std::atomic<int> started = 0;
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) { stall_after_first_piece(c, started); });
    auto run = [&] {
        RunningFetch running(cancels, "drop-2");
        return fetch(server.url(), kFileFetch, std::nullopt, "drop-2", context);
    };
    std::optional<std::string> errors[2];
    std::thread fetches[2];
    for (int i = 0; i < 2; ++i)
        fetches[i] = std::thread([&, i] {
            auto r = run();
            errors[i] = r ? "fetched" : r.error();
        });
    while (started < 2) std::this_thread::sleep_for(10ms);
    // One cancel reaches both fetches that hold the token.
    cancels.cancel("drop-2");
    for (auto& t : fetches) t.join();
    EXPECT_EQ(errors[0], "cancelled");
    EXPECT_EQ(errors[1], "cancelled");
    // Both guards have ended, and they leave no entry behind.
    EXPECT_EQ(cancels.size(), 0u);
}

TEST(UrlFetch, UnclaimedCancelsAreBounded) {
    FetchCancelSet cancels;
    // Cancels that no fetch claims pile up; the set keeps kMaxUnclaimed of them, dropping the
    // oldest, so "t0" is gone and the last one stays.
    for (size_t i = 0; i < FetchCancelSet::kMaxUnclaimed + 10; ++i) cancels.cancel("t" + std::to_string(i));
    EXPECT_EQ(cancels.size(), FetchCancelSet::kMaxUnclaimed);
    EXPECT_FALSE(cancels.is_cancelled("t0"));
    EXPECT_TRUE(cancels.is_cancelled("t" + std::to_string(FetchCancelSet::kMaxUnclaimed + 9)));
    // A fetch without a token is never cancelled.
    EXPECT_FALSE(cancels.is_cancelled(std::nullopt));
}

TEST(UrlFetch, StalledBodyEndsWithReadError) {
    std::atomic<int> started = 0;
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
        ++started;
        c.wait_for_close(10s);
    });
    FetchContext context;
    // After "abc" of the declared 100 bytes, 300 ms of silence ends the read; because the head was
    // seen, the error starts with "read body: ".
    context.idle_timeout = 300ms;
    auto r = fetch(server.url(), kPageFetch, std::nullopt, std::nullopt, context);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("read body: ")) << r.error();
}

TEST(UrlFetch, ProxyAddressForms) {
    // Rejected forms: an https proxy, an upper-case scheme, no scheme, ports 0 and 99999, a user
    // without a password, an empty host and any other scheme; trailing slashes are dropped and
    // socks becomes socks5.
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:7890", "http://127.0.0.1:7890"},
        {"http://proxy:3128///", "http://proxy:3128"},
        {"socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
        {"socks://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
        {"socks4a://u:p@h", "socks4a://u:p@h"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"https://proxy:3128", ""},
        {"HTTP://proxy:3128", ""},
        {"proxy:3128", ""},
        {"http://proxy:0", ""},
        {"http://proxy:99999", ""},
        {"http://user@proxy", ""},
        {"http://", ""},
        {"direct://", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(client_proxy_url(in), out) << in;
}

TEST(UrlFetch, DesktopProxyHonoursItsBypassList) {
    // The GIO ignore list holds a host name, a CIDR range and a wildcard domain, and ends with the
    // null entry GIO requires.
    const gchar* ignore[] = {"localhost", "127.0.0.0/8", "*.intranet.example", nullptr};
    GProxyResolver* resolver = g_simple_proxy_resolver_new("http://proxy.example:3128", const_cast<gchar**>(ignore));
    EXPECT_EQ(read_system_proxy("http://example.com/a.png", resolver), "http://proxy.example:3128");
    EXPECT_EQ(read_system_proxy("http://127.0.0.1:8080/a.png", resolver), "");
    EXPECT_EQ(read_system_proxy("https://wiki.intranet.example/", resolver), "");
    g_object_unref(resolver);

    GProxyResolver* https_proxy = g_simple_proxy_resolver_new("https://proxy.example:3128", nullptr);
    // The resolver answers with the https proxy, which client_proxy_url rejects, so the fetch goes
    // direct.
    EXPECT_EQ(read_system_proxy("http://example.com/", https_proxy), "");
    g_object_unref(https_proxy);
}

TEST(UrlFetch, GoesThroughTheProxy) {
    LoopbackHttpServer proxy([](const LoopbackRequest& req, LoopbackConnection& c) { c.respond(200, "via " + req.target); });
    FetchContext context;
    // Every URL goes to the loopback proxy, which answers with the request target it received.
    context.proxy_for = [&](const std::string&) { return proxy.url(""); };
    auto r = fetch("http://pages.example/a", kPageFetch, std::nullopt, std::nullopt, context);
    ASSERT_TRUE(r) << r.error();
    // The proxy receives the absolute URL as its target, the form a forward HTTP proxy is sent.
    EXPECT_EQ(text_of(*r), "via http://pages.example/a");
}

}  // namespace
}  // namespace nookpane::net

namespace nookpane::net {
namespace {

// register_fetch_commands fills the command table, and the test then calls its fetch bodies
// directly.
TEST(FetchCommands, TextIsLossyUtf8AndCancelReachesTheNextFetch) {
    app::CommandBodies bodies;
    register_fetch_commands(bodies);
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.respond(200, "caf\xE9"); });
    auto text = bodies.fetch_url_text(FetchArgs{server.url(), std::nullopt, std::nullopt});
    ASSERT_TRUE(text) << text.error();
    // The lone 0xE9 comes back as U+FFFD from the text command.
    EXPECT_EQ(*text, "caf\xEF\xBF\xBD");

    // A cancel for a token that nothing is fetching yet is kept, so the next fetch with that token
    // fails.
    ASSERT_TRUE(bodies.cancel_url_fetch("commands-test-token"));
    auto cancelled = bodies.fetch_url_bytes(FetchArgs{server.url(), std::nullopt, "commands-test-token"});
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), "cancelled");
    // That cancel was used up, so the same token now fetches the four raw bytes.
    auto again = bodies.fetch_url_bytes(FetchArgs{server.url(), std::nullopt, "commands-test-token"});
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->size(), 4u);
}

}  // namespace
}  // namespace nookpane::net
