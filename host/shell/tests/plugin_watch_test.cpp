/*
 * Checks Watch::start, which takes folders, whether to recurse, a number and a callback that
 * receives batches of changed paths. It reports failure through an error string. spin_until drives
 * the default GLib main context, so monitor events reach the callback on the test's own thread.
 * monitor_count shows how many folders are watched, and grows as new folders appear under a
 * recursive watch.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/temp_tree.hpp"
#include "shell/plugins/watch.hpp"

namespace nookpane::shell::fsplugin {
namespace {

namespace stdfs = std::filesystem;

// Spins the default main context until `done` holds or five seconds pass.
template <class Pred>
bool spin_until(Pred done) {
    // Five seconds ahead on the monotonic clock, in microseconds. Each turn dispatches ready
    // events without blocking, then sleeps 2 ms.
    gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(2000);
    // Checked once more, so a condition met on the last turn still counts.
    return done();
}

TEST(FsWatch, RecursiveWatchSeesFilesInFoldersCreatedLater) {
    TempTree tree;
    stdfs::create_directories(tree.root / "w/old");
    std::vector<std::vector<std::string>> batches;
    std::string error;
    auto watch = Watch::start({(tree.root / "w").string()}, true, 50,
                              [&](std::vector<std::string> paths) { batches.push_back(std::move(paths)); }, &error);
    ASSERT_TRUE(watch) << error;
    // One monitor for w and one for w/old.
    EXPECT_EQ(watch->monitor_count(), 2u);

    stdfs::create_directories(tree.root / "w/new/deeper");
    const std::string deep = (tree.root / "w/new/deeper").string();
    // Both folders exist before the creation event is handled, so "new" is walked with "deeper" in it.
    ASSERT_TRUE(spin_until([&] { return watch->monitor_count() == 4; }));
    std::ofstream(deep + "/a.txt") << "x";
    std::ofstream(tree.root / "w/old/b.txt") << "y";

    std::set<std::string> seen;
    ASSERT_TRUE(spin_until([&] {
        for (const auto& batch : batches) seen.insert(batch.begin(), batch.end());
        return seen.contains(deep + "/a.txt") && seen.contains((tree.root / "w/old/b.txt").string());
    }));
    // No path appears twice within a single batch.
    for (const auto& batch : batches) EXPECT_EQ(std::set<std::string>(batch.begin(), batch.end()).size(), batch.size());
}

TEST(FsWatch, FlatWatchIgnoresSubfoldersAndMissingPathsFail) {
    TempTree tree;
    stdfs::create_directories(tree.root / "w/sub");
    std::string error;
    auto flat = Watch::start({(tree.root / "w").string()}, false, 10, [](auto) {}, &error);
    ASSERT_TRUE(flat) << error;
    // Without recursion only w itself is watched, not w/sub.
    EXPECT_EQ(flat->monitor_count(), 1u);

    auto missing = Watch::start({(tree.root / "nope").string()}, false, 10, [](auto) {}, &error);
    EXPECT_FALSE(missing);
    // A missing folder makes start fail, and the error names the path followed by the system's
    // message.
    EXPECT_EQ(error, "watch " + (tree.root / "nope").string() + ": No such file or directory");
}

}  // namespace
}  // namespace nookpane::shell::fsplugin
