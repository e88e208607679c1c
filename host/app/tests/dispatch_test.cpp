/*
 * Exercises the command dispatcher from the test side: each test fills a CommandBodies table with
 * lambdas, feeds a shell::Invocation to app::dispatch_command and inspects the Outcome handed to
 * the reply callback. The Dispatcher fixture sends blocking work into ManualPool, so a call can be
 * checked once at the moment dispatch_command returns and again after the queued jobs are drained.
 * The tests cover exact name matching, duplicate registration, argument-decoding failure texts,
 * the JSON or bytes form of replies, body errors and throws, and which commands answer
 * synchronously. The last two tests switch to detached threads to check one reply per call and
 * agent write order.
 */
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/dispatch.hpp"

using namespace nookpane;
using nlohmann::json;

namespace {

// Blocking work queued here runs only when the test says so, so "answered after the dispatcher returned" is
// something the test can see.
struct ManualPool {
    // Jobs stay queued until drain() runs them in FIFO order; nothing pushed here runs on its own.
    std::deque<std::function<void()>> jobs;
    // Runs until the queue is empty, so a job that queues more work, such as one passing through
    // the serial lane, has that work run in this same loop.
    void drain() {
        while (!jobs.empty()) {
            // The job is moved out and popped before it runs, so a job that pushes new jobs while
            // running leaves the deque consistent.
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

// Records what the reply callback received: count exposes a callback fired more than once, and
// outcome keeps only the last value.
struct Answer {
    int count = 0;
    std::optional<app::Outcome> outcome;

    // Gives the failure text only for a present, failed outcome; a missing or successful one
    // yields a marker, so a mismatch is readable in test output.
    std::string error() const { return outcome && !*outcome ? outcome->error() : "<no error>"; }
    std::string json_text() const {
        // Putting the error text inside the marker means an EXPECT_EQ against JSON text prints the
        // failure that came instead.
        if (!outcome || !*outcome) return "<no json: " + error() + ">";
        return std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                // A bytes reply has no JSON form, so it is reduced to a fixed marker; every other
                // alternative is dumped as compact JSON.
                if constexpr (std::is_same_v<T, shell::RawBytes>) return "<bytes>";
                else return v.dump();
            },
            **outcome);
    }
};

// Holds the bodies, the manual pool and a runtime wired to that pool; tests assign lambdas into
// bodies before calling.
struct Dispatcher {
    app::CommandBodies bodies;
    ManualPool pool;
    app::DispatchRuntime runtime;

    Dispatcher() {
        // The lambda captures this, so the fixture has to stay at its address after construction
        // for queued jobs to reach its pool.
        runtime.run_blocking = [this](std::function<void()> job) { pool.jobs.push_back(std::move(job)); };
        // The agent write lane is built on the same run_blocking, so serialized writes also wait
        // in the manual pool until it is drained.
        runtime.agent_write_lane = std::make_shared<app::SerialLane>(runtime.run_blocking);
    }

