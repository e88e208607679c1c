// The web processes are given a heap that keeps freed memory mapped only under software GL, and a choice the user
// made in the environment always stands.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shell/web_process_heap.hpp"
#include "tests/saved_variable.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

// The one pair the host adds: glibc.malloc.trim_threshold=1073741824.
const std::string kKept = std::string(kTrimThresholdTunable) + "=" + kKeptHeapBytes;

TEST(WebProcessHeap, TunablesOnlyUnderSoftwareGlAndNeverOverTheUsersThreshold) {
    struct Case {
        const char* tunables;
        bool trim_variable_set;
        bool software_gl;
        std::optional<std::string> want;
    };
    // An empty value counts as unset; a trim_threshold named anywhere in the list blocks the
    // change; a name that only starts with it, trim_threshold_x, does not, and the host's pair
    // goes after the existing ones.
    const Case cases[] = {
        {nullptr, false, true, kKept},
        {"", false, true, kKept},
        {nullptr, false, false, std::nullopt},
        {"glibc.malloc.arena_max=2", false, false, std::nullopt},
        {"glibc.malloc.arena_max=2", false, true, "glibc.malloc.arena_max=2:" + kKept},
        {"glibc.malloc.trim_threshold=4096", false, true, std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=0", false, true, std::nullopt},
        {"glibc.malloc.trim_threshold_x=1:glibc.cpu.x86_ibt=on", false, true,
         "glibc.malloc.trim_threshold_x=1:glibc.cpu.x86_ibt=on:" + kKept},
        {nullptr, true, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web_process_tunables(c.tunables, c.trim_variable_set, c.software_gl), c.want)
            << (c.tunables ? c.tunables : "(unset)") << " " << c.trim_variable_set << c.software_gl;
}

TEST(WebProcessHeap, KeepingTheHeapSetsTheEnvironmentOnlyWhenItApplies) {
    // Saves and restores all three variables; the trim variable and LIBGL_ALWAYS_SOFTWARE are
    // cleared so that only the DRI folder decides.
    SavedVariable tunables(kTunablesVariable), trim(kTrimThresholdVariable), software("LIBGL_ALWAYS_SOFTWARE");
    ::unsetenv(kTrimThresholdVariable);
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
    TempTree gpu;
    // With a renderD128 file in the folder, the call below is expected to set nothing.
    std::ofstream(gpu.root / "renderD128").put('\n');
    TempTree none;

    ::unsetenv(kTunablesVariable);
    EXPECT_FALSE(keep_web_process_heap(gpu.root));
    EXPECT_EQ(std::getenv(kTunablesVariable), nullptr);

    // A DRI path that does not exist is expected to count as software GL, and the pair is set
    // alone.
    EXPECT_TRUE(keep_web_process_heap(none.root / "dri"));
    ASSERT_NE(std::getenv(kTunablesVariable), nullptr);
    EXPECT_EQ(std::getenv(kTunablesVariable), kKept);
    EXPECT_FALSE(keep_web_process_heap(none.root / "dri")) << "a second call finds the threshold set";
    EXPECT_EQ(std::getenv(kTunablesVariable), kKept);

    ::unsetenv(kTunablesVariable);
    ::setenv(kTrimThresholdVariable, "131072", 1);
    // MALLOC_TRIM_THRESHOLD_ set by the user blocks the tunable even while GLIBC_TUNABLES is
    // unset.
    EXPECT_FALSE(keep_web_process_heap(none.root / "dri"));
    EXPECT_EQ(std::getenv(kTunablesVariable), nullptr);
}

}  // namespace
}  // namespace nookpane::shell
