/*
 * Tests the command bridge transport and Responder: which request facts are refused and with which
 * message, how command keys are decoded from the request path, the form of the launch token and
 * bootstrap script, and that a Responder delivers one outcome only.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shell/bridge.hpp"
#include "shell/bridge_transport.hpp"

namespace nookpane::shell {
namespace {

using transport::RequestFacts;

TEST(BridgeTransport, RefusesRequestsThatLackTokenOriginPageOrView) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    const RequestFacts good{.method = "POST", .token = token, .origin = "", .page_uri = "nookpane://localhost/index.html",
                            .from_known_view = true};
    struct Case {
        const char* name;
        RequestFacts facts;
        const char* refusal;  // empty: accepted
    };
    // Each case copies the accepted request and changes one fact, so each refusal traces back to
    // that fact.
    auto with = [&](auto change) {
        RequestFacts f = good;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"same-origin request without Origin", good, ""},
        {"own origin", with([](auto& f) { f.origin = "nookpane://localhost"; }), ""},
        {"GET", with([](auto& f) { f.method = "GET"; }), "command requests must be POST"},
        {"another web view", with([](auto& f) { f.from_known_view = false; }), "command request from an unknown web view"},
        {"no token", with([](auto& f) { f.token = ""; }), "command request without a valid token"},
        {"wrong token", with([](auto& f) { f.token = "0123456789abcdef0123456789abcdee"; }),
         "command request without a valid token"},
        {"token prefix", with([](auto& f) { f.token = "0123456789abcdef"; }), "command request without a valid token"},
        {"remote frame", with([](auto& f) { f.origin = "https://example.com"; }), "command request from another origin"},
        {"sandboxed frame", with([](auto& f) { f.origin = "null"; }), "command request from another origin"},
        {"look-alike host", with([](auto& f) { f.origin = "nookpane://localhost.evil"; }),
         "command request from another origin"},
        {"remote page", with([](auto& f) { f.page_uri = "https://example.com/"; }), "command request from another page"},
        {"look-alike page", with([](auto& f) { f.page_uri = "nookpane://localhostile/"; }),
         "command request from another page"},
    };
    for (const auto& c : cases) EXPECT_EQ(transport::refusal_for(c.facts, token), c.refusal) << c.name;
    // An empty expected token still refuses a request whose token is empty too.
    EXPECT_EQ(transport::refusal_for(with([](auto& f) { f.token = ""; }), ""), "command request without a valid token");
}

TEST(BridgeTransport, DecodesCommandKeysFromThePath) {
    EXPECT_EQ(transport::key_from_path("/__ipc/board_zip_save").value(), "board_zip_save");
    // Percent escapes in the path are decoded, so %3A and %7C become the colon and bar of a plugin
    // key.
    EXPECT_EQ(transport::key_from_path("/__ipc/plugin%3Afs%7Cread_file").value(), "plugin:fs|read_file");
    // An empty key, a path outside /__ipc/, a decoded NUL byte and a byte that is not valid UTF-8
    // each give no key.
    EXPECT_FALSE(transport::key_from_path("/__ipc/"));
    EXPECT_FALSE(transport::key_from_path("/index.html"));
    EXPECT_FALSE(transport::key_from_path("/__ipc/a%00b"));
    EXPECT_FALSE(transport::key_from_path("/__ipc/%FF"));
}

TEST(BridgeTransport, LaunchTokenIs128BitsOfHex) {
    const auto& token = transport::launch_token();
    // 32 hex digits of 4 bits each make 128 bits; the same address on a second call shows one
    // stored token.
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(&token, &transport::launch_token());
    const auto script = transport::bootstrap_script();
    // The script opens with a function named bootstrap taking the token, and it is called with the
    // token as a quoted string.
    EXPECT_NE(script.find("(\"" + token + "\");"), std::string::npos);
    EXPECT_EQ(script.find("(function bootstrap(token)"), script.find("(function"));
}

TEST(Responder, FirstAnswerWinsAndADroppedCallIsRejected) {
    std::vector<Responder::Outcome> seen;
    {
        Responder r = Responder::to([&](Responder::Outcome o) { seen.push_back(std::move(o)); });
        // Copies share one answer: once r resolves, the copy reports answered, and its reject and
        // r's second resolve are ignored.
        Responder copy = r;
        EXPECT_FALSE(copy.answered());
        r.resolve(nlohmann::json{{"ok", true}});
        copy.reject("too late");
        r.resolve(RawBytes{1, 2});
        EXPECT_TRUE(copy.answered());
    }
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(std::get<nlohmann::json>(*seen[0]), (nlohmann::json{{"ok", true}}));

    // When the last copy goes away unanswered, the callback receives an error outcome.
    std::optional<Responder::Outcome> dropped;
    {
        Responder r = Responder::to([&](Responder::Outcome o) { dropped = std::move(o); });
        Responder copy = r;
    }
    ASSERT_TRUE(dropped.has_value());
    ASSERT_FALSE(*dropped);
    EXPECT_EQ(dropped->error(), "command dropped without a reply");
}

}  // namespace
}  // namespace nookpane::shell
