/*
 * Drives plugin commands through dispatch_plugin_command the way a caller would, capturing each
 * answer through a promise inside the send helper. The dispatcher returns whether it claimed a
 * key, and only claimed calls are answered, through the Responder. The tests check three things:
 * which keys are left alone, the exact error texts for bad arguments, and that file and path
 * commands work end to end under a scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "config/capabilities.hpp"
#include "shell/plugins/plugins.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

using Outcome = Responder::Outcome;

// outcome also stays empty when the key was not taken, because send does not wait in that case.
struct Sent {
    bool taken = false;
    std::optional<Outcome> outcome;  // empty when no answer came within five seconds
};

Sent send(const std::string& key, nlohmann::json args, const config::ScopeRules& scopes = {},
          std::optional<RawBytes> payload = std::nullopt) {
    // Shared ownership keeps the promise valid for the responder even after send has given up
    // waiting.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    Invocation call{key, std::move(args), std::move(payload), "main", "nookpane://localhost"};
    Sent sent;
    sent.taken = dispatch_plugin_command(call, Responder::to([promise](Outcome o) { promise->set_value(std::move(o)); }),
                                         scopes);
    // Waiting only on taken calls keeps each untaken key from costing five seconds.
    if (sent.taken && future.wait_for(std::chrono::seconds(5)) == std::future_status::ready) sent.outcome = future.get();
    return sent;
}

// Returns "<no error>" both on success and when no answer came, so a failing comparison still
// prints something readable.
std::string error_of(const Sent& sent) { return sent.outcome && !*sent.outcome ? sent.outcome->error() : "<no error>"; }

// The list mixes plugin commands the dispatcher does not handle, an unknown plugin, a key without
// the "plugin:" prefix, and keys missing a command or plugin name. Each must come back untaken.
TEST(PluginDispatch, KeysNobodyBuildsAreLeftToTheRouter) {
    for (const char* key : {"plugin:tray|new", "plugin:menu|popup", "plugin:image|from_path", "plugin:webview|webview_size",
                            "plugin:fs|lstat", "plugin:fs|create", "plugin:app|register_listener", "plugin:window|maximize",
                            "plugin:nope|x", "install_kind", "plugin:fs", "plugin:|"})
        EXPECT_FALSE(send(key, nlohmann::json::object()).taken) << key;
}

// Type and value problems follow the pattern "invalid args `name` for command `key`: ...". Absent
// keys give "command key missing required key name". Other cases cover checks made after the
// arguments parse: an unknown watch id, characters in an event name, a mutually exclusive flag
// pair, and opener refusals.
TEST(PluginDispatch, ArgumentErrorsUseTheDispatcherTexts) {
    struct Case {
        std::string key;
        nlohmann::json args;
        std::string error;
    } cases[] = {
        {"plugin:fs|read_file", {}, "command plugin:fs|read_file missing required key path"},
        {"plugin:fs|read_file", {{"path", nullptr}},
         "invalid args `path` for command `plugin:fs|read_file`: invalid type: null, expected a string"},
        {"plugin:fs|read_file", {{"path", 5}},
         "invalid args `path` for command `plugin:fs|read_file`: invalid type: integer `5`, expected a string"},
        {"plugin:fs|write_file", {{"path", "/x"}}, "command plugin:fs|write_file missing required key payload"},
        {"plugin:fs|mkdir", {{"path", "/x"}, {"recursive", "yes"}},
         "invalid args `recursive` for command `plugin:fs|mkdir`: invalid type: string \"yes\", expected a boolean"},
        {"plugin:fs|rename", {{"oldPath", "/a"}}, "command plugin:fs|rename missing required key newPath"},
        {"plugin:fs|write_text_file", {{"path", "/x"}, {"contents", "x"}, {"append", true}, {"createNew", true}},
         "invalid args `createNew` for command `plugin:fs|write_text_file`: cannot be combined with append"},
        {"plugin:fs|watch", {{"paths", {"/x"}}, {"onEvent", "__CHANNEL__:x"}},
         "invalid channel value `__CHANNEL__:x`, expected a string in the `__CHANNEL__:ID` format"},
        {"plugin:fs|watch", {{"paths", {"/x"}}, {"onEvent", "__CHANNEL__:1"}, {"delayMs", -5}},
         "invalid args `delayMs` for command `plugin:fs|watch`: invalid value: integer `-5`, expected u64"},
        {"plugin:fs|unwatch", {{"rid", 999999}}, "no watch with id 999999"},
        {"plugin:path|join", {{"paths", {"a", 1}}}, "invalid args `paths` for command `plugin:path|join`: invalid type: integer `1`, expected a string"},
        {"plugin:path|resolve_directory", {{"directory", "nowhere"}}, "unknown base directory: nowhere"},
        {"plugin:event|emit", {{"event", "bad name!"}},
         "invalid event name `bad name!`: only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed"},
        {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, "open_url: not allowed: file:///etc/passwd"},
        {"plugin:opener|open_path", {{"path", "/tmp/a\nb.pdf"}}, "open_path: path contains a control character"},
        {"plugin:opener|open_path", {{"path", "notes/a.pdf"}}, "path must be absolute: notes/a.pdf"},
        {"plugin:opener|reveal_item_in_dir", {{"paths", {"/tmp", "/tmp/\x1b[2Jx"}}},
         "reveal_item_in_dir: path contains a control character"},
        {"plugin:opener|reveal_item_in_dir", {{"paths", {"/nookpane-no-such-file"}}},
         "reveal_item_in_dir: no such file or folder: /nookpane-no-such-file"},
        {"plugin:opener|reveal_item_in_dir", {{"paths", nlohmann::json::array()}},
         "invalid args `paths` for command `plugin:opener|reveal_item_in_dir`: expected at least one path"},
        {"plugin:secrets|get", {}, "command plugin:secrets|get missing required key key"},
    };
    config::ScopeRules opener;
    opener.allow = {{std::nullopt, "https://*"}};
    for (const Case& c : cases) {
        Sent sent = send(c.key, c.args, c.key.starts_with("plugin:opener") ? opener : config::ScopeRules{});
        ASSERT_TRUE(sent.taken) << c.key;
        EXPECT_EQ(error_of(sent), c.error) << c.key << " " << c.args.dump();
    }
}

TEST(PluginDispatch, FilesRoundTripInsideTheScopeOnly) {
    TempTree tree;
    std::filesystem::create_directories(tree.root / "in");
    config::ScopeRules scopes;
    // The allow rule covers only the "in" folder, so a.txt directly under the root lies outside
    // it.
    scopes.allow = {{(tree.root / "in").string() + "/**", std::nullopt}};
    const std::string file = (tree.root / "in/a.txt").string();

    // "héllo" holds a non-ASCII character, so the round trip checks that the text comes back byte
    // for byte.
    Sent wrote = send("plugin:fs|write_text_file", {{"path", file}, {"contents", "héllo"}}, scopes);
    ASSERT_TRUE(wrote.outcome && *wrote.outcome) << error_of(wrote);
    Sent read = send("plugin:fs|read_text_file", {{"path", file}}, scopes);
    ASSERT_TRUE(read.outcome && *read.outcome) << error_of(read);
    // read_text_file answers with the RawBytes alternative rather than a JSON string.
    const auto* bytes = std::get_if<RawBytes>(&**read.outcome);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "héllo");

    // write_file takes its data from the raw payload, not from args: three bytes in gives a
    // three-byte file.
    Sent binary = send("plugin:fs|write_file", {{"path", (tree.root / "in/b.bin").string()}}, scopes, RawBytes{0, 255, 7});
    ASSERT_TRUE(binary.outcome && *binary.outcome) << error_of(binary);
    EXPECT_EQ(std::filesystem::file_size(tree.root / "in/b.bin"), 3u);

    Sent outside = send("plugin:fs|write_text_file", {{"path", (tree.root / "a.txt").string()}, {"contents", "x"}}, scopes);
    EXPECT_EQ(error_of(outside), "forbidden path: " + (tree.root / "a.txt").string() + " is outside the allowed folders");
    // The refused write must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(tree.root / "a.txt"));

    // join drops the trailing slash and applies "..", so "/a", "b/" and "../c" give "/a/c". No
    // scope is needed for it.
    Sent joined = send("plugin:path|join", {{"paths", {"/a", "b/", "../c"}}});
    ASSERT_TRUE(joined.outcome && *joined.outcome);
    EXPECT_EQ(std::get<nlohmann::json>(**joined.outcome), "/a/c");
}

}  // namespace
}  // namespace nookpane::shell
