/*
 * Checks run_on_ui_thread against a GLib main loop: work posted from the loop's own thread waits
 * for the loop, and 300 posts from the run_blocking worker run later on the loop's thread in
 * posting order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <glib.h>

#include "shell/bridge.hpp"

namespace nookpane::shell {
namespace {

TEST(UiThread, PostedWorkRunsOnTheLoopInPostingOrderNeverInline) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const auto ui = std::this_thread::get_id();
    std::vector<int> seen;
    bool all_on_ui = true;
    std::atomic<bool> worker_ran_elsewhere = false;

    // Posted before the loop runs, so it has to wait; its -1 is expected first in seen.
    run_on_ui_thread([&] { seen.push_back(-1); });
    EXPECT_TRUE(seen.empty()) << "work posted from the loop's own thread ran inline";

    run_blocking([&] {
        worker_ran_elsewhere = std::this_thread::get_id() != ui;
        for (int i = 0; i < 300; ++i) {
            run_on_ui_thread([&, i] {
                seen.push_back(i);
                all_on_ui = all_on_ui && std::this_thread::get_id() == ui;
                // The last post stops the loop; the guard timeout below stops it after 10 seconds
                // if the posts never all run.
                if (i == 299) g_main_loop_quit(loop);
            });
        }
    });
    const guint guard = g_timeout_add_seconds(
        10, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
    g_main_loop_run(loop);
    // The guard is removed only when all 301 ran; once it has fired it has already removed itself
    // with G_SOURCE_REMOVE.
    if (seen.size() == 301) g_source_remove(guard);
    g_main_loop_unref(loop);

    ASSERT_EQ(seen.size(), 301u);
    // seen[0] is the -1 from the first post, then 0 through 299 from the worker.
    for (int i = 0; i <= 300; ++i) EXPECT_EQ(seen[i], i - 1);
    EXPECT_TRUE(all_on_ui);
    EXPECT_TRUE(worker_ran_elsewhere);
}

}  // namespace
}  // namespace nookpane::shell
