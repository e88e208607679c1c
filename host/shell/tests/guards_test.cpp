// Inputs that must not stop the program: deep JSON, a worker job that throws, a file larger than memory, a
// page that keeps crashing; and a refused temp folder that says why.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "config/capabilities.hpp"
#include "shell/bridge.hpp"
#include "shell/crash_policy.hpp"
#include "shell/plugins/fs.hpp"
#include "shell/plugins/path.hpp"
#include "shell/plugins/plugins.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

using namespace std::chrono_literals;

// The input is 100,000 opening brackets followed by as many closing ones. The test name and the
// expected text both say the depth check rejects it before parsing. The 600-deep payload inside an
// object shows that the count runs through object and array nesting together.
TEST(BoundedJson, NestingPastTheLimitIsRefusedBeforeParsing) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto refused = parse_json_bounded(deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "nested too deeply (more than 512 levels)");
    auto object = parse_json_bounded("{\"event\":\"x\",\"payload\":" + std::string(600, '[') + std::string(600, ']') + "}");
    EXPECT_FALSE(object);

    // At the limit, and brackets inside strings (escaped quotes included) do not count.
    EXPECT_TRUE(parse_json_bounded(std::string(512, '[') + std::string(512, ']')));
    // The string value holds 1000 '[' characters, then an escaped quote, then two more '['. A
    // counter that ignored string context, or took \" as the string's end, would count far past
    // 512 levels. The decoded value is 1000 + 1 + 2 = 1003 characters.
    auto text = parse_json_bounded("{\"a\":\"" + std::string(1000, '[') + "\\\"[[\"}");
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)["a"].get<std::string>().size(), 1003u);
    // A truncated object must also fail, so the bounded parse still reports ordinary syntax
    // errors.
    EXPECT_FALSE(parse_json_bounded("{\"a\":"));
}

// The expected error is the command key given to run_blocking_for, then " failed: ", then the
// exception's description. This shows how a thrown job becomes an error answer for the caller.
TEST(WorkerGuard, AJobThatThrowsAnswersAnErrorAndThePoolGoesOn) {
    auto promise = std::make_shared<std::promise<Responder::Outcome>>();
    auto future = promise->get_future();
    Responder reply = Responder::to([promise](Responder::Outcome o) { promise->set_value(std::move(o)); });
    run_blocking_for(reply, "plugin:fs|read_file", [] { throw std::bad_alloc(); });
    // The five-second limit turns a job that never answers into a test failure rather than a hang.
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    auto outcome = future.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "plugin:fs|read_file failed: std::bad_alloc");

    // Bare jobs that throw end quietly too; every worker is still there afterwards.
    for (int i = 0; i < 32; ++i) run_blocking([] { throw std::runtime_error("boom"); });
    auto after = std::make_shared<std::promise<void>>();
    run_blocking([after] { after->set_value(); });
    EXPECT_EQ(after->get_future().wait_for(5s), std::future_status::ready);
}

TEST(WorkerGuard, WholeFileReadsPastTheLimitAreRefused) {
    TempTree tree;
    const auto big = tree.root / "big.bin";
    std::ofstream(big).flush();
    // Resizing makes the file one byte larger than fsplugin::kMaxWholeFileRead without writing any
    // contents, so only the size check can refuse it. The expected text gives that limit as
    // 1073741824 bytes.
    std::filesystem::resize_file(big, fsplugin::kMaxWholeFileRead + 1);  // sparse: no room taken on disk
    config::ScopeRules scopes;
    // The allow rule covers everything under the temporary tree, so the scope check passes and the
    // size limit is what refuses the read.
    scopes.allow = {{tree.root.string() + "/**", std::nullopt}};

    auto promise = std::make_shared<std::promise<Responder::Outcome>>();
    auto future = promise->get_future();
    Invocation call{"plugin:fs|read_file", {{"path", big.string()}}, std::nullopt, "main", "nookpane://localhost"};
    ASSERT_TRUE(dispatch_plugin_command(
        call, Responder::to([promise](Responder::Outcome o) { promise->set_value(std::move(o)); }), scopes));
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    auto outcome = future.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "read file " + big.string() + ": too large to read whole (more than 1073741824 bytes)");
}

// Each step is a crash time after t0 plus the expected answer. recent is the history that
// on_web_process_crash reads and updates, so the steps depend on running in order. Pauses double
// from 500 ms for each crash still counted, and the fourth crash within a minute gives up. At 66 s
// the crashes at 0, 2 and 5 s have dropped out, but the 9 s crash still counts, so two crashes
// give 1000 ms. At 200 s only one crash is left, giving 500 ms.
TEST(CrashBackOff, ReloadsWaitLongerEachTimeThenStop) {
    std::deque<std::chrono::steady_clock::time_point> recent;
    const auto t0 = std::chrono::steady_clock::now();
    struct Step {
        std::chrono::milliseconds at;
        bool give_up;
        std::chrono::milliseconds pause;
    };
    const Step steps[] = {
        {0ms, false, 500ms}, {2s, false, 1000ms}, {5s, false, 2000ms}, {9s, true, 0ms},
        // Crashes more than a minute old no longer count.
        {66s, false, 1000ms},
        {200s, false, 500ms},
    };
    for (const Step& s : steps) {
        const CrashAction action = on_web_process_crash(recent, t0 + s.at);
        EXPECT_EQ(action.give_up, s.give_up) << s.at.count();
        if (!s.give_up) EXPECT_EQ(action.pause, s.pause) << s.at.count();
    }
}

// While temp_refusal is set, resolve_directory returns it word for word. Once it is cleared, the
// generic "no temp folder" error comes back instead.
TEST(TempFolder, ARefusedFolderSaysWhy) {
    PathVariables vars;
    vars.temp_refusal = "temp folder /tmp/nookpane-1000: is a symbolic link";
    auto temp = pathplugin::resolve_directory("temp", vars);
    ASSERT_FALSE(temp);
    EXPECT_EQ(temp.error(), vars.temp_refusal);
    vars.temp_refusal.clear();
    EXPECT_EQ(pathplugin::resolve_directory("temp", vars).error(), "no temp folder on this system");
}

}  // namespace
}  // namespace nookpane::shell
