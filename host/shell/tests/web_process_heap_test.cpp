// The web processes are given a heap that keeps freed memory mapped only under software GL, and a choice the user
// made in the environment always stands.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/web_process_heap.hpp"
#include "tests/saved_variable.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

const std::string kKept = std::string(kTrimThresholdTunable) + "=" + kKeptHeapBytes + ":" + kMmapThresholdTunable + "=" +
                          kHeapBlockBytes;
constexpr char kProbeVariable[] = "NOOKPANE_HEAP_PROBE";

TEST(WebProcessHeap, TunablesOnlyUnderSoftwareGlAndNeverOverTheUsersThreshold) {
    struct Case {
        const char* tunables;
        bool trim_variable_set;
        bool software_gl;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {nullptr, false, true, kKept},
        {"", false, true, kKept},
        {nullptr, false, false, std::nullopt},
        {"glibc.malloc.arena_max=2", false, false, std::nullopt},
        {"glibc.malloc.arena_max=2", false, true, "glibc.malloc.arena_max=2:" + kKept},
        {"glibc.malloc.trim_threshold=4096", false, true, std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=0", false, true, std::nullopt},
        {"glibc.malloc.mmap_threshold=65536", false, true, std::nullopt},
        {"glibc.malloc.trim_threshold_x=1:glibc.cpu.x86_ibt=on", false, true,
         "glibc.malloc.trim_threshold_x=1:glibc.cpu.x86_ibt=on:" + kKept},
        {nullptr, true, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web_process_tunables(c.tunables, c.trim_variable_set, c.software_gl), c.want)
            << (c.tunables ? c.tunables : "(unset)") << " " << c.trim_variable_set << c.software_gl;
}

TEST(WebProcessHeap, SoftwareGlWithoutARenderNodeOrWhenTheUserAskedForIt) {
    TempTree gpu;
    TempTree card_only;
    std::ofstream(card_only.root / "card0").put('\n');
    std::ofstream(gpu.root / "renderD128").put('\n');

    EXPECT_FALSE(uses_software_gl(nullptr, gpu.root));
    EXPECT_FALSE(uses_software_gl("0", gpu.root));
    EXPECT_TRUE(uses_software_gl("1", gpu.root));
    EXPECT_TRUE(uses_software_gl("true", gpu.root));
    EXPECT_TRUE(uses_software_gl(nullptr, card_only.root)) << "a display card without a render node";
    EXPECT_TRUE(uses_software_gl(nullptr, gpu.root / "missing"));
}

TEST(WebProcessHeap, KeepingTheHeapSetsTheEnvironmentOnlyWhenItApplies) {
    SavedVariable tunables(kTunablesVariable), trim(kTrimThresholdVariable), mmap(kMmapThresholdVariable),
        software("LIBGL_ALWAYS_SOFTWARE");
    ::unsetenv(kTrimThresholdVariable);
    ::unsetenv(kMmapThresholdVariable);
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
    TempTree gpu;
    std::ofstream(gpu.root / "renderD128").put('\n');
    TempTree none;

    ::unsetenv(kTunablesVariable);
    EXPECT_FALSE(keep_web_process_heap(gpu.root));
    EXPECT_EQ(std::getenv(kTunablesVariable), nullptr);

    EXPECT_TRUE(keep_web_process_heap(none.root / "dri"));
    ASSERT_NE(std::getenv(kTunablesVariable), nullptr);
    EXPECT_EQ(std::getenv(kTunablesVariable), kKept);
    EXPECT_FALSE(keep_web_process_heap(none.root / "dri")) << "a second call finds the threshold set";
    EXPECT_EQ(std::getenv(kTunablesVariable), kKept);

    ::unsetenv(kTunablesVariable);
    ::setenv(kTrimThresholdVariable, "131072", 1);
    EXPECT_FALSE(keep_web_process_heap(none.root / "dri"));
    EXPECT_EQ(std::getenv(kTunablesVariable), nullptr);

    ::unsetenv(kTrimThresholdVariable);
    ::setenv(kMmapThresholdVariable, "131072", 1);
    EXPECT_FALSE(keep_web_process_heap(none.root / "dri"));
    EXPECT_EQ(std::getenv(kTunablesVariable), nullptr);
}

// Run only inside a process started with the web processes' tunables (below): blocks of the sizes the
// rasterizer's records come in stay mapped once freed, so a late read of one cannot fault.
TEST(WebProcessHeap, ProbeFreedBlocksStayMapped) {
    if (!std::getenv(kProbeVariable)) GTEST_SKIP() << "run by FreedBlocksStayMappedUnderTheTunables";
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t size : {std::size_t{300} << 10, std::size_t{1} << 20, std::size_t{8} << 20}) {
        for (int round = 0; round < 3; ++round) {
            void* block = std::malloc(size);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, size);
            std::free(block);
            unsigned char resident = 0;
            void* first_page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) & ~(page - 1));
            EXPECT_EQ(::mincore(first_page, page, &resident), 0) << size << " bytes were unmapped when freed";
        }
    }
}

TEST(WebProcessHeap, FreedBlocksStayMappedUnderTheTunables) {
    const auto tunables = web_process_tunables(nullptr, false, true);
    ASSERT_TRUE(tunables);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with(std::string(kTunablesVariable) + "=")) env.emplace_back(*e);
    env.push_back(std::string(kTunablesVariable) + "=" + *tunables);
    env.push_back(std::string(kProbeVariable) + "=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=WebProcessHeap.ProbeFreedBlocksStayMapped";
    char self[] = "nookpane_tests";
    char* argv[] = {self, filter.data(), nullptr};

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe failed: " << status;
}

}  // namespace
}  // namespace nookpane::shell
