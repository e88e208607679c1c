/*
 * Tests startup-failure reporting and the path helpers: which error text gets the busy-profile
 * help put in front, how the local data root is chosen from environment variables, and how the
 * private temporary folder is made and guarded. EnvGuard saves the variables a test changes and
 * puts them back when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/paths.hpp"
#include "app/run_app.hpp"

namespace nookpane {
namespace {

// Runs report_startup_failure against a temporary stdio file and reads back what it wrote, so the
// output can be compared as a string; the exit status comes back through `status`.
std::string report(std::string_view error, int* status) {
    std::FILE* f = std::tmpfile();
    *status = report_startup_failure(error, f);
    std::string out;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
}

TEST(StartupFailure, HelpTextOnlyForTheExactMarker) {
    // Pins the help text's length and both of its ends, so any edit to the text shows up here.
    ASSERT_EQ(kBusyProfileHelp.size(), 295u);
    EXPECT_TRUE(kBusyProfileHelp.starts_with("\n[Nookpane] WebView2 "));
    EXPECT_TRUE(kBusyProfileHelp.ends_with("可从备份恢复）。\n\n"));
    EXPECT_NE(kBusyProfileHelp.find("%LOCALAPPDATA%\\app.nookpane.desktop\\EBWebView"), std::string_view::npos);

    const std::string fatal = "error while running Nookpane: ";
    // The help is added only when the marker appears in exactly this case; every error, matched or
    // not, ends with the fatal line and a non-zero status.
    const std::pair<const char*, bool> cases[] = {
        {"WebView2 failed: 0x800700AA", true},
        {"0x800700AA", true},
        {"WebView2 failed: 0x800700aa", false},
        {"0X800700AA", false},
        {"gtk init: cannot open display", false},
    };
    for (const auto& [error, help] : cases) {
        int status = 0;
        const std::string out = report(error, &status);
        EXPECT_NE(status, 0) << error;
        EXPECT_EQ(out, (help ? std::string(kBusyProfileHelp) : std::string()) + fatal + error + "\n") << error;
    }
}

class EnvGuard {
public:
    // Unset variables are stored as nullopt, so the destructor unsets them instead of setting an
    // empty value.
    explicit EnvGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~EnvGuard() {
        for (const auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Paths, LocalDataRootPrefersLocalAppDataThenXdgThenHome) {
    EnvGuard guard{"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"};
    struct Case {
        const char* local;
        const char* xdg;
        const char* expected;
    };
    // Relative values are skipped like unset ones, and an empty LOCALAPPDATA falls through to
    // XDG_DATA_HOME; HOME under .local/share is the last resort.
    const Case cases[] = {
        {"/la", "/xdg", "/la"},
        {nullptr, "/xdg", "/xdg"},
        {nullptr, nullptr, "/h/.local/share"},
        {"relative", "also-relative", "/h/.local/share"},
        {"", "/xdg", "/xdg"},
    };
    setenv("HOME", "/h", 1);
    for (const auto& c : cases) {
        c.local ? setenv("LOCALAPPDATA", c.local, 1) : unsetenv("LOCALAPPDATA");
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(paths::local_data_root(), c.expected) << (c.local ? c.local : "-") << " " << (c.xdg ? c.xdg : "-");
    }
    setenv("LOCALAPPDATA", "/la", 1);
    // The web data folder sits under the root as app.nookpane.desktop/EBWebView.
    EXPECT_EQ(paths::web_data_dir(), "/la/app.nookpane.desktop/EBWebView");
}

TEST(Paths, PrivateTempFolderIsOursAndClosed) {
    // The pid in the parent folder's name keeps parallel test runs apart.
    const auto parent = std::filesystem::temp_directory_path() / ("nookpane-paths-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(parent);
    std::filesystem::create_directories(parent);
    // The folder is named after the user id, so each user gets a separate one.
    const auto expected = parent / ("nookpane-" + std::to_string(getuid()));

    auto made = paths::private_temp_dir_under(parent);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, expected);
    struct stat st {};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing folder opened to others is closed again.
    ::chmod(expected.c_str(), 0755);
    ASSERT_TRUE(paths::private_temp_dir_under(parent));
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted in its place, or a file, is refused.
    std::filesystem::remove_all(expected);
    std::filesystem::create_directories(parent / "elsewhere");
    std::filesystem::create_directory_symlink(parent / "elsewhere", expected);
    auto linked = paths::private_temp_dir_under(parent);
    ASSERT_FALSE(linked);
    EXPECT_NE(linked.error().find("symbolic link"), std::string::npos);
    std::filesystem::remove(expected);
    std::ofstream(expected) << "x";
    auto file = paths::private_temp_dir_under(parent);
    ASSERT_FALSE(file);
    EXPECT_NE(file.error().find("not a folder"), std::string::npos);

    std::filesystem::remove_all(parent);
}

}  // namespace
}  // namespace nookpane