    // Dispatches one call; returns whether it was taken and the answer seen before and after draining the pool.
    struct Result {
        bool handled;
        // True only if the callback fired inside dispatch_command itself, before any pooled job
        // ran.
        bool answered_at_return;
        std::shared_ptr<Answer> answer;
    };
    // The answer is shared because the callback may run after dispatch_command returns, from a job
    // in the pool.
    Result call(const std::string& name, json args = json::object(), std::optional<shell::RawBytes> payload = {}) {
        auto answer = std::make_shared<Answer>();
        shell::Invocation inv;
        inv.key = name;
        inv.args = std::move(args);
        inv.payload = std::move(payload);
        bool handled = app::dispatch_command(bodies, runtime, std::move(inv), [answer](app::Outcome o) {
            ++answer->count;
            answer->outcome = std::move(o);
        });
        // Sampled before draining; this is what separates synchronous answers from ones deferred
        // to blocking work.
        bool at_return = answer->count > 0;
        // Draining runs the deferred bodies and their replies, so the returned count reflects the
        // whole call.
        pool.drain();
        return {handled, at_return, answer};
    }
};

// names() must equal the sorted list exactly, which shows no command is missing or extra and that
// names() comes back sorted.
TEST(CommandNames, MatchExactlyByBytes) {
    const std::vector<std::string> names = {
        "install_kind", "open_external_url", "perf_save_report", "begin_window_drag", "get_file_icon",
        "set_clipboard_text", "get_clipboard_text", "set_clipboard_files", "get_clipboard_files",
        "set_clipboard_png", "get_clipboard_png", "claim_clipboard_image", "submit_clipboard_png",
        "cancel_clipboard_image", "board_zip_save", "board_zip_index", "board_zip_asset", "design_thumbnail",
        "rasterize_image_file", "fetch_url_bytes", "fetch_url_text", "cancel_url_fetch", "ai_chat_completions",
        "ai_chat_completions_stream", "agent_launch_defaults", "agent_session_open", "agent_session_write",
        "agent_session_kill", "agent_session_logs", "agent_session_read"};
    shell::CommandRegistry registry;
    // Registration succeeds even with every body slot empty; only names are involved here.
    ASSERT_TRUE(add_app_commands(registry, std::make_shared<const app::CommandBodies>(), {}));
    const std::set<std::string> sorted(names.begin(), names.end());
    EXPECT_EQ(registry.names(), std::vector<std::string>(sorted.begin(), sorted.end()));
    for (const auto& name : names) EXPECT_TRUE(app::is_app_command(name)) << name;

    // Near misses (other letter case, an extra or missing trailing character, leading space,
    // newline, empty, a plug-in style name) must all miss, so matching is exact on bytes with no
    // trimming or prefix matching.
    for (std::string name : {"install_kindx", "Install_kind", "install_kin", " install_kind", "install_kind\n",
                             "", "plugin:fs|read_file", "ai_chat_completions_strea", "agent_session_writes__",
                             "xxxxxxxxxxxxxxxxxxxxxxxx", "ai_chat_completions_streamx"}) {
        EXPECT_FALSE(app::is_app_command(name)) << '"' << name << '"';
        EXPECT_EQ(registry.find(name), nullptr) << '"' << name << '"';
    }
}

// The plug-in name does not clash with the app commands, but registering the app commands a second
// time into the same registry fails.
TEST(CommandNames, ANameRegisteredTwiceIsAStartUpError) {
    shell::CommandRegistry registry;
    ASSERT_TRUE(registry.add("plugin:fs|read_file", {}));
    auto again = add_app_commands(registry, std::make_shared<const app::CommandBodies>(), {});
    EXPECT_TRUE(again);  // no overlap with the plug-in name
    auto twice = add_app_commands(registry, std::make_shared<const app::CommandBodies>(), {});
    ASSERT_FALSE(twice);
    // The failure text names the clashing command.
    EXPECT_EQ(twice.error(), "duplicate command name: install_kind");
}

// A name outside the table makes dispatch_command return false and the callback is never invoked.
TEST(CommandNames, UnknownNameIsNotTakenAndNotAnswered) {
    Dispatcher d;
    auto r = d.call("install_kindx");
    EXPECT_FALSE(r.handled);
    EXPECT_EQ(r.answer->count, 0);
}

struct ErrorCase {
    const char* name;
    json args;
    std::string expected;
};

// Each case gets a fresh Dispatcher with no bodies set, and each must be handled and answered
// exactly once with the exact decoding text.
TEST(CommandArguments, DecodingFailuresUseTheReaderTexts) {
    // Worked edges: -1 is an integer outside u64, so it is an invalid value, while 1.5 and 2^64
    // (parsed as a double, shown as 18446744073709552000.0) are invalid types. 4294967296 is one
    // past the u32 range. Null args, an array, or a key spelled with a capital letter all count as
    // the key missing. A channel string needs an id after `__CHANNEL__:`, and `1x` is refused.
    // Each env entry must have exactly two elements.
    const std::vector<ErrorCase> cases = {
        {"open_external_url", {{"url", "https://a.example"}, {"newTab", "x"}},
         "invalid args `newTab` for command `open_external_url`: invalid type: string \"x\", expected a boolean"},
        {"open_external_url", {{"url", 5}},
         "invalid args `url` for command `open_external_url`: invalid type: integer `5`, expected a string"},
        {"cancel_clipboard_image", {{"generation", -1}},
         "invalid args `generation` for command `cancel_clipboard_image`: invalid value: integer `-1`, expected u64"},
        {"cancel_clipboard_image", {{"generation", 1.5}},
         "invalid args `generation` for command `cancel_clipboard_image`: invalid type: floating point `1.5`, "
         "expected u64"},
        {"cancel_clipboard_image", json::parse(R"({"generation":18446744073709551616})"),
         "invalid args `generation` for command `cancel_clipboard_image`: invalid type: floating point "
         "`18446744073709552000.0`, expected u64"},
        {"cancel_clipboard_image", {{"generation", "1"}},
         "invalid args `generation` for command `cancel_clipboard_image`: invalid type: string \"1\", expected u64"},
        {"cancel_clipboard_image", {{"generation", nullptr}},
         "invalid args `generation` for command `cancel_clipboard_image`: invalid type: null, expected u64"},
        {"design_thumbnail", {{"path", "/a.psd"}, {"maxEdge", 4294967296ull}},
         "invalid args `maxEdge` for command `design_thumbnail`: invalid value: integer `4294967296`, expected u32"},
        {"design_thumbnail", {{"path", "/a.psd"}, {"maxEdge", -1}},
         "invalid args `maxEdge` for command `design_thumbnail`: invalid value: integer `-1`, expected u32"},
        {"set_clipboard_text", json::object(), "command set_clipboard_text missing required key text"},
        {"set_clipboard_text", nullptr, "command set_clipboard_text missing required key text"},
        {"set_clipboard_text", json::array({"x"}), "command set_clipboard_text missing required key text"},
        {"set_clipboard_text", {{"Text", "x"}}, "command set_clipboard_text missing required key text"},
        {"set_clipboard_files", {{"paths", {"/a", 2}}},
         "invalid args `paths` for command `set_clipboard_files`: invalid type: integer `2`, expected a string"},
        {"set_clipboard_files", {{"paths", "/a"}},
         "invalid args `paths` for command `set_clipboard_files`: invalid type: string \"/a\", expected a sequence"},
        // Arguments are decoded in table order: the first failure is the one answered.
        {"board_zip_save", {{"source", 1}}, "invalid args `source` for command `board_zip_save`: invalid type: "
                                            "integer `1`, expected a string"},
        {"board_zip_save", {{"source", "/a"}, {"scene", "{}"}}, "command board_zip_save missing required key target"},
        {"board_zip_save",
         {{"source", "/a"}, {"target", "/a"}, {"scene", "{}"}, {"meta", "{}"}, {"manifest", "{}"},
          {"assets", {{{"name", "assets/x.png"}}}}, {"removed", json::array()}},
         "invalid args `assets` for command `board_zip_save`: missing field `path`"},
        {"ai_chat_completions", {{"request", "x"}},
         "invalid args `request` for command `ai_chat_completions`: invalid type: string \"x\", expected struct "
         "AiChatRequest"},
        {"ai_chat_completions", {{"request", {{"url", "u"}, {"apiKey", true}, {"bodyJson", "{}"}}}},
         "invalid args `request` for command `ai_chat_completions`: invalid type: boolean `true`, expected a string"},
        {"agent_session_open",
         {{"id", "a"}, {"program", "p"}, {"args", json::array()}, {"onLine", "abc"}},
         "invalid channel value `abc`, expected a string in the `__CHANNEL__:ID` format"},
        {"agent_session_open",
         {{"id", "a"}, {"program", "p"}, {"args", json::array()}, {"onLine", "__CHANNEL__:"}},
         "invalid channel value `__CHANNEL__:`, expected a string in the `__CHANNEL__:ID` format"},
        {"agent_session_open",
         {{"id", "a"}, {"program", "p"}, {"args", json::array()}, {"onLine", "__CHANNEL__:1x"}},
         "invalid channel value `__CHANNEL__:1x`, expected a string in the `__CHANNEL__:ID` format"},
        {"agent_session_open",
         {{"id", "a"}, {"program", "p"}, {"args", json::array()}, {"onLine", 7}},
         "invalid args `onLine` for command `agent_session_open`: invalid type: integer `7`, expected a string"},
        {"agent_session_open",
         {{"id", "a"}, {"program", "p"}, {"args", json::array()}, {"env", {{"K"}}}, {"onLine", "__CHANNEL__:1"}},
         "invalid args `env` for command `agent_session_open`: invalid length 1, expected a tuple of size 2"},
        {"agent_session_open",
         {{"id", "a"}, {"program", "p"}, {"args", json::array()}, {"env", {{"K", "V", "W"}}},
          {"onLine", "__CHANNEL__:1"}},
         "invalid args `env` for command `agent_session_open`: invalid length 3, expected fewer elements in array"},
        {"agent_session_open", {{"id", "a"}, {"program", "p"}, {"args", json::array()}},
         "command agent_session_open missing required key onLine"},
        {"ai_chat_completions_stream",
         {{"request", {{"url", "u"}, {"apiKey", ""}, {"bodyJson", "{}"}}}, {"onEvent", "nope"}},
         "invalid channel value `nope`, expected a string in the `__CHANNEL__:ID` format"},
        {"board_zip_index", json::object(), "command board_zip_index missing required key path"},
    };
    for (const auto& c : cases) {
        Dispatcher d;
        auto r = d.call(c.name, c.args);
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.answer->count, 1) << c.name;
        // The case name and args dump are streamed on failure, so a mismatch points at its row.
        EXPECT_EQ(r.answer->error(), c.expected) << c.name << " " << c.args.dump();
    }
}

// A raw bytes payload cannot supply JSON keys, so a command that needs one fails and names the
// key. install_kind takes no arguments, so it still runs its body.
TEST(CommandArguments, ABytesPayloadHasNoKeysToGive) {
    Dispatcher d;
    d.bodies.install_kind = [] { return std::string("portable"); };
    auto r = d.call("set_clipboard_text", {{"text", "x"}}, shell::RawBytes{1, 2, 3});
    EXPECT_EQ(r.answer->error(),
              "command set_clipboard_text expected a value for key text but the IPC call used a bytes payload");
    // A command without arguments does not look at the payload.
    EXPECT_EQ(d.call("install_kind", json::object(), shell::RawBytes{1}).answer->json_text(), "\"portable\"");
}

// Bodies record what they receive, checking the decoded values and the defaults given for omitted
// or null optional keys.
TEST(CommandArguments, ValuesReachTheBody) {
    Dispatcher d;
    std::vector<std::uint64_t> generations;
    d.bodies.cancel_clipboard_image = [&](std::uint64_t g) -> app::Unit {
        generations.push_back(g);
        return {};
    };
    std::vector<bool> tabs;
    d.bodies.open_external_url = [&](const std::string&, bool new_tab) -> app::Unit {
        tabs.push_back(new_tab);
        return {};
    };
    std::vector<std::optional<std::uint32_t>> edges;
    d.bodies.design_thumbnail = [&](const std::string&, std::optional<std::uint32_t> edge)
        -> app::CommandResult<std::optional<imaging::DesignThumbnail>> {
        edges.push_back(edge);
        return imaging::DesignThumbnail{"/t/p.png", 3, 4, "psd"};
    };
    std::optional<agents::AgentOpenArgs> opened;
    d.bodies.agent_session_open = [&](const agents::AgentOpenArgs& a) -> app::Unit {
        opened = a;
        return {};
    };

    // A Unit reply is serialized as JSON null.
    EXPECT_EQ(d.call("cancel_clipboard_image", {{"generation", 0}}).answer->json_text(), "null");
    // UINT64_MAX still decodes as an integer and reaches the body.
    d.call("cancel_clipboard_image", json::parse(R"({"generation":18446744073709551615})"));
    // Even a whole-valued float such as 5.0 is refused, so only JSON integers pass; neither
    // refused call reaches the body, leaving exactly two generations.
    EXPECT_EQ(d.call("cancel_clipboard_image", {{"generation", 5.0}}).answer->error(),
              "invalid args `generation` for command `cancel_clipboard_image`: invalid type: floating point `5.0`, "
              "expected u64");
    EXPECT_EQ(d.call("cancel_clipboard_image", {{"generation", -0.25}}).answer->error(),
              "invalid args `generation` for command `cancel_clipboard_image`: invalid type: floating point `-0.25`, "
              "expected u64");
    EXPECT_EQ(generations, (std::vector<std::uint64_t>{0, UINT64_MAX}));

    // newTab omitted, null or false all give false, and an unknown extra key is ignored rather
    // than rejected; only the last call yields true.
    d.call("open_external_url", {{"url", "u"}});
    d.call("open_external_url", {{"url", "u"}, {"newTab", nullptr}});
    d.call("open_external_url", {{"url", "u"}, {"newTab", false}});
    d.call("open_external_url", {{"url", "u"}, {"newTab", true}, {"ignored", 1}});
    EXPECT_EQ(tabs, (std::vector<bool>{false, false, false, true}));

    // The thumbnail reply uses snake_case field names in struct order, unlike the camelCase
    // argument key maxEdge.
    EXPECT_EQ(d.call("design_thumbnail", {{"path", "p"}}).answer->json_text(),
              R"({"png_path":"/t/p.png","width":3,"height":4,"kind":"psd"})");
    d.call("design_thumbnail", {{"path", "p"}, {"maxEdge", 4294967295u}});
    d.call("design_thumbnail", {{"path", "p"}, {"maxEdge", nullptr}});
    // Omitted and null maxEdge both arrive as nullopt; the u32 maximum passes through unchanged.
    EXPECT_EQ(edges, (std::vector<std::optional<std::uint32_t>>{std::nullopt, 4294967295u, std::nullopt}));

    // The channel string `__CHANNEL__:42` decodes to channel id 42, an omitted cwd stays empty,
    // and env arrives as key/value pairs.
    d.call("agent_session_open", {{"id", "a1"},
                                  {"program", "node"},
                                  {"args", {"x.js"}},
                                  {"env", json::array({json::array({"K", "V"})})},
                                  {"onLine", "__CHANNEL__:42"}});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->on_line.id(), 42u);
    EXPECT_EQ(opened->args, std::vector<std::string>{"x.js"});
    EXPECT_FALSE(opened->cwd);
    ASSERT_TRUE(opened->env);
    EXPECT_EQ(opened->env->at(0), (std::pair<std::string, std::string>{"K", "V"}));
}

