/*
 * Tests the host command bodies: install_kind_for's rule for telling an installed copy from a
 * portable one, open_external_url's scheme and character filter with an injected launcher, and the
 * bodies set by register_host_commands as reached through the dispatcher. The dispatch helper uses
 * a runtime that runs blocking jobs inline, so each outcome is ready when the call returns.
 */
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_tree.hpp"

#include "app/dispatch.hpp"
#include "app/external_url.hpp"
#include "app/host_commands.hpp"
#include "app/install_kind.hpp"

namespace fs = std::filesystem;

namespace {


// Only a regular file named uninstall.exe beside the given executable path counts; a directory of
// that name, a bare name with no folder part or an empty path all give portable.
TEST(InstallKind, OnlyARegularUninstallerBesideTheExecutableMeansInstalled) {
    nookpane::TempTree dir;
    const fs::path exe = dir.root / "nookpane";
    EXPECT_EQ(nookpane::install_kind_for(exe), "portable");

    fs::create_directory(dir.root / "uninstall.exe");
    EXPECT_EQ(nookpane::install_kind_for(exe), "portable");  // a folder of that name does not count

    fs::remove(dir.root / "uninstall.exe");
    std::ofstream(dir.root / "uninstall.exe") << "MZ";
    EXPECT_EQ(nookpane::install_kind_for(exe), "installed");

    EXPECT_EQ(nookpane::install_kind_for("nookpane"), "portable");  // no folder part
    EXPECT_EQ(nookpane::install_kind_for(""), "portable");
    // The test binary has no uninstaller beside it.
    EXPECT_EQ(nookpane::install_kind(), "portable");
}

// Accepted schemes are http, https, mailto and tel in any letter case. A leading space, ASCII or
// C1 control characters, DEL, a double quote or an embedded NUL cause refusal, while a no-break
// space and CJK text pass. Each case runs with both newTab values, and acceptance must not depend
// on the flag.
TEST(OpenExternalUrl, SchemeAndCharacterRules) {
    struct Case {
        std::string url;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"https://example.com/a b?q=中文", true},
        {"http://x", true},
        {"HTTP://x", true},
        {"HtTpS://Example.COM/Path", true},
        {"mailto:a@b.c", true},
        {"MAILTO:a@b.c", true},
        {"tel:", true},
        {"tel:+123", true},
        {"file:///etc/passwd", false},
        {"ftp://x", false},
        {"//x", false},
        {"javascript:alert(1)", false},
        {"http:/x", false},
        {"", false},
        {" https://x", false},
        {"mailto:a\nb", false},
        {"tel:1\t2", false},
        {"https://x/\"onload", false},
        {"https://x/\x7f", false},
        {"https://x/\xc2\x85", false},  // U+0085, a C1 control
        {"https://x/\xc2\xa0", true},   // U+00A0 is an ordinary character
        {std::string("https://x/\0y", 11), false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> launched;
        auto launcher = [&](const std::string& uri) -> std::expected<void, std::string> {
            launched.push_back(uri);
            return {};
        };
        for (bool new_tab : {false, true}) {
            launched.clear();
            auto r = nookpane::open_external_url(c.url, new_tab, launcher);
            EXPECT_EQ(r.has_value(), c.accepted) << c.url;
            if (c.accepted) {
                ASSERT_EQ(launched.size(), 1u) << c.url;
                EXPECT_EQ(launched[0], c.url);  // passed on unchanged, letter case included
            } else {
                EXPECT_TRUE(launched.empty()) << c.url;
                // A refused url never reaches the launcher, and the error quotes the url exactly
                // as given.
                EXPECT_EQ(r.error(), "unsupported url: " + c.url);
            }
        }
    }
}

// A launcher error is returned unchanged as the command's failure.
TEST(OpenExternalUrl, LauncherFailureIsTheAnswer) {
    auto failing = [](const std::string&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("open url failed: no handler"));
    };
    auto r = nookpane::open_external_url("https://x", false, failing);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "open url failed: no handler");
}

// The bodies as the page reaches them: through the dispatcher, with its argument decoding and reply forms.
struct Call {
    bool handled = false;
    std::optional<nookpane::app::Outcome> outcome;
};

// Blocking jobs run on the calling thread, so result.outcome is set before dispatch_command
// returns.
Call dispatch(const nookpane::app::CommandBodies& bodies, const std::string& name, nlohmann::json args) {
    nookpane::app::DispatchRuntime runtime;
    runtime.run_blocking = [](std::function<void()> job) { job(); };
    runtime.agent_write_lane = std::make_shared<nookpane::app::SerialLane>(runtime.run_blocking);
    nookpane::shell::Invocation call;
    call.key = name;
    call.args = std::move(args);
    call.window_label = "main";
    Call result;
    result.handled = nookpane::app::dispatch_command(bodies, runtime, std::move(call),
                                                     [&](nookpane::app::Outcome o) { result.outcome = std::move(o); });
    return result;
}

nlohmann::json json_of(const Call& c) {
    // Folds the outcome into one JSON value, with failures as an `error: ` string and a bytes
    // reply as `not json`, so each check is a single EXPECT_EQ.
    if (!c.outcome || !*c.outcome) return "error: " + (c.outcome ? c.outcome->error() : std::string("none"));
    const auto* value = std::get_if<nlohmann::json>(&**c.outcome);
    if (value) return *value;
    return "not json";
}

TEST(HostCommandWiring, BodiesAnswerThroughTheDispatcher) {
    nookpane::app::CommandBodies bodies;
    nookpane::app::register_host_commands(bodies);

    EXPECT_EQ(json_of(dispatch(bodies, "install_kind", nlohmann::json::object())), "portable");
    EXPECT_EQ(json_of(dispatch(bodies, "open_external_url", {{"url", "file:///etc/passwd"}, {"newTab", true}})),
              "error: unsupported url: file:///etc/passwd");
    // No shell window exists in this process.
    EXPECT_EQ(json_of(dispatch(bodies, "begin_window_drag", nlohmann::json::object())),
              "error: current webview is not a WebviewWindow");
    EXPECT_EQ(json_of(dispatch(bodies, "get_file_icon", {{"path", "/nonexistent/x"}})),
              "error: SHGetFileInfoW / SHDefExtractIconW failed");

    nookpane::TempTree dir;
    std::ofstream(dir.root / "a.txt") << "a";
    // The icon comes back as a JSON array of byte values rather than a bytes payload.
    const nlohmann::json icon = json_of(dispatch(bodies, "get_file_icon", {{"path", (dir.root / "a.txt").string()}}));
    ASSERT_TRUE(icon.is_array()) << icon;
    ASSERT_GT(icon.size(), 8u);
    EXPECT_EQ(icon[0], 137);
    EXPECT_EQ(icon[1], 'P');

    // LOCALAPPDATA is pointed at the temp tree for the report save, then restored or unset right
    // after, so the saved path is predictable and later tests see the old value.
    const char* saved = std::getenv("LOCALAPPDATA");
    const std::string saved_value = saved ? saved : "";
    ::setenv("LOCALAPPDATA", dir.root.c_str(), 1);
    const nlohmann::json saved_path = json_of(dispatch(bodies, "perf_save_report", {{"name", "r.json"}, {"contents", "{}"}}));
    if (saved) ::setenv("LOCALAPPDATA", saved_value.c_str(), 1); else ::unsetenv("LOCALAPPDATA");
    // The report lands in a perf folder under the data directory, keeping the given file name.
    EXPECT_EQ(saved_path, (dir.root / "Nookpane/perf/r.json").string());
}

}  // namespace
