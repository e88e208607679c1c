/*
 * Tests the window setup and the right-button window drag. The cases without a window run
 * anywhere; the rest need a GTK display and skip when there is none.
 */
#include <gtest/gtest.h>

#include "app/setup_hook.hpp"
#include "app/window_drag.hpp"

namespace {

TEST(WindowDrag, NoMainWindowIsRefusedAndStartsNothing) {
    // With no window the drag is refused before anything else and the busy flag stays clear;
    // setup_app with no window must simply return.
    auto r = nookpane::begin_window_drag(nullptr, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "current webview is not a WebviewWindow");
    EXPECT_FALSE(nookpane::window_drag_busy());
    nookpane::setup_app(nullptr, nullptr);  // no main window: nothing to do, nothing fails
}

// The rest needs a display; the end-to-end suite covers them under Xvfb in any case.
class OnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_default_size(window, 320, 200);
        web_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
        gtk_widget_show(GTK_WIDGET(web_view));
    }
    void TearDown() override {
        if (window) gtk_widget_destroy(GTK_WIDGET(window));
        settle();
    }
    // Pumps pending events fifty times with a 2 ms pause, about 100 ms in all, so the window
    // manager can map and place the window before it is measured.
    static void settle() {
        for (int i = 0; i < 50; ++i) {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            g_usleep(2000);
        }
    }
    GtkWindow* window = nullptr;
    WebKitWebView* web_view = nullptr;
};

TEST_F(OnDisplay, SetupShowsAndCentresTheWindowNotKeptAbove) {
    nookpane::setup_app(window, web_view);
    settle();
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkRectangle area{};
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window))), &area);
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &w, &h);
    // Centred means the monitor origin plus half the free space on each axis; one pixel of slack
    // allows for rounding.
    EXPECT_NEAR(x, area.x + (area.width - w) / 2, 1);
    EXPECT_NEAR(y, area.y + (area.height - h) / 2, 1);
    EXPECT_FALSE(gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))) & GDK_WINDOW_STATE_ABOVE);
}

TEST_F(OnDisplay, DragWithoutTheRightButtonHeldStartsNothing) {
    gtk_widget_show(GTK_WIDGET(window));
    settle();
    // On an X11 display begin_window_drag reads the pointer's buttons, finds the right one up,
    // clears the busy flag again and returns success without starting a move.
    auto r = nookpane::begin_window_drag(window, web_view);
    EXPECT_TRUE(r);
    EXPECT_FALSE(nookpane::window_drag_busy());
}

}  // namespace
