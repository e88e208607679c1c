/*
 * Tests agent sessions end to end, with /bin/sh scripts standing in as agents. Lines gathers every
 * AgentLine the session threads send into a shared box and lets a test wait on a condition
 * variable until a stream holds enough lines. The tests cover argument checks made before
 * spawning, line splitting and per-stream UTF-8 failure, working folder and environment rules, and
 * keeping the host's heap tunable away from the agent. They also cover writing, killing and
 * reusing ids, and closing every session when the registry is destroyed.
 */
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agents/agent_io.hpp"
#include "shell/web_process_heap.hpp"
#include "tests/saved_variable.hpp"
#include "tests/temp_tree.hpp"

namespace {

using namespace nookpane::agents;
using namespace std::chrono_literals;

// Collects what a session's threads send, as the page's channel would receive it. The threads are detached and
// may outlive a test, so they share the collection rather than point into the test's frame.
class Lines {
public:
    // The sink captures the shared_ptr by value, so a detached thread can still append after this
    // Lines is gone.
    LineSink sink() {
        return [box = box_](const AgentLine& line) {
            std::lock_guard lock(box->mutex);
            box->got.push_back(line);
            // notify_all wakes every waiter after each line, and each waiter rechecks the count of
            // its own stream.
            box->changed.notify_all();
        };
    }
    std::vector<AgentLine> all() {
        std::lock_guard lock(box_->mutex);
        return box_->got;
    }
    void wait_exit(std::chrono::milliseconds limit = 10s) { wait_lines("exit", 1, limit); }
    std::vector<std::string> of(const std::string& stream) {
        std::lock_guard lock(box_->mutex);
        return lines_of(stream);
    }
    // Waits until a stream has `count` lines (exit lines and output lines come from different threads).
    std::vector<std::string> wait_lines(const std::string& stream, std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(box_->mutex);
        // wait_for with a predicate returns on the count or on timeout; either way the lines so
        // far are returned and the test's EXPECT decides.
        box_->changed.wait_for(lock, limit, [&] { return lines_of(stream).size() >= count; });
        return lines_of(stream);
    }

private:
    struct Box {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<AgentLine> got;
    };
    // Called with the mutex held; it filters the whole history each time, which keeps lines in
    // arrival order.
    std::vector<std::string> lines_of(const std::string& stream) const {
        std::vector<std::string> out;
        for (const auto& l : box_->got)
            if (l.stream == stream) out.push_back(l.line);
        return out;
    }
    std::shared_ptr<Box> box_ = std::make_shared<Box>();
};

// Runs the script with sh -c; all other fields keep their defaults.
AgentOpenArgs shell_agent(const std::string& id, const std::string& script) {
    AgentOpenArgs a;
    a.id = id;
    a.program = "/bin/sh";
    a.args = {"-c", script};
    return a;
}

TEST(AgentOpen, RefusesBadArgumentsBeforeStartingAnything) {
    AgentState state;
    Lines lines;
    auto many = [](std::size_t n, std::size_t len) { return std::vector<std::string>(n, std::string(len, 'x')); };
    struct Case {
        std::string id, program;
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    std::string accented;
    for (int i = 0; i < 2049; ++i) accented += "é";  // 4,098 bytes in 2,049 characters
    // Limits these cases pin: 64 arguments of 4,096 bytes pass, while a 65th argument or a 4,097th
    // byte fails. Length counts bytes, so 2,049 two-byte characters fail. An id of only
    // whitespace, ideographic space included, counts as empty.
    const std::vector<Case> cases = {
        {" \t\u3000", "/bin/true", {}, "agent id is empty"},
        {"a", " \n", {}, "agent program is empty"},
        {"a", "/bin/true", many(65, 1), "too many agent arguments"},
        {"a", "/bin/true", many(1, 4097), "agent argument too long"},
        {"a", "/bin/true", {accented}, "agent argument too long"},
        {"a", "/no/such/agent", {}, "spawn agent failed: No such file or directory (os error 2)"},
        {"ok64", "/bin/true", many(64, 4096), ""},
    };
    // All cases share one registry, so each one is either refused or uses an id not used before.
    for (const auto& c : cases) {
        AgentOpenArgs a;
        a.id = c.id;
        a.program = c.program;
        a.args = c.args;
        auto opened = agent_session_open(state, a, lines.sink());
        if (c.error.empty()) {
            EXPECT_TRUE(opened) << c.id << ": " << (opened ? "" : opened.error());
        } else {
            ASSERT_FALSE(opened) << c.error;
            EXPECT_EQ(opened.error(), c.error);
        }
    }
    std::lock_guard lock(state.mutex);
    // Refused cases, the failed spawn included, leave no entry behind.
    EXPECT_EQ(state.sessions.size(), 1u);  // only the accepted one
}

TEST(AgentOpen, OutputLinesArriveInOrderAndTheExitCodeIsReported) {
    AgentState state;
    Lines lines;
    // Stdout gets a CRLF line, an empty line and an unterminated c; stderr gets one line; the exit
    // code is 3.
    ASSERT_TRUE(agent_session_open(state, shell_agent("s", R"(printf 'a\r\nb\n\nc'; printf 'warn\n' >&2; exit 3)"),
                                   lines.sink()));
    lines.wait_exit();
    // The CR is stripped, the empty line is kept, and c still arrives when the stream ends.
    EXPECT_EQ(lines.wait_lines("stdout", 4), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(lines.wait_lines("stderr", 1), (std::vector<std::string>{"warn"}));
    EXPECT_EQ(lines.of("exit"), (std::vector<std::string>{"3"}));
    // Every line, the exit line included, carries the session id.
    for (const auto& l : lines.all()) EXPECT_EQ(l.id, "s");
}

TEST(AgentOpen, InvalidUtf8EndsOnlyThatStream) {
    AgentState state;
    Lines lines;
    // The byte 0377 is not UTF-8, so stdout gives up after ok and later never arrives; stderr,
    // written after a pause, is still read.
    ASSERT_TRUE(agent_session_open(
        state, shell_agent("u", R"(printf 'ok\n\377bad\nlater\n'; sleep 0.2; printf 'e1\ne2\n' >&2; exit 0)"), lines.sink()));
    lines.wait_exit();
    EXPECT_EQ(lines.wait_lines("stderr", 2), (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(lines.of("stdout"), (std::vector<std::string>{"ok"}));
    // The exit line still reports 0.
    EXPECT_EQ(lines.of("exit"), (std::vector<std::string>{"0"}));
}

TEST(AgentOpen, WorkingFolderAndEnvironment) {
    nookpane::TempTree dir;
    AgentState state;

    Lines here;
    auto blank_cwd = shell_agent("cwd-blank", "pwd");
    // A blank cwd counts as none, so the child runs in the test's own current folder.
    blank_cwd.cwd = "  ";
    ASSERT_TRUE(agent_session_open(state, blank_cwd, here.sink()));
    here.wait_exit();
    EXPECT_EQ(here.wait_lines("stdout", 1), (std::vector<std::string>{std::filesystem::current_path().string()}));

    Lines there;
    auto in_dir = shell_agent("cwd-dir", "pwd");
    in_dir.cwd = dir.root.string();
    ASSERT_TRUE(agent_session_open(state, in_dir, there.sink()));
    there.wait_exit();
    // Compared with the canonical form of the temp folder.
    EXPECT_EQ(there.wait_lines("stdout", 1), (std::vector<std::string>{std::filesystem::canonical(dir.root).string()}));

    // Of 40 pairs only the first 32 count; bad pairs are skipped; a later pair of the same name wins; an
    // inherited variable is replaced.
    ::setenv("NOOKPANE_AGENT_INHERITED", "old", 1);
    std::vector<std::pair<std::string, std::string>> env = {
        {"", "empty-name"},
        {std::string("NUL\0KEY", 7), "x"},
        {"NUL_VALUE", std::string("a\0b", 3)},
        {"HAS=EQUALS", "x"},
        {"NOOKPANE_AGENT_INHERITED", "new"},
        {"AGENT_TWICE", "first"},
        {"AGENT_TWICE", "second"},
    };
    // Pads the list to 40 pairs, AGENT_V7 through AGENT_V39. The bad pairs still take places among
    // the first 32, so AGENT_V31 at index 31 is the last one applied and AGENT_V32 is dropped.
    for (int i = static_cast<int>(env.size()); i < 40; ++i) env.emplace_back("AGENT_V" + std::to_string(i), "v");
    Lines vars;
    auto with_env = shell_agent("env",
                                "echo \"$NOOKPANE_AGENT_INHERITED $AGENT_TWICE ${NUL_VALUE-unset} ${AGENT_V31-unset} "
                                "${AGENT_V32-unset}\"");
    with_env.env = env;
    ASSERT_TRUE(agent_session_open(state, with_env, vars.sink()));
    vars.wait_exit();
    ::unsetenv("NOOKPANE_AGENT_INHERITED");
    // new replaces the inherited old, the second AGENT_TWICE wins, and the pair with a NUL in its
    // value is not set.
    EXPECT_EQ(vars.wait_lines("stdout", 1), (std::vector<std::string>{"new second unset v unset"}));
}

// The heap setting the host makes for its web processes under software GL is not the agent's: it gets the user's
// own value, or none.
TEST(AgentOpen, GetsTheUsersTunablesNotTheWebProcessesHeapSetting) {
    namespace shell = nookpane::shell;
    nookpane::SavedVariable tunables(shell::kTunablesVariable), trim(shell::kTrimThresholdVariable);
    ::unsetenv(shell::kTrimThresholdVariable);
    nookpane::TempTree no_gpu;
    AgentState state;
    int run = 0;
    // Runs once with no user value and once with one; each run needs a fresh session id, since
    // earlier entries stay registered.
    for (const char* user : {static_cast<const char*>(nullptr), "glibc.malloc.arena_max=2"}) {
        user ? ::setenv(shell::kTunablesVariable, user, 1) : ::unsetenv(shell::kTunablesVariable);
        // Applies the web process heap setting, with a dri path inside the temp tree, before each
        // agent is opened.
        ASSERT_TRUE(shell::keep_web_process_heap(no_gpu.root / "dri"));
        Lines lines;
        ASSERT_TRUE(agent_session_open(state, shell_agent("tunables-" + std::to_string(run++), "echo \"${GLIBC_TUNABLES-unset}\""),
                                       lines.sink()));
        lines.wait_exit();
        EXPECT_EQ(lines.wait_lines("stdout", 1), (std::vector<std::string>{user ? user : "unset"}));
        // The host's own variable still carries the trim threshold tunable; only the agent's copy
        // differs.
        EXPECT_NE(std::string(std::getenv(shell::kTunablesVariable)).find(shell::kTrimThresholdTunable), std::string::npos);
    }
}

TEST(AgentSession, WriteKillAndReuseOfAnId) {
    // With SIGPIPE ignored, a write to a pipe whose reader is gone fails with EPIPE instead of
    // ending the test process.
    std::signal(SIGPIPE, SIG_IGN);  // as the program does at start-up
    AgentState state;
    Lines lines;
    ASSERT_TRUE(agent_session_open(state, shell_agent("w", R"(while read l; do echo "got:$l"; done)"), lines.sink()));
    // A second open under a live id is refused and leaves the first session running.
    auto again = agent_session_open(state, shell_agent("w", "true"), lines.sink());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "agent session already open: w");

    // An empty write succeeds.
    EXPECT_TRUE(agent_session_write(state, "w", ""));
    ASSERT_TRUE(agent_session_write(state, "w", "one\ntwo\n"));
    EXPECT_EQ(lines.wait_lines("stdout", 2), (std::vector<std::string>{"got:one", "got:two"}));
    // Ids are matched exactly: W is not w.
    auto unknown = agent_session_write(state, "W", "x\n");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "agent session not open: W");

    const auto before = std::chrono::steady_clock::now();
    // Killing an unknown id is silent; the kill of w is reported as the exit value killed rather
    // than a code.
    agent_session_kill(state, "w");
    agent_session_kill(state, "never-opened");
    lines.wait_exit();
    EXPECT_EQ(lines.of("exit"), (std::vector<std::string>{"killed"}));
    // The read loop in the script must not hold up the kill for long.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    Lines second;
    // After a kill, the same id can be opened again.
    ASSERT_TRUE(agent_session_open(state, shell_agent("w", "exit 0"), second.sink()));
    second.wait_exit();
    // The entry stays after its process ended on its own; writing then meets the broken pipe.
    std::this_thread::sleep_for(100ms);
    // One MiB of input to a child that has exited; the entry is still there, so the error comes
    // from the pipe rather than not open.
    auto late = agent_session_write(state, "w", std::string(1 << 20, 'x'));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "write agent stdin failed: Broken pipe (os error 32)");
}

TEST(AgentSession, ClosingAllStopsEveryProcess) {
    Lines a, b;
    {
        // The registry lives only in this block, and its destructor closes both sessions.
        AgentState state;
        ASSERT_TRUE(agent_session_open(state, shell_agent("a", "sleep 30"), a.sink()));
        ASSERT_TRUE(agent_session_open(state, shell_agent("b", "sleep 30"), b.sink()));
    }  // destroying the registry closes what is open
    a.wait_exit();
    b.wait_exit();
    // Both report killed rather than a normal exit after 30 seconds.
    EXPECT_EQ(a.of("exit"), (std::vector<std::string>{"killed"}));
    EXPECT_EQ(b.of("exit"), (std::vector<std::string>{"killed"}));
}

}  // namespace
