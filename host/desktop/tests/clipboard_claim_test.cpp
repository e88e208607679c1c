#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/clipboard_claim.hpp"

namespace nookpane::desktop {
namespace {

using namespace std::chrono_literals;
using State = ClipboardClaimState;

ClaimedPicture picture() { return {{1, 2, 3}, {4, 5}}; }

// The wait as a render runs it; `pump` stands for the window's own events, where commands arrive.
std::optional<ClaimedPicture> render(ClipboardClaim& c, const std::function<void()>& pump = [] {}) {
    return c.wait(pump, 1ms, 10s);
}

TEST(ClipboardClaim, GenerationsGuardSubmitAndCancel) {
    ClipboardClaim c;
    EXPECT_EQ(c.state(), State::Idle);
    EXPECT_EQ(c.cancel(0).error(), kClaimNotActive);  // nothing claimed yet
    EXPECT_EQ(c.begin(), 1u);
    EXPECT_EQ(c.begin(), 2u);
    for (std::uint64_t stale : {0u, 1u, 3u}) {
        EXPECT_FALSE(c.awaiting(stale));
        EXPECT_EQ(c.deliver(stale, picture()).error(), kClaimNotActive);
        EXPECT_EQ(c.cancel(stale).error(), kClaimNotActive);
    }
    EXPECT_EQ(c.state(), State::Claimed);
    ASSERT_TRUE(c.deliver(2, picture()));
    EXPECT_EQ(c.deliver(2, picture()).error(), kClaimNotActive);  // one picture a claim
    ASSERT_TRUE(c.cancel(2));
    EXPECT_EQ(c.deliver(2, picture()).error(), kClaimNotActive);  // a submit after a cancel
    EXPECT_TRUE(c.cancel(2));  // a released claim may be cancelled again
}

TEST(ClipboardClaim, ADeliveredPictureServesEveryRequest) {
    ClipboardClaim c;
    const auto g = c.begin();
    ASSERT_TRUE(c.deliver(g, picture()));
    for (int i = 0; i < 3; ++i) {
        auto got = render(c, [] { FAIL() << "a delivered claim never waits"; });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->png, picture().png);
        EXPECT_EQ(got->dib, picture().dib);
    }
    EXPECT_EQ(c.state(), State::Delivered);
}

TEST(ClipboardClaim, AWaitEndsWithWhatHappensMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(ClipboardClaim&, std::uint64_t)> meanwhile;
        bool picture;
        State after;
    };
    const Case cases[] = {
        {"the submit arrives", [](ClipboardClaim& c, std::uint64_t g) { ASSERT_TRUE(c.deliver(g, picture())); }, true,
         State::Delivered},
        {"the page cancels", [](ClipboardClaim& c, std::uint64_t g) { ASSERT_TRUE(c.cancel(g)); }, false, State::Released},
        {"another program takes the clipboard", [](ClipboardClaim& c, std::uint64_t g) { c.lost(g); }, false,
         State::Released},
        {"the claim could not be set up", [](ClipboardClaim& c, std::uint64_t g) { c.fail(g); }, false, State::Released},
        {"the page goes away", [](ClipboardClaim& c, std::uint64_t) { c.abandon(); }, false, State::Released},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ClipboardClaim c;
        const auto g = c.begin();
        int pumps = 0;
        // The event arrives nested in the wait's pump, as a command reaches the window while a paste waits.
        auto got = render(c, [&] {
            if (++pumps == 3) k.meanwhile(c, g);
        });
        EXPECT_EQ(got.has_value(), k.picture);
        EXPECT_EQ(pumps, 3);
        EXPECT_EQ(c.state(), k.after);
    }
}

TEST(ClipboardClaim, ASubmitFromAnotherThreadWakesTheWait) {
    ClipboardClaim c;
    const auto g = c.begin();
    std::thread submitter([&] {
        std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(c.deliver(g, picture()));
    });
    auto got = c.wait([] {}, 1s, 10s);
    submitter.join();
    EXPECT_TRUE(got);
}

TEST(ClipboardClaim, OnlyTheClaimItNamesIsLost) {
    ClipboardClaim c;
    const auto first = c.begin();
    const auto second = c.begin();
    // Announcing the second claim drops the first one's data; that must not release the second.
    c.lost(first);
    EXPECT_EQ(c.state(), State::Claimed);
    ASSERT_TRUE(c.deliver(second, picture()));
    c.abandon();  // a page that reloads after delivering leaves the picture pasteable
    EXPECT_EQ(c.state(), State::Delivered);
    c.lost(second);
    EXPECT_EQ(c.state(), State::Released);
    EXPECT_FALSE(render(c));
}

TEST(ClipboardClaim, AWaitPastItsDeadlineReleasesTheClaim) {
    ClipboardClaim c;
    const auto g = c.begin();
    EXPECT_FALSE(c.wait([] {}, 1ms, 5ms));
    EXPECT_EQ(c.state(), State::Released);
    EXPECT_EQ(c.deliver(g, picture()).error(), kClaimNotActive);
}

}  // namespace
}  // namespace nookpane::desktop