TEST(CommandReplies, FormsFollowTheCommand) {
    Dispatcher d;
    d.bodies.board_zip_index = [](const std::string&) -> app::CommandResult<board::BoardIndex> {
        return board::BoardIndex{"{\"m\":1}", "é", "{}", {{"assets/a.png", "a", ".png", 3, 7}}, true};
    };
    d.bodies.get_file_icon = [](const std::string&) -> app::CommandResult<shell::RawBytes> {
        return shell::RawBytes{137, 80, 0, 255};
    };
    d.bodies.get_clipboard_png = []() -> app::CommandResult<shell::RawBytes> { return shell::RawBytes{}; };
    d.bodies.agent_launch_defaults = []() -> app::CommandResult<agents::AgentLaunchDefaults> {
        return agents::AgentLaunchDefaults{"dsh", {"--profile", "acp"}, {{"ELECTRON_RUN_AS_NODE", "1"}}, {}};
    };
    d.bodies.claim_clipboard_image = []() -> app::CommandResult<std::uint64_t> { return 7; };
    d.bodies.get_clipboard_files = []() -> app::CommandResult<std::vector<std::string>> {
        return std::vector<std::string>{};
    };

    // Keys keep the struct's field order, and the non-ASCII meta text comes out as UTF-8 rather
    // than escaped.
    EXPECT_EQ(d.call("board_zip_index", {{"path", "/b"}}).answer->json_text(),
              R"({"manifest":"{\"m\":1}","meta":"é","scene":"{}","assets":[{"name":"assets/a.png","id":"a",)"
              R"("ext":".png","size":3,"crc":7}],"has_history":true})");
    // get_file_icon and get_clipboard_png both return RawBytes, yet only the first becomes a JSON
    // number array, so the reply form is fixed per command rather than by the body's type.
    EXPECT_EQ(d.call("get_file_icon", {{"path", "/x"}}).answer->json_text(), "[137,80,0,255]");
    // An empty byte vector is still a success, not an error.
    auto png = d.call("get_clipboard_png").answer;
    ASSERT_TRUE(png->outcome && *png->outcome);
    EXPECT_TRUE(std::holds_alternative<shell::RawBytes>(**png->outcome));
    // An empty optional cwd is written as null.
    EXPECT_EQ(d.call("agent_launch_defaults").answer->json_text(),
              R"({"program":"dsh","args":["--profile","acp"],"env":[["ELECTRON_RUN_AS_NODE","1"]],"cwd":null})");
    EXPECT_EQ(d.call("claim_clipboard_image").answer->json_text(), "7");
    EXPECT_EQ(d.call("get_clipboard_files").answer->json_text(), "[]");
}

// A body's unexpected text is passed through as-is. An empty slot answers `<name>: not available
// yet`, but only after its arguments decode, so a missing key still takes precedence.
TEST(CommandReplies, BodyErrorsAndEmptySlotsArePlainTexts) {
    Dispatcher d;
    d.bodies.board_zip_index = [](const std::string& p) -> app::CommandResult<board::BoardIndex> {
        return std::unexpected("zip open: " + p + ": not a zip");
    };
    EXPECT_EQ(d.call("board_zip_index", {{"path", "/b"}}).answer->error(), "zip open: /b: not a zip");
    EXPECT_EQ(d.call("install_kind").answer->error(), "install_kind: not available yet");
    EXPECT_EQ(d.call("fetch_url_text", {{"url", "http://a"}}).answer->error(), "fetch_url_text: not available yet");
    // Arguments are still checked first.
    EXPECT_EQ(d.call("fetch_url_text").answer->error(), "command fetch_url_text missing required key url");
}

// An exception thrown by a body becomes a failure text with a per-command prefix; a throw of a
// non-exception type such as an int gives `unknown failure`.
TEST(CommandReplies, AThrowingBodyAnswersAFailureText) {
    Dispatcher d;
    d.bodies.board_zip_save = [](const app::BoardSaveArgs&) -> app::CommandResult<board::BoardSaveResult> {
        throw std::runtime_error("boom");
    };
    d.bodies.fetch_url_bytes = [](const net::FetchArgs&) -> app::CommandResult<shell::RawBytes> { throw 42; };
    d.bodies.install_kind = []() -> app::CommandResult<std::string> { throw std::runtime_error("bad"); };
    const json save = {{"source", ""}, {"target", "/t"}, {"scene", "{}"}, {"meta", "{}"}, {"manifest", "{}"},
                       {"assets", json::array()}, {"removed", json::array()}};
    // An empty source still decodes, so the throw is what answers.
    EXPECT_EQ(d.call("board_zip_save", save).answer->error(), "board save task failed: boom");
    EXPECT_EQ(d.call("fetch_url_bytes", {{"url", "http://a"}}).answer->error(), "fetch task failed: unknown failure");
    EXPECT_EQ(d.call("install_kind").answer->error(), "install_kind failed: bad");
}

// Synchronous commands answer before dispatch_command returns, argument errors included.
// board_zip_index answers even its decoding failure only after the drain. ai_chat_completions
// defers its body but reports an argument error at once. Every body slot is empty here, so
// deferred calls answer with the not-available text.
TEST(CommandKinds, OnlySynchronousCommandsAnswerBeforeReturning) {
    struct KindCase {
        const char* name;
        json args;
        bool answered_at_return;
    };
    const json request = {{"url", "u"}, {"apiKey", ""}, {"bodyJson", "{}"}};
    const std::vector<KindCase> cases = {
        {"install_kind", json::object(), true},
        {"set_clipboard_text", json::object(), true},                    // argument error of a sync command
        {"board_zip_index", json::object(), false},                      // argument error of an async command
        {"board_zip_index", {{"path", "/b"}}, false},
        {"submit_clipboard_png", {{"generation", 1}, {"path", "/p"}}, false},
        {"ai_chat_completions", {{"request", request}}, false},          // may wait on the network
        {"ai_chat_completions", json::object(), true},                   // its argument error comes at once
        {"get_clipboard_text", json::object(), false},
        {"agent_session_write", {{"id", "a"}, {"data", "x"}}, false},
    };
    for (const auto& c : cases) {
        Dispatcher d;
        auto r = d.call(c.name, c.args);
        EXPECT_EQ(r.answered_at_return, c.answered_at_return) << c.name << " " << c.args.dump();
        // Whether immediate or deferred, each call is answered exactly once by the end of the
        // drain.
        EXPECT_EQ(r.answer->count, 1) << c.name;
    }
}

// A pool of real threads for the concurrency tests.
app::DispatchRuntime threaded_runtime() {
    app::DispatchRuntime runtime;
    // Each job gets its own detached thread, so jobs run concurrently and in no set order; agent
    // write order has to come from the serial lane.
    runtime.run_blocking = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    runtime.agent_write_lane = std::make_shared<app::SerialLane>(runtime.run_blocking);
    return runtime;
}

// Fifty fetches on real threads finish out of order, and every reply must land once, at its own
// index, carrying its own url.
TEST(CommandConcurrency, ConcurrentAsyncCallsEachGetOneReply) {
    app::CommandBodies bodies;
    bodies.fetch_url_text = [](const net::FetchArgs& a) -> app::CommandResult<std::string> {
        // The url is a plain number here, so the delay is i % 7 ms, for example 3 ms for call 10.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a.url) % 7));
        return a.url;
    };
    auto runtime = threaded_runtime();
    constexpr int kCalls = 50;
    std::mutex mutex;
    std::vector<int> counts(kCalls, 0);
    std::vector<std::string> texts(kCalls);
    std::atomic<int> done{0};
    std::promise<void> all;
    for (int i = 0; i < kCalls; ++i) {
        shell::Invocation inv;
        inv.key = "fetch_url_text";
        inv.args = {{"url", std::to_string(i)}};
        // i is captured by value because callbacks run on other threads after the loop has moved
        // on; the shared vectors are guarded by mutex.
        app::dispatch_command(bodies, runtime, std::move(inv), [&, i](app::Outcome o) {
            {
                std::lock_guard lock(mutex);
                ++counts[i];
                texts[i] = o ? std::get<json>(*o).get<std::string>() : o.error();
            }
            // Only the callback that brings done to kCalls sets the promise, so it is set once.
            if (++done == kCalls) all.set_value();
        });
    }
    // The 20 s bound turns a lost reply into a failure instead of a hang.
    ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second answer would land here
    std::lock_guard lock(mutex);
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(counts[i], 1) << i;
        EXPECT_EQ(texts[i], std::to_string(i));
    }
}

// Writes whose text has a length divisible by 3 (100 through 299) sleep 200 µs, yet the collected
// text must still read 0, through 299, in call order. One thread per job would not keep that
// order, so it has to come from the serial lane.
TEST(CommandConcurrency, AgentWritesKeepTheirCallOrder) {
    app::CommandBodies bodies;
    std::mutex mutex;
    std::string written;
    bodies.agent_session_write = [&](const std::string&, const std::string& data) -> app::Unit {
        if (data.size() % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(mutex);
        written += data + ",";
        return {};
    };
    auto runtime = threaded_runtime();
    constexpr int kWrites = 300;
    std::atomic<int> done{0};
    std::promise<void> all;
    std::string expected;
    for (int i = 0; i < kWrites; ++i) {
        expected += std::to_string(i) + ",";
        shell::Invocation inv;
        inv.key = "agent_session_write";
        inv.args = {{"id", "a"}, {"data", std::to_string(i)}};
        // The outcome is ignored; only completion is counted, and the order of written text is
        // what gets checked.
        app::dispatch_command(bodies, runtime, std::move(inv), [&](app::Outcome) {
            if (++done == kWrites) all.set_value();
        });
    }
    ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(written, expected);
}

}  // namespace
