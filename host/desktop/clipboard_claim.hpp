#pragma once
// The claim behind a copied image whose picture the page is still rendering: the clipboard announces an image
// at once, and a program that pastes it waits until the page submits the picture, cancels, or the claim is
// lost. Generations keep a late submit or cancel of an older claim off a newer one. Plain state and a wait with
// an injected pump, so tests drive it without a display; the clipboard owner supplies the GTK side.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nookpane::desktop {

enum class ClipboardClaimState : std::uint8_t { Idle = 0, Claimed = 1, Delivered = 2, Released = 3 };

inline constexpr const char* kClaimNotActive = "clipboard claim is not active";

struct ClaimedPicture {
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> dib;
};

class ClipboardClaim {
public:
    // A new claim: generation + 1 (saturating), `Claimed`, no picture. Answers the generation.
    std::uint64_t begin();
    // A claim that could not be set up: `Released` when it is still the latest and was ever made.
    void fail(std::uint64_t generation);
    // Whether `generation` names the latest claim and it still waits for its picture.
    bool awaiting(std::uint64_t generation) const;
    // Hands over the picture of `generation`; kClaimNotActive unless that claim is still `Claimed`.
    std::expected<void, std::string> deliver(std::uint64_t generation, ClaimedPicture picture);
    // Withdraws `generation` (`Claimed`, `Delivered` or `Released`); kClaimNotActive otherwise.
    std::expected<void, std::string> cancel(std::uint64_t generation);
    // Ownership of `generation`'s data went elsewhere: a `Claimed` or `Delivered` claim becomes `Released`.
    void lost(std::uint64_t generation);
    // The page that would submit is gone: a `Claimed` claim becomes `Released`; a delivered picture stays.
    void abandon();

    // Waits while the claim is `Claimed`, in sleeps of at most `step`, calling `pump` between sleeps so the
    // waiting thread keeps serving its own events (the submit among them). Answers the picture once
    // `Delivered`, nothing for any other outcome. A wait that outlasts `deadline` releases the claim: a page
    // that can no longer submit (gone, reloading, shutting down) must not hang the pasting program forever.
    std::optional<ClaimedPicture> wait(const std::function<void()>& pump, std::chrono::milliseconds step,
                                       std::chrono::milliseconds deadline);

    ClipboardClaimState state() const;
    std::uint64_t generation() const;

private:
    void release_locked();  // `Released`, picture dropped, waiters woken; the lock is held
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    ClaimedPicture picture_;
    std::uint64_t generation_ = 0;
    ClipboardClaimState state_ = ClipboardClaimState::Idle;
};

}  // namespace nookpane::desktop
