/*
 * Exercises the update path end to end. compare_versions orders versions, is_update_address
 * accepts https or loopback http, parse_feed reads the JSON feed, and check_for_update fetches the
 * feed from a LoopbackHttpServer. install_update downloads the package and checks it against a
 * minisign signature made by TestKey. It replaces the program only when every check passes, and
 * reports start, progress and finish through DownloadEvents. UpdateOffers keeps only the newest
 * check's release registered as a resource, and update_settings reads the endpoint and key from
 * the plugin JSON unless environment variables override them.
 */
#include <gtest/gtest.h>
#include <glib.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>

#include "shell/plugins/minisign.hpp"
#include "shell/plugins/update_feed.hpp"
#include "shell/plugins/update_offers.hpp"
#include "tests/loopback_http.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Encodes through GLib and frees its buffer. It is used both for the inner key and signature lines
// and again for the whole text, because the settings and the feed carry minisign text in Base64.
std::string b64(std::string_view bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// A signing key made for the test, writing keys and signatures in the form the feed and the settings carry.
class TestKey {
public:
    // Each TestKey generates a fresh Ed25519 key, so two keys with the same id still differ, which
    // the "another key under our key's id" case depends on.
    explicit TestKey(std::string id = "testkey1") : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")), id_(std::move(id)) {}
    ~TestKey() { EVP_PKEY_free(key_); }

    // Builds the public key text: the "Ed" tag, the id and the 32 raw key bytes, Base64-encoded
    // under an untrusted comment line. The whole text is then encoded again.
    std::string public_key() const {
        unsigned char raw[32];
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &size);
        std::string line = b64("Ed" + id_ + std::string(reinterpret_cast<char*>(raw), 32));
        return b64("untrusted comment: minisign public key\n" + line + "\n");
    }

    // Signs the BLAKE2b-512 digest of the package, tagged "ED" with the key id. That signature
    // plus the trusted comment is then signed as the global signature, so editing the comment
    // later breaks only the second check.
    std::string sign(std::string_view package, std::string_view trusted_comment) const {
        minisign::Blake2b512 hash;
        hash.update(package);
        auto digest = hash.finish();
        std::string sig = raw_sign(std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
        std::string global = raw_sign(sig + std::string(trusted_comment));
        return b64("untrusted comment: signature from test key\n" + b64("ED" + id_ + sig) + "\ntrusted comment: " +
                   std::string(trusted_comment) + "\n" + b64(global) + "\n");
    }

private:
    // Ed25519 signs the message whole, so no digest is named in EVP_DigestSignInit; the result is
    // 64 bytes.
    std::string raw_sign(std::string_view message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char out[64];
        std::size_t size = sizeof out;
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(ctx, out, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
        return std::string(reinterpret_cast<char*>(out), size);
    }

    EVP_PKEY* key_;
    std::string id_;  // eight bytes
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One package entry under the platform this build reports, so parse_feed finds it.
std::string feed_json(std::string_view version, std::string_view url, std::string_view signature) {
    nlohmann::json feed = {{"version", version},
                           {"notes", "Faster boards"},
                           {"pub_date", "2026-12-01T10:00:00Z"},
                           {"platforms", {{update_platform(), {{"url", url}, {"signature", signature}}}}}};
    return feed.dump();
}

// nullopt marks a version that cannot be compared: two parts, four parts, a word, or an empty
// pre-release after '-'. Numeric pre-release parts compare as numbers (beta.2 before beta.10) and
// rank below alphanumeric ones. Build metadata after '+' is ignored, and a leading 'v' is allowed.
TEST(UpdateVersions, CompareLikeSemanticVersions) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    } cases[] = {
        {"0.2.4", "0.2.3", 1},          {"0.2.3", "0.2.3", 0},          {"v0.10.0", "0.9.9", 1},
        {"1.0.0-beta", "1.0.0", -1},    {"1.0.0-beta.2", "1.0.0-beta.10", -1},
        {"1.0.0-2", "1.0.0-alpha", -1}, {"1.0.0+build.7", "1.0.0", 0},
        {"1.0", "1.0.0", std::nullopt}, {"one", "1.0.0", std::nullopt}, {"1.0.0.1", "1.0.0", std::nullopt},
        {"1.0.0-", "1.0.0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(UpdateAddresses, HttpsOrThisMachineOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.org/latest.json", true},
        {"HTTPS://updates.example.org/a", true},
        {"http://127.0.0.1:8080/feed", true},
        {"http://localhost/feed", true},
        {"http://[::1]:99/feed", true},
        {"http://updates.example.org/latest.json", false},
        {"http://127.0.0.1.example.org/feed", false},
        {"https://user:pw@updates.example.org/feed", false},
        {"file:///etc/passwd", false},
        {"ftp://updates.example.org/a", false},
        {"https://", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(is_update_address(url), ok) << url;
}

// Each case stops at the first thing missing or wrong, and its error must begin with the expected
// text; the JSON parser's own message may follow.
TEST(UpdateFeed, MalformedFeedsAreRefusedWithWhatIsWrong) {
    const std::string platform = update_platform();
    const std::pair<std::string, std::string> cases[] = {
        {"<html>", "update feed is not JSON: "},
        {"[1]", "update feed is not a JSON object"},
        {R"({"notes":"x"})", "update feed has no version"},
        {R"({"version":"latest"})", "update feed's version is not a version: latest"},
        {R"({"version":"9.0.0"})", "update feed has no platforms"},
        {R"({"version":"9.0.0","platforms":{"other-os":{}}})", "update feed has no package for " + platform},
        {R"({"version":"9.0.0","platforms":{")" + platform + R"(":{"url":"https://x/p"}}})",
         "update feed's package for " + platform + " has no url or signature"},
        {R"({"version":"9.0.0","platforms":{")" + platform + R"(":{"url":"http://x.org/p","signature":"c2ln"}}})",
         "update package address is not https: http://x.org/p"},
    };
    for (const auto& [body, error] : cases) {
        auto parsed = parse_feed(body, "0.2.3", platform);
        ASSERT_FALSE(parsed) << body;
        EXPECT_TRUE(parsed.error().starts_with(error)) << body << " → " << parsed.error();
    }
    // An older or equal version is "no update", whatever else the feed lacks.
    for (const char* body : {R"({"version":"0.2.3"})", R"({"version":"v0.1.0"})"}) {
        auto parsed = parse_feed(body, "0.2.3", platform);
        ASSERT_TRUE(parsed) << body;
        // A successful parse that holds no release means no update.
        EXPECT_FALSE(*parsed) << body;
    }
}

// The server answers by path: a newer feed, an equal one, 204, 500 and non-JSON. /silent holds the
// connection open so that the client's time limit fires.
TEST(UpdateCheck, AsksTheFeedOverLoopback) {
    std::map<std::string, std::pair<int, std::string>> answers = {
        {"/newer", {200, feed_json("v0.2.4", "https://updates.example.org/p", "c2ln")}},
        {"/same", {200, feed_json("0.2.3", "https://updates.example.org/p", "c2ln")}},
        {"/none", {204, ""}},
        {"/broken", {500, "oops"}},
        {"/garbage", {200, "not json"}},
    };
    LoopbackHttpServer server([&](const LoopbackRequest& req, LoopbackConnection& conn) {
        if (req.target == "/silent") return conn.wait_for_close(5s);
        auto it = answers.find(req.target);
        if (it == answers.end()) return void(conn.respond(404, ""));
        // 204 is written by hand, with no body and no Content-Length.
        if (it->second.first == 204) return void(conn.send("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"));
        conn.respond(it->second.first, it->second.second, "Content-Type: application/json\r\n");
    });
    auto ask = [&](const std::string& path, std::chrono::milliseconds timeout = 5s) {
        // The public key is left empty, since checking needs only the address.
        return check_for_update({server.url(path), ""}, "0.2.3", timeout);
    };

    auto newer = ask("/newer");
    ASSERT_TRUE(newer) << newer.error();
    ASSERT_TRUE(*newer);
    // The feed's "v0.2.4" comes back without its leading 'v'.
    EXPECT_EQ((*newer)->version, "0.2.4");
    EXPECT_EQ((*newer)->current_version, "0.2.3");
    EXPECT_EQ((*newer)->notes, "Faster boards");
    EXPECT_EQ((*newer)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ((*newer)->url, "https://updates.example.org/p");

    for (const char* path : {"/same", "/none"}) {
        auto none = ask(path);
        ASSERT_TRUE(none) << path << ": " << none.error();
        EXPECT_FALSE(*none) << path;
    }
    EXPECT_EQ(ask("/broken").error(), "update feed answered HTTP 500");
    EXPECT_TRUE(ask("/garbage").error().starts_with("update feed is not JSON"));
    // A 300 ms limit against /silent makes the fetch give up with an "update feed: " error instead
    // of waiting out the server's five seconds.
    EXPECT_TRUE(ask("/silent", 300ms).error().starts_with("update feed: ")) << ask("/silent", 300ms).error();

    // Nothing listens on the port of a server that has gone.
    std::string gone;
    {
        LoopbackHttpServer closed([](const LoopbackRequest&, LoopbackConnection&) {});
        gone = closed.url("/feed");
    }
    auto refused = check_for_update({gone, ""}, "0.2.3", 5s);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("update feed: ")) << refused.error();
    // A non-loopback http feed is refused by address, with the address in the message.
    EXPECT_EQ(check_for_update({"http://updates.example.org/feed", ""}, "0.2.3", 5s).error(),
              "update feed address is not https: http://updates.example.org/feed");
}

// A program folder with the running "program" in it, and a package server whose answer the test chooses.
struct InstallFixture {
    TempTree tree;
    fs::path program = tree.root / "nookpane";
    TestKey key;
    std::string package = std::string(200'000, 'n') + "new program";
    // The body starts as the signed package; cases change body or announced to serve something
    // other than what was signed.
    std::string body = package;
    std::string extra_headers;
    std::optional<std::size_t> announced;  // a Content-Length that differs from the body
    // Every request gets the same answer. Content-Length comes from announced when it is set, so a
    // body shorter or longer than the header can be served.
    LoopbackHttpServer server{[this](const LoopbackRequest&, LoopbackConnection& conn) {
        const std::size_t length = announced.value_or(body.size());
        conn.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n" +
                  extra_headers + "\r\n" + body);
    }};
    // started keeps the announced length, or zero when there is none; progressed sums every
    // reported byte count.
    std::optional<std::uint64_t> started;
    std::uint64_t progressed = 0;
    bool finished = false;

    InstallFixture() {
        std::ofstream(program, std::ios::binary) << "old program";
        // The old program starts executable; the success test expects the owner exec bit on the
        // replaced file.
        fs::permissions(program, fs::perms(0755));
    }
    UpdateRelease release(std::string signature) {
        // Offers version 0.2.4 over 0.2.3, with the package served by this fixture's server and
        // the given signature.
        return {"0.2.4", "0.2.3", "", "", server.url("/nookpane"), std::move(signature)};
    }
    std::expected<void, std::string> install(const UpdateRelease& offer, const std::string& pubkey) {
        DownloadEvents events;
        events.started = [this](std::optional<std::uint64_t> length) { started = length.value_or(0); };
        events.progress = [this](std::uint64_t n) { progressed += n; };
        events.finished = [this] { finished = true; };
        return install_update(offer, pubkey, program, events);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // Lists what is left beside the program, so a test can show that no temporary download
        // stayed behind.
        for (const auto& entry : fs::directory_iterator(tree.root)) names.push_back(entry.path().filename());
        return names;
    }
};

// The trusted comment names the file and version 0.2.4, matching the release. Afterwards the
// program holds the package bytes and keeps owner exec, the events report the full length, and
// only the program remains.
TEST(UpdateInstall, AVerifiedPackageReplacesTheProgram) {
    InstallFixture f;
    auto done = f.install(f.release(f.key.sign(f.package, "timestamp:1\tfile:nookpane\tversion:0.2.4")),
                          f.key.public_key());
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(read_all(f.program), f.package);
    EXPECT_EQ(fs::status(f.program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(f.started, f.package.size());
    EXPECT_EQ(f.progressed, f.package.size());
    EXPECT_TRUE(f.finished);
    EXPECT_EQ(f.files(), std::vector<std::string>{"nookpane"});
}

TEST(UpdateInstall, RefusedPackagesLeaveTheProgramAlone) {
    struct Case {
        const char* name;
        std::function<void(InstallFixture&, std::string& signature, std::string& pubkey)> arrange;
        std::string error;
    };
    const std::string good_comment = "timestamp:1\tfile:nookpane\tversion:0.2.4";
    // A key with our id but other bytes passes the id check and fails on the signature. A changed
    // trusted comment fails only the global signature. A body longer than announced is cut at the
    // header length and then fails the signature, while a shorter one fails the download itself.
    const Case cases[] = {
        {"tampered package",
         [&](InstallFixture& f, std::string& sig, std::string&) {
             sig = f.key.sign(f.package, good_comment);
             // Changes one served byte after signing, so the signed digest no longer matches.
             f.body[10] = 'X';
         },
         "update signature does not match the package"},
        {"signed by another key",
         [&](InstallFixture& f, std::string& sig, std::string&) { sig = TestKey("otherkey").sign(f.package, good_comment); },
         "update signature was made with another key"},
        {"signed by another key under our key's id",
         [&](InstallFixture& f, std::string& sig, std::string&) { sig = TestKey().sign(f.package, good_comment); },
         "update signature does not match the package"},
        {"trusted comment changed",
         [&](InstallFixture& f, std::string& sig, std::string&) {
             std::string text = f.key.sign(f.package, good_comment);
             gsize n = 0;
             guchar* raw = g_base64_decode(text.c_str(), &n);
             std::string plain(reinterpret_cast<char*>(raw), n);
             g_free(raw);
             // Swaps the version inside the decoded text and leaves both signatures as they were;
             // 13 is the length of "version:0.2.4".
             plain.replace(plain.find("version:0.2.4"), 13, "version:0.2.5");
             sig = b64(plain);
         },
         "update signature's trusted comment does not verify"},
        {"older version's package",
         [&](InstallFixture& f, std::string& sig, std::string&) {
             sig = f.key.sign(f.package, "timestamp:1\tfile:nookpane\tversion:0.2.2");
         },
         "update package is signed as version 0.2.2, not 0.2.4"},
        {"no version signed",
         [&](InstallFixture& f, std::string& sig, std::string&) { sig = f.key.sign(f.package, "timestamp:1"); },
         "update signature does not name the package's version"},
        {"shorter than announced",
         [&](InstallFixture& f, std::string& sig, std::string&) {
             sig = f.key.sign(f.package, good_comment);
             // Announcing 100 bytes more than are sent makes the download end early.
             f.announced = f.package.size() + 100;
         },
         "update download: "},
        {"longer than announced",
         [&](InstallFixture& f, std::string& sig, std::string&) {
             sig = f.key.sign(f.package, good_comment);
             f.announced = f.package.size() - 100;
         },
         "update signature does not match the package"},
        {"signature not minisign",
         [&](InstallFixture&, std::string& sig, std::string&) { sig = b64("just text"); },
         "update signature is not a minisign signature"},
        {"key setting not a key",
         [&](InstallFixture& f, std::string& sig, std::string& pub) {
             sig = f.key.sign(f.package, good_comment);
             pub = "not base64!";
         },
         "update public key is not Base64"},
    };
    // Each case gets a fresh fixture, so one case's changes to body or announced never reach the
    // next.
    for (const Case& c : cases) {
        InstallFixture f;
        std::string sig, pub = f.key.public_key();
        c.arrange(f, sig, pub);
        auto done = f.install(f.release(sig), pub);
        ASSERT_FALSE(done) << c.name;
        EXPECT_TRUE(done.error().starts_with(c.error)) << c.name << " → " << done.error();
        // Whatever failed, the old program and nothing else remain in the folder.
        EXPECT_EQ(read_all(f.program), "old program") << c.name;
        EXPECT_EQ(f.files(), std::vector<std::string>{"nookpane"}) << c.name;
    }
}

// The target's folder does not exist. The failure comes before the package is fetched, as the
// server saw no request.
TEST(UpdateInstall, AProgramFolderThatCannotBeWrittenIsReported) {
    InstallFixture f;
    DownloadEvents none;
    const fs::path elsewhere = f.tree.root / "gone" / "nookpane";
    auto done = install_update(f.release(f.key.sign(f.package, "version:0.2.4")), f.key.public_key(), elsewhere, none);
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().starts_with("cannot write the update beside the program in ")) << done.error();
    EXPECT_TRUE(f.server.requests().empty());
}

// The page gave up on check 1 (its own time limit) and started check 2; the feed answers both, in either order.
TEST(UpdateOffersTest, OnlyTheNewestCheckLeavesAnOfferBehind) {
    // Runs the same story twice, with the stale answer settling before or after the second check
    // begins.
    for (bool late_first : {false, true}) {
        SCOPED_TRACE(late_first ? "late answer first" : "late answer last");
        UpdateOffers offers;
        auto stale = std::make_shared<const UpdateRelease>(UpdateRelease{.version = "0.2.4"});
        auto fresh = std::make_shared<const UpdateRelease>(UpdateRelease{.version = "0.2.5"});
        std::weak_ptr<const UpdateRelease> stale_kept = stale;
        const auto first = offers.begin_check();
        std::optional<ResourceId> first_id;
        if (late_first) {
            // Answered before the page starts again: an offer for now, the only one there is.
            auto early = offers.settle(first, stale);
            ASSERT_TRUE(early && *early);
            first_id = **early;
        }
        const auto second = offers.begin_check();
        if (!late_first)
            EXPECT_EQ(offers.settle(first, stale).error(), "check: a newer update check has started");
        auto offered = offers.settle(second, fresh);
        ASSERT_TRUE(offered && *offered);
        EXPECT_EQ(offers.find(**offered)->version, "0.2.5");
        // The offer is also registered as a resource under the same id, holding the very same
        // release object.
        EXPECT_EQ(find_resource(**offered).get(), fresh.get());
        if (first_id) {
            // Settling the newer check removes the earlier offer from both the offers and the
            // resources.
            EXPECT_EQ(offers.find(*first_id), nullptr);
            EXPECT_EQ(find_resource(*first_id), nullptr);
        }
        stale.reset();
        // Once the test drops its own pointer the stale release is freed, so neither the offers
        // nor the resources still hold it.
        EXPECT_TRUE(stale_kept.expired()) << "the late offer is still held";
        fresh.reset();
        // Closing the resource also removes the offer.
        EXPECT_TRUE(close_resource(**offered));
        EXPECT_EQ(offers.find(**offered), nullptr);
    }
}

// A newer check that finds no update settles with nullptr. The result is success with no id, and
// the earlier offer's resource is gone.
TEST(UpdateOffersTest, AnAnswerWithoutUpdateDropsTheOfferOfAnEarlierCheck) {
    UpdateOffers offers;
    auto first = offers.settle(offers.begin_check(), std::make_shared<const UpdateRelease>(UpdateRelease{.version = "1.0.1"}));
    ASSERT_TRUE(first && *first);
    auto none = offers.settle(offers.begin_check(), nullptr);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(find_resource(**first), nullptr);
}

// The built-in values are the first endpoint and the pubkey from the plugin JSON.
// NOOKPANE_UPDATE_ENDPOINT and NOOKPANE_UPDATE_PUBKEY replace them, and the replacement endpoint
// may be loopback http.
TEST(UpdateSettingsTest, BuiltInValuesGiveWayToTheEnvironment) {
    const nlohmann::json plugin = {{"endpoints", {"https://feed.example.org/latest.json"}}, {"pubkey", "KEY"}};
    ::unsetenv("NOOKPANE_UPDATE_ENDPOINT");
    ::unsetenv("NOOKPANE_UPDATE_PUBKEY");
    auto built_in = update_settings(plugin);
    EXPECT_EQ(built_in.endpoint, "https://feed.example.org/latest.json");
    EXPECT_EQ(built_in.pubkey, "KEY");
    ::setenv("NOOKPANE_UPDATE_ENDPOINT", "http://127.0.0.1:9/feed", 1);
    ::setenv("NOOKPANE_UPDATE_PUBKEY", "OTHER", 1);
    // Read once and cleared straight away, so no other test in the process sees the variables.
    auto own = update_settings(plugin);
    ::unsetenv("NOOKPANE_UPDATE_ENDPOINT");
    ::unsetenv("NOOKPANE_UPDATE_PUBKEY");
    EXPECT_EQ(own.endpoint, "http://127.0.0.1:9/feed");
    EXPECT_EQ(own.pubkey, "OTHER");
}

}  // namespace
}  // namespace nookpane::shell::update
