// Programs started for the user get the user's own environment back; the web processes keep the host's setting.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "config/capabilities.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/user_environment.hpp"
#include "shell/web_process_heap.hpp"
#include "tests/saved_variable.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

TEST(UserEnvironment, GivesBackTheUsersValuesOfWhatTheHostSet) {
    const HostVariable changed[] = {
        {"HAD", "user", "host"},
        {"HAD_NONE", std::nullopt, "host"},
        {"CHANGED_SINCE", "user", "host"},
    };
    // Traced: HAD=host still holds the host's value and becomes HAD=user; HAD_NONE is left out
    // since the user had none; CHANGED_SINCE=later no longer holds "host" and stays; HAD_ only
    // shares a prefix with HAD and stays; EMPTY= matches nothing.
    char entries[][32] = {"PATH=/bin", "HAD=host", "HAD_NONE=host", "CHANGED_SINCE=later", "HAD_=host", "EMPTY="};
    char* environment[] = {entries[0], entries[1], entries[2], entries[3], entries[4], entries[5], nullptr};
    EXPECT_EQ(user_environment(environment, changed),
              (std::vector<std::string>{"PATH=/bin", "HAD=user", "CHANGED_SINCE=later", "HAD_=host", "EMPTY="}));
    // A null environment yields an empty list rather than failing.
    EXPECT_TRUE(user_environment(nullptr, changed).empty());
}

// A folder's default application, our own, writes the GLIBC_TUNABLES it was started with into a file.
class DefaultApplication {
public:
    // Writes a probe script, a desktop entry for it and a mimeapps.list that makes it the default
    // for inode/directory, then points the XDG folders at root so GIO finds them.
    explicit DefaultApplication(const std::filesystem::path& root) : seen_(root / "seen") {
        const auto script = root / "probe.sh";
        // The script writes a .part file and renames it, so the polling in open never reads a
        // half-written line.
        std::ofstream(script) << "#!/bin/sh\necho \"${GLIBC_TUNABLES-unset}\" > '" << seen_.string() << ".part' && mv '"
                              << seen_.string() << ".part' '" << seen_.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root / "data/applications");
        std::ofstream(root / "data/applications/nookpane-env-probe.desktop")
            << "[Desktop Entry]\nType=Application\nName=Probe\nExec=" << script.string()
            << " %f\nMimeType=inode/directory;\n";
        std::filesystem::create_directories(root / "config");
        std::ofstream(root / "config/mimeapps.list") << "[Default Applications]\ninode/directory=nookpane-env-probe.desktop\n";
        // GIO reads these once, at its first look: each test runs in a process of its own.
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }

    // Opens `folder` as the page asks the opener to, and answers what the application saw.
    std::string open(const std::filesystem::path& folder, const config::ScopeRules& scopes) {
        // Removes the previous answer so the wait below sees only this call's file.
        std::filesystem::remove(seen_);
        std::optional<Responder::Outcome> outcome;
        Invocation call{"plugin:opener|open_path", {{"path", folder.string()}}, std::nullopt, "main", "nookpane://localhost"};
        EXPECT_TRUE(dispatch_plugin_command(call, Responder::to([&](Responder::Outcome o) { outcome = std::move(o); }), scopes));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Pumps the default GLib main context until both the command's answer and the probe's file
        // exist, at most 10 seconds; it sleeps 10 ms when no source was ready.
        while ((!outcome || !std::filesystem::exists(seen_)) && std::chrono::steady_clock::now() < limit) {
            if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!outcome) return "<no answer>";
        // An outcome that tests false carries an error, and its text becomes the answer so the
        // test's EXPECT shows it.
        if (!*outcome) return outcome->error();
        std::string line;
        std::getline(std::ifstream(seen_), line);
        return line;
    }

private:
    std::filesystem::path seen_;
};

TEST(UserEnvironment, AFolderOpensInItsApplicationWithTheUsersTunables) {
    // Restores the tunables, the trim variable and the XDG variables the constructor overwrites;
    // MALLOC_TRIM_THRESHOLD_ is then cleared so it cannot stop the host from setting its
    // threshold.
    SavedVariable tunables(kTunablesVariable), trim(kTrimThresholdVariable), data("XDG_DATA_HOME"),
        config_home("XDG_CONFIG_HOME"), desktop("XDG_CURRENT_DESKTOP");
    ::unsetenv(kTrimThresholdVariable);
    TempTree tree;
    DefaultApplication app(tree.root);
    std::filesystem::create_directories(tree.root / "folder");
    config::ScopeRules scopes;
    // Allows the opener everything under the temporary root.
    scopes.allow = {{(tree.root / "**").string(), std::nullopt}};

    // Traced second pass: the record from the first pass holds user none and host the threshold
    // pair; the user's arena_max=2 differs from that, so it is taken as the user's value, and the
    // host sets arena_max=2 followed by its pair.
    for (const char* user : {static_cast<const char*>(nullptr), "glibc.malloc.arena_max=2"}) {
        user ? ::setenv(kTunablesVariable, user, 1) : ::unsetenv(kTunablesVariable);
        // A DRI folder that does not exist is how the heap tests get keep_web_process_heap to set
        // the threshold.
        ASSERT_TRUE(keep_web_process_heap(tree.root / "no-dri"));
        EXPECT_EQ(app.open(tree.root / "folder", scopes), user ? user : "unset");
        // Meanwhile the host's own environment, inherited by the web processes, still names the
        // threshold.
        EXPECT_NE(std::string(std::getenv(kTunablesVariable)).find(kTrimThresholdTunable), std::string::npos)
            << "the web processes keep their setting";
    }
}

}  // namespace
}  // namespace nookpane::shell
